// Loaded into the trainer by bench_startup (LD_PRELOAD): notes the moment its main window (a
// top-level window of the main window's size) is first enabled, that is takes input, as the
// monotonic clock in nanoseconds written to $ORVIK_BENCH_ENABLED_FILE. The program itself is
// unchanged: the probe only watches its events.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <time.h>

namespace {

constexpr int kWidth = 819; // the trainer's main window (fixed size), as in bench_startup
constexpr int kHeight = 547;

class EnabledWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::EnabledChange && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->isVisible() && widget->isEnabled() && widget->width() == kWidth
                && widget->height() == kHeight) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
                QFile file(qEnvironmentVariable("ORVIK_BENCH_ENABLED_FILE"));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray::number(ns));
                m_done = true;
            }
        }
        return false;
    }

private:
    bool m_done = false;
};

void StartWatch()
{
    if (qEnvironmentVariableIsEmpty("ORVIK_BENCH_ENABLED_FILE"))
        return;
    QCoreApplication::instance()->installEventFilter(new EnabledWatch(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWatch)
