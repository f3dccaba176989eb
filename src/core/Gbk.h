#pragma once

#include <string>

namespace orvex {

// Texts the program writes into its files are in the Chinese code page (GBK); its own
// strings are UTF-8. Characters without a counterpart become '?'.
std::string Utf8ToGbk(const std::string& utf8);
std::string GbkToUtf8(const std::string& gbk);

} // namespace orvex
