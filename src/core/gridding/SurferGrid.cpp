/*
 * Writes a Grid as Surfer ASCII grid text and saves it to disk. DsaaText finds the z range over
 * the non-blank nodes, writes the header, then writes one row per line starting at the lowest y.
 * WriteDsaaFile passes that text to WriteFileDurably.
 */
#include "gridding/SurferGrid.h"

#include "platform/FileBytes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace orvex {

namespace {

void Append(std::string& out, double v) {
    char text[32];
    // std::to_chars with general format and precision 10 matches "%.10g" but ignores the process
    // locale. Even the longest result, such as a sign, ten digits, a point and "e+308", fits in 32
    // chars.
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10);
    out.append(text, r.ptr);
}

void AppendPair(std::string& out, double a, double b) {
    Append(out, a);
    out += ' ';
    Append(out, b);
    out += '\n';
}

} // namespace

std::string DsaaText(const Grid& grid) {
    // The range starts inverted. If every node is blank, nothing narrows it, so zlo stays above
    // zhi and the header gets "0 0".
    double zlo = kBlankValue, zhi = -kBlankValue;
    for (double v : grid.z) {
        if (v < kBlankValue) {
            zlo = std::min(zlo, v);
            zhi = std::max(zhi, v);
        }
    }
    if (zlo > zhi) { // every node blank
        zlo = zhi = 0.0;
    }
    std::string out = "DSAA\n" + std::to_string(grid.nx) + " " + std::to_string(grid.ny) + "\n";
    out.reserve(out.size() + grid.z.size() * 12 + 128);
    AppendPair(out, grid.xlo, grid.xhi);
    AppendPair(out, grid.ylo, grid.yhi);
    AppendPair(out, zlo, zhi);
    for (int j = 0; j < grid.ny; ++j) {
        for (int i = 0; i < grid.nx; ++i) {
            if (i > 0) {
                out += ' ';
            }
            // Any value at or above kBlankValue is written as exactly kBlankValue.
            Append(out, grid.IsBlank(i, j) ? kBlankValue : grid.At(i, j));
        }
        out += '\n';
    }
    return out;
}

bool WriteDsaaFile(const std::filesystem::path& file, const Grid& grid) {
    return WriteFileDurably(file, DsaaText(grid));
}

} // namespace orvex
