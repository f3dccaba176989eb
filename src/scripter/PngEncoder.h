#pragma once

#include <QByteArray>
#include <QImage>

namespace orvex {

// The image as a PNG file: 8-bit RGB as the image converted to QImage::Format_RGB32 holds it, its
// resolution as a pHYs chunk when it has one, each row filtered by its difference to the pixel on
// its left, the rows deflated at zlib's fastest level in as many pieces as there are cores and
// joined into one zlib stream. Empty when the image is null.
QByteArray EncodePng(const QImage& image);

} // namespace orvex
