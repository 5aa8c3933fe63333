/*
 * Runs playback and recording over one opened file, with m_open as the gate for the commands. A
 * WAV file is measured at Open and loaded into the media back end at the first Play or non-zero
 * seek; other files are loaded at Open. While m_source is set, audio flows from the capture device
 * through DrainCapture into m_writer. After that, m_recorded marks a recording that Save, Play or
 * Close still has to finish. In both of these states Length and Position come from the writer, not
 * from the player.
 */
#include "MediaPlayer.h"

#include "AudioBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace audio {

namespace {

// Capture buffer of about 50 ms: the first samples reach the file quickly, and blocks stay small.
constexpr int kCaptureBufferBytes = 2205;

// Goes by the name alone, in any letter case: "a.WAV" counts as a WAV file whatever it contains.
bool IsWavePath(const QString &path)
{
    return path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive);
}

} // namespace

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent) {}

MediaPlayer::~MediaPlayer()
{
    // Close can throw a write error, and an exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
}

backend::Backend &MediaPlayer::RequireBackend() const
{
    backend::Backend *b = backend::Get();
    if (!b)
        throw MediaPlayerError(backend::LoadError());
    return *b;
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
    // If finishing an earlier recording fails, the exception leaves here: the player is then
    // closed and the new file is not opened.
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
    // Set before loading, because EnsureLoaded compares m_open and m_openedFile after the load to
    // notice a Close or another Open in between.
    m_open = true;
    try {
        EnsureLoaded();
    } catch (...) {
        Close();
        throw;
    }
}

void MediaPlayer::EnsurePlayer()
{
    if (m_player)
        return;
    // Created once and kept for later files; Close and StartRecording just unload its source.
    m_player = RequireBackend().NewPlayback();
    // Queued, so that a handler may close or reopen this player; dropped when a command came
    // in between (stopped, closed, or no longer at the end). The media back end may report the
    // end while paused, once it has decoded the whole file: only a playing player ends.
    m_player->SetEndHandler([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_playing || !m_open || !m_loaded || !m_player || !m_player->AtEnd())
                    return;
                // Cleared before the signal, since a handler may call Play, which sets it again.
                m_playing = false;
                emit EndOfMedia();
            },
            Qt::QueuedConnection);
    });
}

