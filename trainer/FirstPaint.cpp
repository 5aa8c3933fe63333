#include "FirstPaint.h"

#include "Desktop.h"

#include <QImage>
#include <QImageReader>

#include <future>
#include <map>
#include <mutex>

namespace firstpaint {
namespace {

// The pictures of the start page and the header band, and the windows' icon.
constexpr const char *kFirstPaintPictures[] = {"welcome", "banner", "clock",  "cart",   "view",
                                              "network", "help",   "update", "folder", "appicon"};

QString PicturePath(const char *name) { return QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)); }

struct Work {
    std::mutex mutex;
    std::future<void> fonts;
    std::future<void> sessionBus;
    std::future<std::map<std::string, QImage>> pictures;
    std::map<std::string, QImage> decoded;
};

Work &TheWork()
{
    static Work work;
    return work;
}

} // namespace

void StartFonts()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (!work.fonts.valid())
        work.fonts = std::async(std::launch::async, [] { desktop::LoadFontConfiguration(); });
}

void StartWithApplication()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (!work.sessionBus.valid())
        work.sessionBus = std::async(std::launch::async, [] { desktop::ConnectSessionBus(); });
    if (work.pictures.valid() || !work.decoded.empty())
        return;
    // QImage may be read on any thread; only the pixmaps are made on the main thread. A picture
    // with transparency is premultiplied here, in the form a pixmap keeps it, so that making the
    // pixmap takes the image over instead of converting it.
    work.pictures = std::async(std::launch::async, [] {
        std::map<std::string, QImage> images;
        for (const char *name : kFirstPaintPictures) {
            QImage image = QImageReader(PicturePath(name)).read();
            if (image.hasAlphaChannel())
                image.convertTo(QImage::Format_ARGB32_Premultiplied);
            images[name] = std::move(image);
        }
        return images;
    });
}

QPixmap Picture(const char *name)
{
    Work &work = TheWork();
    {
        const std::lock_guard<std::mutex> lock(work.mutex);
        if (work.pictures.valid())
            work.decoded = work.pictures.get();
        const auto found = work.decoded.find(name);
        if (found != work.decoded.end() && !found->second.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(std::move(found->second));
            work.decoded.erase(found); // each is needed once
            return pixmap;
        }
    }
    return QPixmap(PicturePath(name));
}

void Finish()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (work.fonts.valid())
        work.fonts.get();
    if (work.sessionBus.valid())
        work.sessionBus.get();
    if (work.pictures.valid())
        work.pictures.get();
    work.decoded.clear();
}

} // namespace firstpaint
