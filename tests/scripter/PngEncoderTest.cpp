// The section image's PNG: its chunks against bytes laid out here from the format, its rows
// inflated against rows filtered here, and Qt's reader giving back every pixel.
#include "PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace orvex {
namespace {

// Most significant byte first, as PNG stores lengths, sizes and CRCs: 3 becomes 00 00 00 03.
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The length counts the data only, while the CRC-32 covers the type and the data but not the
// length.
std::string Chunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    return Be32(static_cast<uint32_t>(data.size())) + typed +
           Be32(static_cast<uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// Output is capped at 1 MiB; uncompress sets `size` to the bytes actually produced, and larger
// output fails the Z_OK check, which is enough for the 3 x 2 image here.
std::string Inflate(const std::string& zlibData) {
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(zlibData.data()), zlibData.size()),
              Z_OK);
    out.resize(size);
    return out;
}

TEST(PngEncoder, ChunksAndRowsAsTheFormatLaysThemOut) {
    // 3 x 2 pixels, 2000 dots per metre one way and 3000 the other.
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb pixels[2][3] = {{qRgb(10, 20, 30), qRgb(15, 20, 25), qRgb(255, 0, 1)},
                               {qRgb(0, 0, 0), qRgb(1, 2, 3), qRgb(0, 255, 0)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            image.setPixel(x, y, pixels[y][x]);
        }
    }
    image.setDotsPerMeterX(2000);
    image.setDotsPerMeterY(3000);
    const QByteArray encoded = EncodePng(image);
    const std::string png(encoded.constData(), static_cast<size_t>(encoded.size()));

    // Each row: filter 1, then each byte less the same byte of the pixel on its left, mod 256.
    const std::string rows("\x01\x0a\x14\x1e\x05\x00\xfb\xf0\xec\xe8"
                           "\x01\x00\x00\x00\x01\x02\x03\xff\xfd\xfd",
                           20);
    // Signature, then IHDR for 3 x 2 at bit depth 8, colour type 2 (RGB without alpha), with
    // compression, filter and interlace all 0, then pHYs in unit 1, metres.
    const std::string head = "\x89PNG\r\n\x1a\n" +
                             Chunk("IHDR", Be32(3) + Be32(2) + std::string("\x08\x02\0\0\0", 5)) +
                             Chunk("pHYs", Be32(2000) + Be32(3000) + "\x01");
    ASSERT_GT(png.size(), head.size() + 12);
    EXPECT_EQ(png.substr(0, head.size()), head);
    // The IDAT length is read big-endian from the four bytes right after pHYs, so the image data
    // must come next.
    const size_t idatLength = (static_cast<uint8_t>(png[head.size()]) << 24) |
                              (static_cast<uint8_t>(png[head.size() + 1]) << 16) |
                              (static_cast<uint8_t>(png[head.size() + 2]) << 8) |
                              static_cast<uint8_t>(png[head.size() + 3]);
    // Data begins 8 bytes in, after the length and the type; the 12 below counts the length, the
    // type and the CRC.
    const std::string idat = png.substr(head.size() + 8, idatLength);
    EXPECT_EQ(png.substr(head.size(), idatLength + 12), Chunk("IDAT", idat));
    // Worked for the second pixel: (15, 20, 25) after (10, 20, 30) gives 05 00 fb, since 25 − 30
    // wraps to 251.
    EXPECT_EQ(Inflate(idat), rows);
    // Everything after the first IDAT must be exactly IEND, so all the data has to sit in that one
    // chunk.
    EXPECT_EQ(png.substr(head.size() + idatLength + 12), Chunk("IEND", ""));
}

TEST(PngEncoder, QtReadsBackEveryPixelOfImagesPackedInPieces) {
    // A fixed seed makes the noise, and so every encoded image, the same on every run.
    std::mt19937 random(3);
    for (const QSize size : {QSize(1, 1), QSize(7, 1), QSize(300, 257), QSize(1000, 61)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Runs of one colour, as the bands are, and noise, as antialiased lines are.
                image.setPixel(x, y,
                               x % 17 < 9 ? qRgb(0, 255, y % 256)
                                          : qRgb(random() % 256, random() % 256, 200));
            }
        }
        QByteArray encoded = EncodePng(image);
        QBuffer buffer(&encoded);
        QImageReader reader(&buffer, "PNG");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        // Every pixel comes from qRgb and so is opaque; comparing both as RGB32 ignores whatever
        // format the reader returns.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
                  image.convertToFormat(QImage::Format_RGB32))
            << size.width() << " x " << size.height();
    }
    // A null image encodes to no bytes at all.
    EXPECT_TRUE(EncodePng(QImage()).isEmpty());
}

} // namespace
} // namespace orvex
