/*
 * Converts between UTF-8 and GBK with iconv. Convert feeds the input through a scratch buffer of
 * twice its size plus 16 and appends whatever each call produced. When iconv stops without
 * producing anything, the offending character is replaced by '?' and skipped. If the conversion
 * cannot be opened, the input comes back unchanged. GbkCanHold round-trips the text and compares
 * the result with the original.
 */
#include "platform/Gbk.h"

#include <iconv.h>
#include <vector>

namespace orvex {

namespace {

// Bytes of the character starting at `lead` when the input is UTF-8, else 1.
size_t CharacterLength(const char* lead, size_t left, bool utf8) {
    // Counts the lead byte plus the continuation bytes (10xxxxxx) after it; for 'é' (C3 A9) the
    // result is 2.
    size_t n = 1;
    while (utf8 && n < left && (static_cast<unsigned char>(lead[n]) & 0xC0) == 0x80) {
        ++n;
    }
    return n;
}

std::string Convert(const std::string& input, const char* to, const char* from) {
    const bool utf8 = std::string(from) == "UTF-8";
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return input;
    }
    std::string out;
    std::vector<char> buffer(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        // The replacement happens only when iconv failed and this call wrote nothing. A call that
        // filled the buffer with input still left just loops again with an empty buffer.
        if (rc == static_cast<size_t>(-1) && inLeft > 0 && dstLeft == buffer.size()) {
            // An invalid or untranslatable character: replace it and go on.
            const size_t skip = CharacterLength(in, inLeft, utf8);
            out.push_back('?');
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string Utf8ToGbk(const std::string& utf8) {
    return Convert(utf8, "GBK", "UTF-8");
}
std::string GbkToUtf8(const std::string& gbk) {
    return Convert(gbk, "UTF-8", "GBK");
}
bool GbkCanHold(const std::string& utf8) {
    return GbkToUtf8(Utf8ToGbk(utf8)) == utf8;
}

} // namespace orvex
