#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvex {

// A dialog field as an integer: optional blanks, an optional sign and decimal digits, within
// the int32 range; none otherwise.
std::optional<int32_t> ParseDialogInteger(const std::string& text);
// A dialog field as a finite number; none otherwise.
std::optional<double> ParseDialogNumber(const std::string& text);
// A number as a dialog field shows it: six significant digits, no trailing zeros ("%g").
std::string ShownDialogNumber(double value);

} // namespace orvex
