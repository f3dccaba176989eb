/*
 * Sorts a command's words once into positional words, "--name value" options and listed "--flag"
 * switches, then answers lookups on them. Value gives the last occurrence of an option and Values
 * gives all of them in order. Int, Double and RequiredInt parse through ParseInt and ParseDouble,
 * which throw ValueError for bad text, while a wrongly shaped command line throws UsageError.
 * Accepts compares what was collected with the counts and option names the command allows.
 */
#include "Arguments.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvex {

// A word longer than two characters that starts with "--" names an option. If it is not a listed
// flag, it takes the next word as its value even when that word starts with "--". For example,
// {"show", "--limit", "5", "--verbose"} with the flags {"verbose"} gives the positional word
// "show", the option limit=5 and the flag verbose. A bare "--" stays positional.
Arguments::Arguments(std::vector<std::string> words, std::vector<std::string> flags) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() > 2 && w.starts_with("--")) {
            const std::string name = w.substr(2);
            if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
                flagsSet_.push_back(name);
            } else if (i + 1 < words.size()) {
                options_.emplace_back(name, words[++i]);
            } else {
                throw UsageError("option " + w + " needs a value");
            }
        } else {
            positional_.push_back(w);
        }
    }
}

std::string Arguments::Positional(size_t i, const char* what) const {
    if (i >= positional_.size()) {
        throw UsageError(std::string("missing ") + what);
    }
    return positional_[i];
}

// "--n 1 --n 2" gives "2", because each match overwrites the one before.
std::optional<std::string> Arguments::Value(const std::string& name) const {
    std::optional<std::string> found;
    for (const auto& [key, value] : options_) {
        if (key == name) {
            found = value;
        }
    }
    return found;
}

std::vector<std::string> Arguments::Values(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : options_) {
        if (key == name) {
            out.push_back(value);
        }
    }
    return out;
}

bool Arguments::Flag(const std::string& name) const {
    return std::find(flagsSet_.begin(), flagsSet_.end(), name) != flagsSet_.end();
}

// Text that is present but cannot be parsed throws instead of returning the fallback.
int Arguments::Int(const std::string& name, int fallback) const {
    const auto v = Value(name);
    return v ? ParseInt(*v, "--" + name) : fallback;
}

double Arguments::Double(const std::string& name, double fallback) const {
    const auto v = Value(name);
    return v ? ParseDouble(*v, "--" + name) : fallback;
}

int Arguments::RequiredInt(const std::string& name) const {
    const auto v = Value(name);
    if (!v) {
        throw UsageError("missing --" + name);
    }
    return ParseInt(*v, "--" + name);
}

// Only the option names are checked against `known`. Flags pass unchecked, and only the first
// surplus positional word is named.
void Arguments::Accepts(size_t positionals, const std::vector<std::string>& known) const {
    if (positional_.size() > positionals) {
        throw UsageError("unexpected argument '" + positional_[positionals] + "'");
    }
    for (const auto& [key, value] : options_) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            throw UsageError("unknown option --" + key);
        }
    }
}

// strtol skips leading whitespace, so " 7" gives 7, while "12x" stops at 'x' and is rejected. The
// range checks reject values that fit a long but not an int.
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

double ParseDouble(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Rejects "inf", "nan" and anything that overflows a double, such as "1e999".
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        throw ValueError(what + ": not a number: " + text);
    }
    return v;
}

} // namespace orvex
