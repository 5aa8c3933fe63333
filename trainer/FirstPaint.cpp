#include "FirstPaint.h"

#include "Desktop.h"

#include <QImage>
#include <QImageReader>

#include <future>
#include <map>
#include <mutex>

namespace firstpaint {
namespace {

struct Work {
    std::mutex mutex;
    std::future<void> fonts;
    std::map<QString, std::future<QImage>> pictures;
};

Work &TheWork()
{
    static Work work;
    return work;
}

// Decodes as QPixmap's own loading does, and converts to the format the window's pixmaps use,
// so that handing the image over costs no conversion on the main thread.
QImage Decode(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void StartFonts()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (!work.fonts.valid())
        work.fonts = std::async(std::launch::async, [] { desktop::LoadFontConfiguration(); });
}

void StartPictures(const QStringList &paths)
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    for (const QString &path : paths) {
        if (!work.pictures.count(path))
            work.pictures.emplace(path, std::async(std::launch::async, [path] { return Decode(path); }));
    }
}

void Finish()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (work.fonts.valid())
        work.fonts.get();
    for (auto &picture : work.pictures) {
        if (picture.second.valid())
            picture.second.wait();
    }
}

QPixmap Pixmap(const QString &path)
{
    std::future<QImage> decoded;
    {
        Work &work = TheWork();
        const std::lock_guard<std::mutex> lock(work.mutex);
        const auto found = work.pictures.find(path);
        if (found != work.pictures.end() && found->second.valid())
            decoded = std::move(found->second);
    }
    if (!decoded.valid())
        return QPixmap(path);
    QImage image = decoded.get();
    return image.isNull() ? QPixmap(path) : QPixmap::fromImage(std::move(image));
}

} // namespace firstpaint
