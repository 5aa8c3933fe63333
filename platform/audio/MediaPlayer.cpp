#include "MediaPlayer.h"

#include "AudioDevices.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace audio {

namespace {

constexpr int kLoadTimeoutMs = 10000;
// Capture buffer of about 50 ms: the first samples reach the file quickly, and blocks stay small.
constexpr int kCaptureBufferBytes = 2205;

bool IsWavePath(const QString &path)
{
    return path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive);
}

bool LoadFinished(QMediaPlayer::MediaStatus s)
{
    return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia
        || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::EndOfMedia
        || s == QMediaPlayer::InvalidMedia;
}

} // namespace

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent) {}

MediaPlayer::~MediaPlayer()
{
    try {
        Close();
    } catch (...) {
    }
}

void MediaPlayer::RequireOpen(const char *command) const
{
    if (!m_open)
        throw MediaPlayerError(
            QStringLiteral("Проигрыватель не открыт: команда «%1» не выполнена").arg(QLatin1String(command)));
}

void MediaPlayer::Open()
{
    Wait = false;
    Close();
    const QString file = FileName;
    const QString failed = QStringLiteral("Не удалось открыть файл «%1»").arg(file);
    if (file.isEmpty())
        throw MediaPlayerError(failed);
    m_isWave = IsWavePath(file);
    if (m_isWave) {
        // A WAV file is checked and measured by our reader; the back end takes it only when
        // it is played, so a recording starts without waiting for a decoder.
        try {
            m_waveLength = ReadWavInfo(file).durationMs();
        } catch (const WavFileError &e) {
            throw MediaPlayerError(failed + QStringLiteral(": ") + e.message());
        }
        m_openedFile = file;
        m_open = true;
        return;
    }
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable())
        throw MediaPlayerError(failed);
    m_openedFile = file;
    m_open = true;
    try {
        EnsureLoaded();
    } catch (...) {
        Close();
        throw;
    }
}

