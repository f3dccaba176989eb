#pragma once

#include <string>

namespace orvex {

// Texts the program writes into its files are in the Chinese code page (GBK); its own
// strings are UTF-8. Characters without a counterpart become '?'.
std::string Utf8ToGbk(const std::string& utf8);
std::string GbkToUtf8(const std::string& gbk);
// Whether the text comes back the same from GBK: no character of it turns into '?'.
bool GbkCanHold(const std::string& utf8);

} // namespace orvex
