#include "FirstPaint.h"

#include "Desktop.h"

#include <QImageReader>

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
            QImageReader reader(QStringLiteral(":/pictures/cart.png"));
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

} // namespace firstpaint
