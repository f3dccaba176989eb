#include "PngEncoder.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace orvex {

namespace {

void Put32(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    Put32(out, static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()),
                                           static_cast<uInt>(typed.size()))));
}

// Rows [first, last) of the image as PNG rows: the filter type 1 ("Sub"), then each byte of R, G,
// B less the same byte of the pixel on its left.
void FilteredRows(const QImage& image, int first, int last, std::string& out) {
    const int width = image.width();
    out.resize(static_cast<size_t>(last - first) * (1 + 3 * static_cast<size_t>(width)));
    auto* at = reinterpret_cast<unsigned char*>(out.data());
    for (int y = first; y < last; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        *at++ = 1;
        unsigned char r0 = 0, g0 = 0, b0 = 0;
        for (int x = 0; x < width; ++x) {
            const auto r = static_cast<unsigned char>(qRed(row[x]));
            const auto g = static_cast<unsigned char>(qGreen(row[x]));
            const auto b = static_cast<unsigned char>(qBlue(row[x]));
            *at++ = static_cast<unsigned char>(r - r0);
            *at++ = static_cast<unsigned char>(g - g0);
            *at++ = static_cast<unsigned char>(b - b0);
            r0 = r;
            g0 = g;
            b0 = b;
        }
    }
}

// Raw deflate data of one piece, ending byte-aligned (a sync flush) unless it is the last, so
// that the pieces joined are one deflate stream. False when zlib fails.
bool DeflatePiece(const std::string& in, bool last, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
    out.resize(z.total_out);
    deflateEnd(&z);
    return done;
}

} // namespace

QByteArray EncodePng(const QImage& source) {
    if (source.isNull()) {
        return {};
    }
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const int height = image.height();
    // A band of rows for each core, each filtered and deflated on its own.
    const int pieces = static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(height)));
    std::vector<std::string> rows(static_cast<size_t>(pieces)), packed(rows.size());
    std::vector<char> ok(rows.size(), 0);
    const auto work = [&](int p) {
        FilteredRows(image, height * p / pieces, height * (p + 1) / pieces, rows[p]);
        ok[p] = DeflatePiece(rows[p], p == pieces - 1, packed[p]);
    };
    std::vector<std::thread> helpers;
    int p = 1;
    for (; p < pieces; ++p) {
        try {
            helpers.emplace_back(work, p);
        } catch (const std::system_error&) {
            break;
        }
    }
    for (int rest = p; rest < pieces; ++rest) {
        work(rest);
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) {
        return {};
    }

    // zlib's header (deflate, 32 KiB window, fastest), the pieces, the Adler-32 of all the rows.
    std::string idat = "\x78\x01";
    uLong adler = adler32(0L, Z_NULL, 0);
    for (size_t n = 0; n < rows.size(); ++n) {
        idat += packed[n];
        adler = adler32(adler, reinterpret_cast<const Bytef*>(rows[n].data()),
                        static_cast<uInt>(rows[n].size()));
    }
    Put32(idat, static_cast<uint32_t>(adler));

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, static_cast<uint32_t>(image.width()));
    Put32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, filters, no interlace
    PutChunk(png, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        std::string physical;
        Put32(physical, static_cast<uint32_t>(image.dotsPerMeterX()));
        Put32(physical, static_cast<uint32_t>(image.dotsPerMeterY()));
        physical += '\x01'; // per metre
        PutChunk(png, "pHYs", physical);
    }
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return QByteArray(png.data(), static_cast<int>(png.size()));
}

} // namespace orvex
