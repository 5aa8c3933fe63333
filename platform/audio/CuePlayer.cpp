#include "CuePlayer.h"

#include "AudioDevices.h"
#include "WavFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace audio {

namespace {

QPointer<QSoundEffect> g_cue;

void Dispose(QSoundEffect *effect)
{
    if (!effect)
        return;
    effect->stop();
    effect->deleteLater();
}

} // namespace

void StopCue()
{
    Dispose(g_cue.data());
    g_cue.clear();
}

void PlayCueFile(const QString &path, bool wait)
{
    StopCue();
    qint64 lengthMs = 0;
    try {
        lengthMs = ReadWavInfo(path).durationMs();
    } catch (const WavFileError &) {
        return; // a missing cue is not reported
    }
    // A new effect for each cue, so that it opens on the device that is the default now.
    const QAudioDevice device = DefaultOutputDevice();
    if (device.isNull())
        return; // nowhere to play
    auto *effect = new QSoundEffect(device, QCoreApplication::instance());
    g_cue = effect;
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    effect->play(); // starts as soon as the sample is loaded
    if (!wait)
        return;

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (!effect->isPlaying())
            loop.quit();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect->status() == QSoundEffect::Error)
            loop.quit();
    });
    QObject::connect(effect, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Never hang: the cue's length plus time to load and start.
    limit.start(int(qMin<qint64>(lengthMs, 60000)) + 3000);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace audio
