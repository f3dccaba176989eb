/*
 * Parses and formats dialog field text. Both parsers trim blanks and tabs at either end and reject
 * empty text. The integer parser also rejects any character other than signs and digits before
 * calling strtoll, then checks the result against the int32 range. The number parser accepts any
 * text that strtod consumes in full and that gives a finite value.
 */
#include "presenters/DialogValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvex {

namespace {

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

} // namespace

std::optional<int32_t> ParseDialogInteger(const std::string& text) {
    const std::string t = Trimmed(text);
    // The character filter keeps strtoll from taking text such as "0x1F" or inner blanks; a lone
    // "+" or "1-2" still reaches strtoll and fails the end check.
    if (t.empty() || t.find_first_not_of("+-0123456789") != std::string::npos) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // errno catches overflow of long long, and the bounds catch values that fit long long but not
    // int32, such as 3000000000.
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(v);
}

std::optional<double> ParseDialogNumber(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Rejects "inf" and "nan", which strtod accepts, as well as any text for which strtod sets
    // errno, such as "1e999".
    if (*end != '\0' || errno != 0 || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::string ShownDialogNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace orvex
