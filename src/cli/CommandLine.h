#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace orvex {

// Thrown for a command line that does not fit the command's usage (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown for a value that is not a number or is out of range (exit status 1).
struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int ParseInt(const std::string& text, const std::string& what);
double ParseDouble(const std::string& text, const std::string& what);

// Declares the options of one command on its CLI11 subcommand. Numbers are checked as they are
// parsed: a word that is not one ends the command with status 1, before it reads anything.
class OptionsOf {
public:
    explicit OptionsOf(CLI::App& command) : command_(command) {}
    // A required positional word, named in capitals (PROJECT.prj).
    OptionsOf& Word(const std::string& name, const std::string& help);
    // An integer option; `fallback` is the value used when it is left out (shown in the help).
    OptionsOf& Int(const std::string& name, const std::string& help,
                   std::optional<int> fallback = {}, bool required = false);
    // An integer from `low` to `high`, refused otherwise.
    OptionsOf& IntIn(const std::string& name, const std::string& help, int fallback, int low,
                     int high);
    OptionsOf& Number(const std::string& name, const std::string& help,
                      std::optional<double> fallback = {});
    // A number from `low` to `high`, refused otherwise.
    OptionsOf& NumberIn(const std::string& name, const std::string& help, double fallback,
                        double low, double high);
    OptionsOf& Text(const std::string& name, const std::string& help,
                    const std::string& fallback = "", const std::string& typeName = "TEXT");
    // An option that may be given again and again; every value counts.
    OptionsOf& Texts(const std::string& name, const std::string& help, const std::string& typeName);
    OptionsOf& Flag(const std::string& name, const std::string& help);

private:
    CLI::App& command_;
};

// The words and options of a parsed command.
class Arguments {
public:
    explicit Arguments(const CLI::App& command) : command_(command) {}

    std::string Positional(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;
    bool Flag(const std::string& name) const;

    int Int(const std::string& name, int fallback) const;
    double Double(const std::string& name, double fallback) const;
    int RequiredInt(const std::string& name) const;

private:
    const CLI::App& command_;
};

} // namespace orvex