void MediaPlayer::EnsureLoaded()
{
    if (m_loaded)
        return;
    EnsurePlayer();
    // A local copy, as m_openedFile can change while Load runs and is compared with it afterwards.
    const QString file = m_openedFile;
    QString why;
    const backend::LoadResult result = m_player->Load(file, &why);
    if (result == backend::LoadResult::TimedOut)
        throw MediaPlayerError(QStringLiteral("Не удалось открыть файл «%1»: время ожидания истекло").arg(file));
    if (!m_open || m_openedFile != file) // closed or reopened while it loaded
        throw MediaPlayerError(QStringLiteral("Не удалось открыть файл «%1»: проигрыватель закрыт").arg(file));
    if (result == backend::LoadResult::Invalid)
        throw MediaPlayerError(QStringLiteral("Не удалось открыть файл «%1»%2")
                                   .arg(file, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    m_loaded = true;
}

void MediaPlayer::ResetPlayback()
{
    m_playing = false;
    if (m_player && m_loaded)
        m_player->Unload();
    m_loaded = false;
}

void MediaPlayer::Close()
{
    Wait = false;
    if (!m_open)
        return;
    // Cleared first, so that a nested Close returns at once and a load in progress sees that the
    // player was closed.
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
    // An error from finishing the file is raised only here, after the state has been reset, so the
    // player can be opened again.
    if (!writeError.isEmpty())
        throw MediaPlayerError(writeError);
}

void MediaPlayer::Play()
{
    // Taken and cleared before any check can throw, so a failed Play does not leave the next one
    // waiting.
    const bool wait = Wait;
    Wait = false;
    RequireOpen("Play");
    if (m_source)
        throw MediaPlayerError(QStringLiteral("Проигрыватель записывает: воспроизведение невозможно"));
    if (m_recorded) {
        // A recording just made: play what is in its file.
        m_writer.Finish();
        m_recorded = false;
        // The length measured at Open belongs to the content that the recording replaced.
        m_waveLength = ReadWavInfo(m_openedFile).durationMs();
    }
    EnsurePlayer();
    // Qt's FFmpeg back end crashes when it renders without any playback device.
    if (!m_player->PickOutputDevice())
        throw MediaPlayerError(QStringLiteral("Не найдено устройство воспроизведения звука"));
    EnsureLoaded();
    QString why;
    // Set before the call, because a waiting Play may return after the media has ended, and the
    // end handler ignores an end that finds this false.
    m_playing = true;
    if (!m_player->Play(wait, &why)) {
        m_playing = false;
        throw MediaPlayerError(QStringLiteral("Не удалось воспроизвести файл «%1»: %2").arg(m_openedFile, why));
    }
}

void MediaPlayer::Stop()
{
    Wait = false;
    RequireOpen("Stop");
    if (m_source) {
        // The writer is not finished here; m_recorded stays true, and Save, Play or Close
        // completes the file.
        StopCapture();
        return;
    }
    m_playing = false;
    if (m_player && m_loaded)
        m_player->Pause();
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
        // A WAV file that is not loaded already stands at 0, so Rewind need not load the media
        // back end.
        if (ms == 0)
            return;
        EnsureLoaded();
    }
    // With a length of 3000 ms, a request for 4000 goes to 3000 and one for -5 goes to 0.
    if (m_player && m_loaded)
        m_player->SetPosition(qBound<qint64>(0, ms, Length()));
}

qint64 MediaPlayer::Length() const
{
    if (!m_open)
        return 0;
    if (m_source || m_recorded)
        return m_writer.durationMs();
    if (m_isWave)
        return m_waveLength;
    return m_player && m_loaded ? m_player->Duration() : 0;
}

qint64 MediaPlayer::Position() const
{
    if (!m_open)
        return 0;
    if (m_source || m_recorded)
        return m_writer.durationMs();
    if (!m_player || !m_loaded)
        return 0;
    if (m_player->AtEnd())
        return Length();
    // The player's clock may run past the length measured from the WAV file: 3012 against 3000
    // gives 3000.
    return qMin(m_player->Position(), Length());
}

MediaMode MediaPlayer::Mode() const
{
    if (!m_open)
        return MediaMode::NotReady;
    if (m_source)
        return MediaMode::Recording;
    if (m_player && m_loaded && m_player->IsPlaying())
        return MediaMode::Playing;
    // Playback paused by Stop is reported as Stopped, as is a player at rest.
    return MediaMode::Stopped;
}

qint64 MediaPlayer::RecordedBytes() const { return m_writer.dataBytes(); }

void MediaPlayer::StartRecording()
{
    Wait = false;
    RequireOpen("StartRecording");
    if (m_source)
        return;
    backend::Backend &sound = RequireBackend();
    // Unloads the file from the player before the writer replaces its content. RequireBackend
    // comes earlier, so a back end that fails to load leaves playback as it was.
    ResetPlayback();
    const PcmFormat pcm = AnswerFormat();
    backend::CaptureFormat format;
    format.sampleRate = pcm.sampleRate;
    format.channels = pcm.channels;
    format.sample = backend::SampleFormat::Int16;
    // At 22050 Hz, 16-bit mono gives 44100 bytes a second, so 2205 bytes last 50 ms.
    format.bufferBytes = kCaptureBufferBytes;
    std::unique_ptr<backend::CaptureStream> stream = sound.NewCapture(format);
    // Checked before the writer creates the file, so a missing microphone does not cost the user
    // the existing content.
    if (!stream)
        throw MediaPlayerError(QStringLiteral("Не найдено устройство записи звука"));

    // The recording replaces the file's content from its start.
    try {
        m_writer.Create(m_openedFile, pcm);
    } catch (const WavFileError &e) {
        throw MediaPlayerError(e.message());
    }
    // Save copies from this file, whatever FileName has become by then.
    m_recordedFile = m_openedFile;
    m_source = std::move(stream);
    m_capture = m_source->Start();
    if (!m_capture) {
        const QString device = m_source->DeviceDescription();
        m_source.reset();
        try {
            // The file has already been replaced, so it is finished even without samples; the
            // failure to start is the error worth reporting.
            m_writer.Finish();
        } catch (...) {
        }
        throw MediaPlayerError(QStringLiteral("Не удалось начать запись с устройства «%1»").arg(device));
    }
    m_recorded = true;
    connect(m_capture, &QIODevice::readyRead, this, &MediaPlayer::DrainCapture);
}

void MediaPlayer::DrainCapture()
{
    if (!m_capture)
        return;
    // Grown once and reused for later reads; 16384 bytes hold about 370 ms of an answer.
    if (m_readBuffer.size() < 16384)
        m_readBuffer.resize(16384);
    for (;;) {
        const qint64 n = m_capture->read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        try {
            m_writer.Append(m_readBuffer.constData(), n);
        } catch (const WavFileError &error) {
            FailRecording(error);
            // FailRecording has cleared m_capture, so the loop must not read again.
            return;
        }
    }
}

void MediaPlayer::FailRecording(const WavFileError &error)
{
    // The capture stops; the sizes in the header are made to cover what reached the file.
    if (m_capture)
        disconnect(m_capture, nullptr, this, nullptr);
    if (m_source)
        m_source->Stop();
    // m_recorded is left set, so Length still counts what was written and Save can still copy it.
    m_capture = nullptr;
    m_source.reset();
    try {
        m_writer.Finish();
    } catch (const OrvikError &) {
        // The header's sizes were written at least every quarter second: the file stays readable.
    }
    // Queued, so that handlers run after the capture code has returned. The message and the
    // disk-full flag are copied, as the exception object is gone by then.
    QMetaObject::invokeMethod(
        this, [this, message = error.message(), full = error.diskFull()] { emit RecordingFailed(message, full); },
        Qt::QueuedConnection);
}

void MediaPlayer::StopCapture()
{
    if (!m_source)
        return;
    QString error;
    try {
        // Reads what the device still holds before the stream is stopped, so the end of the answer
        // is not cut off.
        DrainCapture();
    } catch (const OrvikError &e) {
        error = e.message();
    }
    if (m_capture)
        disconnect(m_capture, nullptr, this, nullptr);
    m_source->Stop();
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
            // QFile::copy does not overwrite an existing file, so the target has to be removed
            // first.
            QFile::remove(FileName);
            if (!QFile::copy(m_openedFile, FileName))
                throw MediaPlayerError(QStringLiteral("Не удалось сохранить запись в файл «%1»").arg(FileName));
        }
        return;
    }
    try {
        // Finished before the copy, so that the copy gets the final header and all samples.
        m_writer.Finish();
    } catch (const WavFileError &e) {
        throw MediaPlayerError(e.message());
    }
    m_recorded = false;
    m_waveLength = ReadWavInfo(m_recordedFile).durationMs();
    // Under the same name the recording is already in place. Otherwise the target gets a copy, and
    // the player stays on the file it opened.
    if (FileName != m_recordedFile) {
        QFile::remove(FileName);
        if (!QFile::copy(m_recordedFile, FileName))
            throw MediaPlayerError(QStringLiteral("Не удалось сохранить запись в файл «%1»").arg(FileName));
    }
}

} // namespace audio