void MediaPlayer::EnsureLoaded()
{
    if (m_loaded)
        return;
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    // Every stream opens on the device that is the default now.
    m_output->setDevice(DefaultOutputDevice());
    const QString file = m_openedFile;
    m_player->setSource(QUrl::fromLocalFile(file));
    WaitForLoad();
    if (!m_open || m_openedFile != file) // closed or reopened while it loaded
        throw MediaPlayerError(QStringLiteral("Не удалось открыть файл «%1»: проигрыватель закрыт").arg(file));
    if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia || m_player->error() != QMediaPlayer::NoError) {
        const QString why = m_player->errorString();
        m_player->setSource(QUrl());
        throw MediaPlayerError(QStringLiteral("Не удалось открыть файл «%1»%2")
                                   .arg(m_openedFile, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    m_loaded = true;
}

void MediaPlayer::WaitForLoad()
{
    if (LoadFinished(m_player->mediaStatus()) || m_player->error() != QMediaPlayer::NoError)
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
        if (LoadFinished(s))
            loop.quit();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    timeout.start(kLoadTimeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!LoadFinished(m_player->mediaStatus()) && m_player->error() == QMediaPlayer::NoError)
        throw MediaPlayerError(QStringLiteral("Не удалось открыть файл «%1»: время ожидания истекло").arg(m_openedFile));
}

void MediaPlayer::ResetPlayback()
{
    if (m_player && m_loaded) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_loaded = false;
}

void MediaPlayer::Close()
{
    Wait = false;
    if (!m_open)
        return;
    m_open = false;
    QString writeError;
    if (m_source) {
        try {
            StopCapture();
        } catch (const OrvikError &e) {
            writeError = e.message();
        }
    }
    try {
        m_writer.Finish(); // what was recorded stays in the file
    } catch (const OrvikError &e) {
        writeError = e.message();
    }
    m_recorded = false;
    ResetPlayback();
    m_openedFile.clear();
    m_waveLength = 0;
    if (!writeError.isEmpty())
        throw MediaPlayerError(writeError);
}

void MediaPlayer::Play()
{
    const bool wait = Wait;
    Wait = false;
    RequireOpen("Play");
    if (m_source)
        throw MediaPlayerError(QStringLiteral("Проигрыватель записывает: воспроизведение невозможно"));
    if (m_recorded) {
        // A recording just made: play what is in its file.
        m_writer.Finish();
        m_recorded = false;
        m_waveLength = ReadWavInfo(m_openedFile).durationMs();
    }
    // Qt's FFmpeg back end crashes when it renders without any playback device.
    const QAudioDevice device = DefaultOutputDevice();
    if (device.isNull())
        throw MediaPlayerError(QStringLiteral("Не найдено устройство воспроизведения звука"));
    EnsureLoaded();
    if (m_output->device() != device && m_player->playbackState() != QMediaPlayer::PlayingState)
        m_output->setDevice(device);
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
    if (m_player->error() != QMediaPlayer::NoError)
        throw MediaPlayerError(QStringLiteral("Не удалось воспроизвести файл «%1»: %2")
                                   .arg(m_openedFile, m_player->errorString()));
    if (wait) {
        QEventLoop loop;
        connect(m_player, &QMediaPlayer::playbackStateChanged, &loop, [&](QMediaPlayer::PlaybackState s) {
            if (s != QMediaPlayer::PlayingState)
                loop.quit();
        });
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            loop.exec();
    }
}

void MediaPlayer::Stop()
{
    Wait = false;
    RequireOpen("Stop");
    if (m_source) {
        StopCapture();
        return;
    }
    if (m_player && m_loaded)
        m_player->pause();
}

void MediaPlayer::Rewind()
{
    Wait = false;
    RequireOpen("Rewind");
    SetPosition(0);
}

void MediaPlayer::SetPosition(qint64 ms)
{
    RequireOpen("Seek");
    if (m_source)
        return;
    if (m_isWave && !m_loaded) {
        if (ms == 0)
            return;
        EnsureLoaded();
    }
    if (m_player && m_loaded)
        m_player->setPosition(qBound<qint64>(0, ms, Length()));
}

qint64 MediaPlayer::Length() const
{
    if (!m_open)
        return 0;
    if (m_source || m_recorded)
        return m_writer.durationMs();
    if (m_isWave)
        return m_waveLength;
    return m_player && m_loaded ? qMax<qint64>(0, m_player->duration()) : 0;
}

qint64 MediaPlayer::Position() const
{
    if (!m_open)
        return 0;
    if (m_source || m_recorded)
        return m_writer.durationMs();
    if (!m_player || !m_loaded)
        return 0;
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return Length();
    return qMin(m_player->position(), Length());
}

MediaMode MediaPlayer::Mode() const
{
    if (!m_open)
        return MediaMode::NotReady;
    if (m_source)
        return MediaMode::Recording;
    if (m_player && m_loaded && m_player->playbackState() == QMediaPlayer::PlayingState)
        return MediaMode::Playing;
    return MediaMode::Stopped;
}

qint64 MediaPlayer::RecordedBytes() const { return m_writer.dataBytes(); }

void MediaPlayer::StartRecording()
{
    Wait = false;
    RequireOpen("StartRecording");
    if (m_source)
        return;
    ResetPlayback();
    const QAudioDevice device = DefaultInputDevice();
    if (device.isNull())
        throw MediaPlayerError(QStringLiteral("Не найдено устройство записи звука"));
    const PcmFormat pcm = AnswerFormat();
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channels);
    format.setSampleFormat(QAudioFormat::Int16);

    // The recording replaces the file's content from its start.
    try {
        m_writer.Create(m_openedFile, pcm);
    } catch (const WavFileError &e) {
        throw MediaPlayerError(e.message());
    }
    m_recordedFile = m_openedFile;
    m_source = std::make_unique<QAudioSource>(device, format);
    m_source->setBufferSize(kCaptureBufferBytes);
    m_capture = m_source->start();
    if (!m_capture || m_source->error() != QAudio::NoError) {
        m_capture = nullptr;
        m_source.reset();
        try {
            m_writer.Finish();
        } catch (...) {
        }
        throw MediaPlayerError(QStringLiteral("Не удалось начать запись с устройства «%1»").arg(device.description()));
    }
    m_recorded = true;
    connect(m_capture, &QIODevice::readyRead, this, &MediaPlayer::DrainCapture);
}

void MediaPlayer::DrainCapture()
{
    if (!m_capture)
        return;
    if (m_readBuffer.size() < 16384)
        m_readBuffer.resize(16384);
    for (;;) {
        const qint64 n = m_capture->read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        m_writer.Append(m_readBuffer.constData(), n);
    }
}

void MediaPlayer::StopCapture()
{
    if (!m_source)
        return;
    QString error;
    try {
        DrainCapture();
    } catch (const OrvikError &e) {
        error = e.message();
    }
    if (m_capture)
        disconnect(m_capture, nullptr, this, nullptr);
    m_source->stop();
    m_capture = nullptr;
    m_source.reset();
    if (!error.isEmpty())
        throw MediaPlayerError(error);
}

void MediaPlayer::Save()
{
    Wait = false;
    RequireOpen("Save");
    if (FileName.isEmpty())
        throw MediaPlayerError(QStringLiteral("Не задано имя файла для сохранения записи"));
    if (m_source)
        StopCapture();
    if (!m_recorded && !m_writer.isOpen()) {
        // Nothing new was recorded: the opened file is written under the new name.
        if (FileName != m_openedFile) {
            QFile::remove(FileName);
            if (!QFile::copy(m_openedFile, FileName))
                throw MediaPlayerError(QStringLiteral("Не удалось сохранить запись в файл «%1»").arg(FileName));
        }
        return;
    }
    try {
        m_writer.Finish();
    } catch (const WavFileError &e) {
        throw MediaPlayerError(e.message());
    }
    m_recorded = false;
    m_waveLength = ReadWavInfo(m_recordedFile).durationMs();
    if (FileName != m_recordedFile) {
        QFile::remove(FileName);
        if (!QFile::copy(m_recordedFile, FileName))
            throw MediaPlayerError(QStringLiteral("Не удалось сохранить запись в файл «%1»").arg(FileName));
    }
}

} // namespace audio
