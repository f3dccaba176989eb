#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex {

// Thrown for a command line that does not fit the command's usage (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown for a value that is not a number or is out of range (exit status 1).
struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command's arguments: positional words and "--name value" or "--flag" options.
class Arguments {
public:
    Arguments(std::vector<std::string> words, std::vector<std::string> flags);

    std::string Positional(size_t i, const char* what) const;
    size_t PositionalCount() const { return positional_.size(); }
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;
    bool Flag(const std::string& name) const;

    int Int(const std::string& name, int fallback) const;
    double Double(const std::string& name, double fallback) const;
    int RequiredInt(const std::string& name) const;
    // Rejects a word beyond the first `positionals` (the command's name counts) and an option
    // that the command does not know, before the command reads or writes anything.
    void Accepts(size_t positionals, const std::vector<std::string>& known) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> flagsSet_;
};

int ParseInt(const std::string& text, const std::string& what);
double ParseDouble(const std::string& text, const std::string& what);

} // namespace orvex
