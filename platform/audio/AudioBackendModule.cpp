// The sound back end module: capture (QAudioSource), playback (QMediaPlayer), cues
// (QSoundEffect) and the sound server's devices and volumes, behind AudioBackend.h.
#include "AudioBackend.h"
#include "AudioDevicesQt.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace audio::backend {
namespace {

// Implements the back end interface on Qt Multimedia and hands out its one instance through the
// exported C function at the end. Capture streams and playbacks belong to their caller, while cues
// share one global effect that a new cue or a stop replaces. Capture, file loading and cues each
// ask for the current default device just before opening. Waits are nested event loops: loading is
// bounded by this limit and a cue by its length, but a waited playback has no timer and ends only
// when the player leaves the playing state.
constexpr int kLoadTimeoutMs = 10000;

class QtCaptureStream final : public CaptureStream {
public:
    QtCaptureStream(const QAudioDevice &device, const CaptureFormat &format) : m_description(device.description())
    {
        QAudioFormat qt;
        qt.setSampleRate(format.sampleRate);
        qt.setChannelCount(format.channels);
        qt.setSampleFormat(format.sample == SampleFormat::UInt8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        m_source = std::make_unique<QAudioSource>(device, qt);
        // Zero or less keeps Qt's own buffer size. The size has to be set before start() to take
        // effect.
        if (format.bufferBytes > 0)
            m_source->setBufferSize(format.bufferBytes);
        // An ordinary stop also reaches the stopped state but carries no error, so only a stop
        // with an error calls the handler. The source is the connection's context, so the
        // connection ends with it.
        m_watch = QObject::connect(m_source.get(), &QAudioSource::stateChanged, m_source.get(), [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError && m_onFailure)
                m_onFailure();
        });
    }

    ~QtCaptureStream() override { Stop(); }

    QIODevice *Start() override
    {
        QIODevice *io = m_source->start();
        // Either sign counts as failure: no device returned, or an error recorded on the source.
        if (!io || m_source->error() != QAudio::NoError)
            return nullptr;
        return io;
    }

    void Stop() override
    {
        // The handler and the connection go before stop(), so the state change that stop() causes
        // is not reported as a failure. The connection is made only in the constructor, so
        // stopping ends failure reports for good.
        m_onFailure = nullptr;
        QObject::disconnect(m_watch);
        m_source->stop();
    }

    // An idle or suspended source still counts as running.
    bool IsRunning() const override { return m_source->state() != QAudio::StoppedState; }
    bool HasError() const override { return m_source->error() != QAudio::NoError; }
    QString DeviceDescription() const override { return m_description; }
    void SetFailureHandler(std::function<void()> handler) override { m_onFailure = std::move(handler); }

private:
    QString m_description;
    std::unique_ptr<QAudioSource> m_source;
    std::function<void()> m_onFailure;
    QMetaObject::Connection m_watch;
};

// Tells whether loading is over, for good or bad: InvalidMedia counts too, so that a broken file
// ends the wait at once. LoadingMedia and NoMedia do not count.
bool LoadFinished(QMediaPlayer::MediaStatus s)
{
    return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia
        || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::EndOfMedia
        || s == QMediaPlayer::InvalidMedia;
}

class QtPlayback final : public Playback {
public:
    QtPlayback()
    {
        m_player = new QMediaPlayer(&m_owner);
        m_output = new QAudioOutput(&m_owner);
        m_player->setAudioOutput(m_output);
        // Hangs on the change to EndOfMedia rather than on the player stopping, so a pause or
        // Unload does not call the handler.
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, &m_owner, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia && m_onEnd)
                m_onEnd();
        });
    }

    LoadResult Load(const QString &file, QString *why) override
    {
        // Every stream opens on the device that is the default now.
        m_output->setDevice(DefaultOutputDevice());
        m_file.reset();
        const QUrl url = QUrl::fromLocalFile(file);
        // The FFmpeg back end hands FFmpeg a local path percent-encoded, which it cannot open
        // when the path holds other than ASCII characters (a student's Cyrillic name): such a
        // file is given to it as an opened device instead.
        bool ascii = true;
        for (const QChar c : file)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            m_player->setSource(url);
        } else {
            m_file = std::make_unique<QFile>(file);
            if (!m_file->open(QIODevice::ReadOnly)) {
                if (why)
                    *why = m_file->errorString();
                m_file.reset();
                return LoadResult::Invalid;
            }
            m_player->setSourceDevice(m_file.get(), url);
        }
        if (!WaitForLoad())
            return LoadResult::TimedOut;
        // The wait also ends on an error that leaves the status other than InvalidMedia, so both
        // are checked. The reason is read before the source is cleared.
        if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia || m_player->error() != QMediaPlayer::NoError) {
            if (why)
                *why = m_player->errorString();
            // The player lets go of the source before the file it reads from is destroyed; the
            // reverse order would leave it with a dead device.
            m_player->setSource(QUrl());
            m_file.reset();
            return LoadResult::Invalid;
        }
        return LoadResult::Loaded;
    }

    void Unload() override
    {
        // Stop, detach, then close: the player may read from the file until its source is cleared.
        m_player->stop();
        m_player->setSource(QUrl());
        m_file.reset();
    }

    bool PickOutputDevice() override
    {
        // Only remembers the device. Play applies it, so a pick during playback does not disturb
        // the sound.
        m_next = DefaultOutputDevice();
        return !m_next.isNull();
    }

    bool Play(bool wait, QString *why) override
    {
        // The output is switched only when a device was picked, it differs from the present one
        // and nothing is playing. Otherwise the playback stays where it is.
        if (!m_next.isNull() && m_output->device() != m_next
            && m_player->playbackState() != QMediaPlayer::PlayingState)
            m_output->setDevice(m_next);
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
            m_player->setPosition(0);
        m_player->play();
        // Catches only errors known by the time play() returns; a later one is not reported
        // through `why`.
        if (m_player->error() != QMediaPlayer::NoError) {
            if (why)
                *why = m_player->errorString();
            return false;
        }
        // The loop is entered only while playing, because a playback that is not running would
        // send no state change to end it. A pause ends the wait as well, and the result is true
        // whatever ended it.
        if (wait && m_player->playbackState() == QMediaPlayer::PlayingState) {
            QEventLoop loop;
            QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, &loop,
                             [&](QMediaPlayer::PlaybackState s) {
                                 if (s != QMediaPlayer::PlayingState)
                                     loop.quit();
                             });
            loop.exec();
        }
        return true;
    }

    void Pause() override { m_player->pause(); }
    void SetPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 Position() const override { return m_player->position(); }
    // A negative duration reads as 0.
    qint64 Duration() const override { return qMax<qint64>(0, m_player->duration()); }
    bool AtEnd() const override { return m_player->mediaStatus() == QMediaPlayer::EndOfMedia; }
    bool IsPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    void SetEndHandler(std::function<void()> handler) override { m_onEnd = std::move(handler); }

