#include "FirstPaint.h"

#include "BakedPicture.h"
#include "Desktop.h"

#include <QFileInfo>
#include <QImageReader>
#include <QResource>

#include <future>
#include <mutex>

namespace firstpaint {
namespace {

struct Work {
    std::mutex mutex;
    std::future<void> fonts;
    std::future<void> imageFormats;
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

void StartImageFormats()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    if (!work.imageFormats.valid()) {
        // Reading a PNG by its file name asks every format plugin before the built-in reader;
        // Qt hands the plugins' instances to the main thread.
        work.imageFormats = std::async(std::launch::async, [] {
            QImageReader reader(kPictures + QStringLiteral("cart.png"));
            reader.read();
        });
    }
}

void Finish()
{
    Work &work = TheWork();
    const std::lock_guard<std::mutex> lock(work.mutex);
    for (std::future<void> *started : {&work.fonts, &work.imageFormats}) {
        if (started->valid())
            started->get();
    }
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
