/*
 * Declares each command's options on a CLI11 subcommand and reads the parsed words back. ParseInt
 * and ParseDouble are the strict parsers under both halves. While CLI11 parses, the kInteger and
 * kNumber validators run them on every numeric word. Afterwards, Arguments::Int and Double run
 * them again to turn the stored text into a value. OptionsOf only records defaults as help text.
 * Arguments::Value reports only words that were actually given, so each Arguments caller passes
 * its own fallback, and an OptionsOf default shown in the help reaches no command.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvex {

// Accepts only text that strtol consumes in full and that fits an int. "12x" stops at 'x' and is
// refused, and so is a value past long's range (errno set) or past int's. Empty text is checked
// separately because strtol leaves `end` on its terminator. A refusal reads "--line: not an
// integer: 12x".
int ParseInt(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max()) {
        throw ValueError(what + ": not an integer: " + text);
    }
    return static_cast<int>(v);
}

// The same rule for doubles. strtod accepts "inf" and "nan", so isfinite refuses them, and "1e999"
// is refused through errno.
double ParseDouble(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        throw ValueError(what + ": not a number: " + text);
    }
    return v;
}

namespace {

// CLI11 names the option in front of the message: "--line: not an integer: one".
std::string Refusal(const std::function<void()>& parse, const std::string& text, const char* what) {
    try {
        parse();
        return {};
    } catch (const ValueError&) {
        return std::string(what) + text;
    }
}

// Returns an empty string for a word ParseInt accepts and "not an integer: WORD" otherwise. The
// empty description keeps the validator's name out of the help.
const CLI::Validator kInteger(
    [](std::string& text) {
        return Refusal([&] { ParseInt(text, ""); }, text, "not an integer: ");
    },
    "");

const CLI::Validator kNumber(
    [](std::string& text) {
        return Refusal([&] { ParseDouble(text, ""); }, text, "not a number: ");
    },
    "");

// Default ostream formatting, six significant digits: 1.8e19 is shown as "1.8e+19", 0.3 as "0.3".
std::string Shown(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

OptionsOf& OptionsOf::Word(const std::string& name, const std::string& help) {
    // An empty type name leaves only the word's own name in the help.
    command_.add_option(name, help)->required()->type_name("");
    return *this;
}

OptionsOf& OptionsOf::Int(const std::string& name, const std::string& help,
                          std::optional<int> fallback, bool required) {
    CLI::Option* option = command_.add_option(name, help)->type_name("INT")->check(kInteger);
    if (fallback) {
        option->default_str(std::to_string(*fallback));
    }
    if (required) {
        option->required();
    }
    return *this;
}

OptionsOf& OptionsOf::IntIn(const std::string& name, const std::string& help, int fallback, int low,
                            int high) {
    // The range goes into the help text, and the Range check's empty description keeps it from
    // appearing twice. kInteger runs first, so "abc" is reported as not an integer rather than as
    // out of range.
    const std::string text = help + ", " + std::to_string(low) + " to " + std::to_string(high);
    command_.add_option(name, text)
        ->type_name("INT")
        ->check(kInteger)
        ->check(CLI::Range(low, high).description(""))
        ->default_str(std::to_string(fallback));
    return *this;
}

OptionsOf& OptionsOf::Number(const std::string& name, const std::string& help,
                             std::optional<double> fallback) {
    CLI::Option* option = command_.add_option(name, help)->type_name("NUMBER")->check(kNumber);
    if (fallback) {
        option->default_str(Shown(*fallback));
    }
    return *this;
}

OptionsOf& OptionsOf::NumberIn(const std::string& name, const std::string& help, double fallback,
                               double low, double high) {
    const std::string text = help + ", " + Shown(low) + " to " + Shown(high);
    command_.add_option(name, text)
        ->type_name("NUMBER")
        ->check(kNumber)
        ->check(CLI::Range(low, high).description(""))
        ->default_str(Shown(fallback));
    return *this;
}

OptionsOf& OptionsOf::Text(const std::string& name, const std::string& help,
                           const std::string& fallback, const std::string& typeName) {
    CLI::Option* option = command_.add_option(name, help)->type_name(typeName);
    if (!fallback.empty()) {
        option->default_str(fallback);
    }
    return *this;
}

OptionsOf& OptionsOf::Texts(const std::string& name, const std::string& help,
                            const std::string& typeName) {
    // TakeAll overrides the TakeLast default that Main sets for every option. Without extra
    // arguments, "--delete-point 3:4 5:6" takes only "3:4" and leaves "5:6" as an unexpected word.
    command_.add_option(name, help)
        ->type_name(typeName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    return *this;
}

OptionsOf& OptionsOf::Flag(const std::string& name, const std::string& help) {
    command_.add_flag(name, help);
    return *this;
}

// get_option throws when no option has this name, so `name` must be one declared with Word.
std::string Arguments::Positional(const std::string& name) const {
    return command_.get_option(name)->as<std::string>();
}

// `name` is the long name without its dashes, so "-o,--output" is read as "output". An option that
// was not given has a count of 0 and yields nothing, even when a default was declared for the
// help.
std::optional<std::string> Arguments::Value(const std::string& name) const {
    const CLI::Option* option = command_.get_option_no_throw("--" + name);
    if (!option || option->count() == 0) {
        return {};
    }
    return option->as<std::string>();
}

std::vector<std::string> Arguments::Values(const std::string& name) const {
    const CLI::Option* option = command_.get_option_no_throw("--" + name);
    return option ? option->results() : std::vector<std::string>{};
}

bool Arguments::Flag(const std::string& name) const {
    const CLI::Option* option = command_.get_option_no_throw("--" + name);
    return option && option->count() > 0;
}

// Reparses the validated text; `fallback` is used only when the option was left out.
int Arguments::Int(const std::string& name, int fallback) const {
    const auto v = Value(name);
    return v ? ParseInt(*v, "--" + name) : fallback;
}

double Arguments::Double(const std::string& name, double fallback) const {
    const auto v = Value(name);
    return v ? ParseDouble(*v, "--" + name) : fallback;
}

// Reports a missing option as a usage error and a bad number as a value error.
int Arguments::RequiredInt(const std::string& name) const {
    const auto v = Value(name);
    if (!v) {
        throw UsageError("missing --" + name);
    }
    return ParseInt(*v, "--" + name);
}

} // namespace orvex
