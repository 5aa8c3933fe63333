#pragma once
// Pictures kept decoded, in the pixel format a pixmap of this program holds, so that showing
// them decodes nothing. The build bakes them from their PNG files (tool bake_picture); the
// program wraps the baked bytes built into it without copying them.
//
// Layout: "OPX1", then width, height and QImage::Format as 32-bit little-endian numbers, then
// the rows of 32-bit pixels without padding.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace baked {

// The picture at `path` as a pixmap would hold it: opaque pictures as RGB32 (as a pixmap stores
// a picture whose alpha channel is all opaque), others as premultiplied ARGB32. Null when
// the file cannot be read.
QImage DecodeForPixmap(const QString &path);
// `image` (RGB32 or premultiplied ARGB32) in the baked layout; empty for other formats.
QByteArray Bake(const QImage &image);
// The image over `data` (baked layout), sharing the bytes: they must outlive it. Null when the
// bytes are not a whole baked picture or are not aligned for 32-bit pixels.
QImage Wrap(QByteArrayView data);

} // namespace baked