private:
    // False when the time-out passed before the back end finished loading.
    bool WaitForLoad()
    {
        // A load that has already finished or failed sends no further signal, and the loop would
        // then sit out the whole time-out.
        if (LoadFinished(m_player->mediaStatus()) || m_player->error() != QMediaPlayer::NoError)
            return true;
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
            if (LoadFinished(s))
                loop.quit();
        });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        timeout.start(kLoadTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Judges by the player's state, not by which signal ended the loop, so a load that
        // completes just as the timer fires still counts. An error counts as finished too, and
        // Load turns it into Invalid.
        return LoadFinished(m_player->mediaStatus()) || m_player->error() != QMediaPlayer::NoError;
    }

    QObject m_owner; // parent of the player and its output
    std::function<void()> m_onEnd;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QAudioDevice m_next;
    std::unique_ptr<QFile> m_file; // the source device of a path FFmpeg cannot open by name
};

// One cue at a time: a new cue cuts off one still sounding.
QPointer<QSoundEffect> g_cue;

// Deletes later rather than at once, since this can run from a handler inside PlayCueNow's nested
// loop while the effect is still in use there. Stopping a sounding effect also ends that loop.
void DisposeCue()
{
    if (QSoundEffect *effect = g_cue.data()) {
        effect->stop();
        effect->deleteLater();
    }
    g_cue.clear();
}

void PlayCueNow(const QString &path, qint64 lengthMs, bool wait)
{
    DisposeCue();
    // A new effect for each cue, so that it opens on the device that is the default now.
    const QAudioDevice device = DefaultOutputDevice();
    // The previous cue is already cut off by now, even when there is no device for the new one.
    if (device.isNull())
        return; // nowhere to play
    // Owned by the application object, so a cue played without `wait` outlives this call. It stays
    // allocated until the next cue or StopCue disposes of it.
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
    // This signal also comes when the sound starts, hence the check that it is no longer playing.
    QObject::connect(effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (!effect->isPlaying())
            loop.quit();
    });
    // A sample that cannot be loaded never starts, so no playing change would end the wait.
    QObject::connect(effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect->status() == QSoundEffect::Error)
            loop.quit();
    });
    // Another cue or StopCue may delete the effect during the wait, so nothing after the loop
    // touches it.
    QObject::connect(effect, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Never hang: the cue's length plus time to load and start.
    limit.start(int(qMin<qint64>(lengthMs, 60000)) + 3000);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class QtBackend final : public Backend {
public:
    Devices &DeviceControl() override { return pulse::Devices(); }

    std::unique_ptr<CaptureStream> NewCapture(const CaptureFormat &format) override
    {
        const QAudioDevice device = DefaultInputDevice();
        if (device.isNull())
            return nullptr;
        return std::make_unique<QtCaptureStream>(device, format);
    }

    std::unique_ptr<Playback> NewPlayback() override { return std::make_unique<QtPlayback>(); }
    void PlayCue(const QString &path, qint64 lengthMs, bool wait) override { PlayCueNow(path, lengthMs, wait); }
    void StopCue() override { DisposeCue(); }
};

} // namespace
} // namespace audio::backend

// C linkage keeps the exported name unmangled, so it can be looked up as kEntryPoint; the two must
// stay the same. The instance is built on the first call, and the caller must not delete it.
extern "C" ORVIK_AUDIO_BACKEND_API audio::backend::Backend *orvik_audio_backend()
{
    static audio::backend::QtBackend backend;
    return &backend;
}
