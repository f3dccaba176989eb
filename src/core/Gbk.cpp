/*
 * Converts text between UTF-8 and GBK with iconv. Both directions go through one helper that
 * converts in chunks and replaces each byte it cannot convert with '?'. When iconv cannot open the
 * conversion, the input comes back unchanged.
 */
#include "Gbk.h"

#include <iconv.h>
#include <vector>

namespace orvex {

namespace {

std::string Convert(const std::string& input, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return input;
    }
    std::string out;
    // Each chunk holds twice the input plus 16 bytes. When it fills, iconv stops after writing
    // output, and the loop calls it again for the rest.
    std::vector<char> buffer(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        // Only a failure that produced no output means the next byte itself cannot be converted.
        // E.g. from UTF-8, "a\xFF" yields "a" on the first call, nothing on the second, then '?'.
        if (rc == static_cast<size_t>(-1) && inLeft > 0 && dstLeft == buffer.size()) {
            // An invalid or untranslatable sequence: replace one byte and go on.
            out.push_back('?');
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string Utf8ToGbk(const std::string& utf8) { return Convert(utf8, "GBK", "UTF-8"); }
std::string GbkToUtf8(const std::string& gbk) { return Convert(gbk, "UTF-8", "GBK"); }

} // namespace orvex
