#include "FirstPaint.h"

#include "BakedPicture.h"
#include "Desktop.h"

#include <QFileInfo>
#include <QResource>

#include <future>
#include <mutex>

namespace firstpaint {
namespace {

struct Work {
    std::mutex mutex;
    std::future<void> fonts;
};

Work &TheWork()
{
    static Work work;
    return work;
}

const QString kPictures = QStringLiteral(":/pictures/");

} // namespace

void StartFonts()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (!work.fonts.valid())
        work.fonts = std::async(std::launch::async, [] { desktop::LoadFontConfiguration(); });
}

void Finish()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (work.fonts.valid())
        work.fonts.get();
}

QImage Baked(const QString &path)
{
    if (!path.startsWith(kPictures))
        return {};
    // Built in uncompressed (rcc --no-compress), so the bytes are the program's own.
    const QResource resource(QStringLiteral(":/firstpaint/") + QFileInfo(path).completeBaseName()
                             + QStringLiteral(".pix"));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return baked::Wrap(QByteArrayView(resource.data(), resource.size()));
}

QPixmap Pixmap(const QString &path)
{
    const QImage image = Baked(path);
    return image.isNull() ? QPixmap(path) : QPixmap::fromImage(image);
}

} // namespace firstpaint
