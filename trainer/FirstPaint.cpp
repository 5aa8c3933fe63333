#include "FirstPaint.h"

#include "BakedPicture.h"
#include "Desktop.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QProxyStyle>
#include <QResource>
#include <QStyleOption>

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

// The application's style but for the disabled look of one picture, made ahead on another thread
// by the same style code.
class DisabledLookStyle : public QProxyStyle {
public:
    DisabledLookStyle(const QPixmap &picture, const QStyleOption &option, QObject *owner)
        : m_pictureKey(picture.cacheKey()), m_window(option.palette.color(QPalette::Disabled, QPalette::Window))
    {
        setParent(owner);
        const QStyle *base = baseStyle(); // made here, on the main thread
        m_look = std::async(std::launch::async, [base, picture, option] {
            return base->generatedIconPixmap(QIcon::Disabled, picture, &option);
        });
    }

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap &pixmap, const QStyleOption *option) const override
    {
        if (mode == QIcon::Disabled && option && pixmap.cacheKey() == m_pictureKey
            && option->palette.color(QPalette::Disabled, QPalette::Window) == m_window) {
            if (m_look.valid())
                m_made = m_look.get();
            if (!m_made.isNull())
                return m_made;
        }
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    }

private:
    const qint64 m_pictureKey;
    const QColor m_window;
    mutable std::future<QPixmap> m_look;
    mutable QPixmap m_made;
};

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

void StartDisabledLook(QLabel *label)
{
    const QPixmap picture = label->pixmap();
    if (picture.isNull())
        return;
    QStyleOption option;
    option.initFrom(label);
    // Owned by the window, which outlives the label and its style.
    label->setStyle(new DisabledLookStyle(picture, option, label->window()));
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
