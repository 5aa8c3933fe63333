/*
 * Converts pictures to and from a flat block of bytes that can be displayed without decoding.
 * DecodeForPixmap reads a picture file and settles on one of two 32-bit formats, Bake writes such
 * an image behind a 16-byte header, and Wrap checks that header and lays an image over the pixels
 * in place.
 */
#include "BakedPicture.h"

#include <QImageReader>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace baked {
namespace {

constexpr char kMagic[4] = {'O', 'P', 'X', '1'};
constexpr qsizetype kHeader = 16;
// Keeps the size arithmetic in Wrap bounded: 16384 * 4 * 16384 is 1 GiB.
constexpr quint32 kMaxSide = 16384;

bool Baked32(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

bool HasTransparentPixels(const QImage &argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

} // namespace

QImage DecodeForPixmap(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.hasAlphaChannel()) {
        // Unpremultiplied ARGB32 gives the scan a known layout, in which each pixel is a QRgb.
        QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        if (HasTransparentPixels(argb))
            return argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return argb.convertToFormat(QImage::Format_RGB32);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray Bake(const QImage &image)
{
    if (image.isNull() || !Baked32(image.format()))
        return {};
    const qsizetype row = qsizetype(image.width()) * 4;
    QByteArray out(kHeader + row * image.height(), Qt::Uninitialized);
    char *p = out.data();
    std::memcpy(p, kMagic, 4);
    qToLittleEndian<quint32>(quint32(image.width()), p + 4);
    qToLittleEndian<quint32>(quint32(image.height()), p + 8);
    qToLittleEndian<quint32>(quint32(image.format()), p + 12);
    // Copied row by row through constScanLine, because an image may keep its rows further apart
    // than width * 4.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(p + kHeader + row * y, image.constScanLine(y), size_t(row));
    return out;
}

QImage Wrap(QByteArrayView data)
{
    if (data.size() < kHeader || std::memcmp(data.data(), kMagic, 4) != 0)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(data.data() + 4);
    const quint32 height = qFromLittleEndian<quint32>(data.data() + 8);
    const auto format = QImage::Format(qFromLittleEndian<quint32>(data.data() + 12));
    if (!Baked32(format) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return {};
    const qsizetype row = qsizetype(width) * 4;
    const auto *pixels = reinterpret_cast<const uchar *>(data.data()) + kHeader;
    // The size must match exactly, so cut or overlong data is refused: a 2 x 3 picture takes 16 +
    // 8 * 3 = 40 bytes. The address is tested because QImage reads the pixels as 32-bit words.
    if (data.size() != kHeader + row * qsizetype(height)
        || reinterpret_cast<std::uintptr_t>(pixels) % alignof(quint32) != 0)
        return {};
    return QImage(pixels, int(width), int(height), row, format);
}

} // namespace baked
