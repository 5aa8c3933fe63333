#pragma once
// The media player of the windows: plays MP3 and WAV files (QMediaPlayer on the FFmpeg back
// end) and records answers from the default capture device into a WAV file that is streamed to
// disk as the audio arrives (QAudioSource and WavWriter). Commands mirror a classic media
// control panel: file name, Open, Play, Stop, Rewind, position, length, mode, StartRecording,
// Save, Close. Every failure raises MediaPlayerError. The media library is reached through the
// sound back end module, loaded by the first command that needs it (not by the constructor).
#include "Errors.h"
#include "WavFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QIODevice;

namespace audio {

namespace backend {
class CaptureStream;
class Backend;
class Playback;
} // namespace backend

class MediaPlayerError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

enum class MediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    // The file the next Open (and Save) uses.
    QString FileName;
    // When set before Play, Play returns only when the playback has ended or was stopped.
    // Cleared by every command, as the next command waits only when asked again.
    bool Wait = false;

    // Opens FileName on the current default playback device. A WAV file must be PCM; other
    // files are loaded by the media back end, so that Length is known when Open returns.
    void Open();
    // Stops what runs and releases the file. Closing a player that is not open does nothing.
    void Close();
    // Plays from the current position.
    void Play();
    // Stops playback (the position stays) or recording (the recording stays in the file).
    void Stop();
    // Position to the start.
    void Rewind();
    // Records from the current default capture device into FileName, from its start, until
    // Stop; returns at once. Answers are PCM, 16-bit, mono, 22050 Hz.
    void StartRecording();
    // Writes the recording into FileName and flushes it to disk.
    void Save();

    // Milliseconds. At the end of the media the position equals the length.
    qint64 Position() const;
    void SetPosition(qint64 ms);
    qint64 Length() const;
    MediaMode Mode() const;
    bool isOpen() const { return m_open; }
    // The file that Open took (FileName may have been changed since).
    QString OpenedFile() const { return m_openedFile; }
    // Sample bytes that reached the file in the current recording.
    qint64 RecordedBytes() const;

signals:
    // The playback reached the end of the media (not sent on Stop, Close or a seek); the
    // position then equals the length until the next command.
    void EndOfMedia();
    // The recording could not be written on (a full disk): it has stopped, and what reached the
    // file stays there as a valid WAV file. Sent once, after the capture's handler has returned;
    // Save and Close then keep the file and raise nothing for it.
    void RecordingFailed(const QString &message, bool diskFull);

private:
    void FailRecording(const WavFileError &error);
    void EnsurePlayer();
    void RequireOpen(const char *command) const;
    void EnsureLoaded();
    void DrainCapture();
    void StopCapture();
    void ResetPlayback();
    backend::Backend &RequireBackend() const;

    bool m_open = false;
    bool m_isWave = false;
    bool m_loaded = false;   // the file is the media back end's source
    bool m_playing = false;  // played and not since stopped: its end is signalled
    qint64 m_waveLength = 0; // length of an opened WAV file
    QString m_openedFile;

    std::unique_ptr<backend::Playback> m_player;

    std::unique_ptr<backend::CaptureStream> m_source;
    QIODevice *m_capture = nullptr;
    WavWriter m_writer;
    QString m_recordedFile;
    bool m_recorded = false; // a recording exists that Save writes
    QByteArray m_readBuffer;
};

} // namespace audio
