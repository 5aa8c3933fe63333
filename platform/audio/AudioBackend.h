#pragma once
// The sound back end: everything that needs the media library and the sound server lives in a
// module of its own (liborvik_audio_backend.so beside the program, orvik_audio_backend.dll on
// Windows), loaded on the first real use of sound so that the program starts without it. The
// module hands out one Backend through the C function kEntryPoint.
//
// Only Qt Core and standard types cross this boundary, and nothing is thrown across it: every
// failure comes back as a value and the caller raises its own error.
//
// Threads: Get(), IfLoaded(), LoadError() and ModulePath() may be called from any thread (the
// module is loaded once). Everything else is called on the application's main thread, the one
// that runs its event loop: the players, captures and cues are Qt Multimedia objects of that
// thread and report through its events. The Devices calls block their caller for at most one
// server time-out (kServerTimeoutMs) on a short connection with its own sound-server loop; they
// run no Qt event loop.
//
// Nested event loops (the caller's handlers and timers run meanwhile; the caller must expect
// its own objects to change): Playback::Load (until loaded or its time-out, without user input),
// Playback::Play with `wait` (until the playback ends or is stopped, user input delivered, so
// that a stop button works) and PlayCue with `wait` (the cue's length plus 3 s at most, without
// user input). Every other call returns without running events.
#include "AudioDevices.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace audio::backend {

// Name of the function the module exports: Backend *orvik_audio_backend(void).
inline constexpr const char kEntryPoint[] = "orvik_audio_backend";

enum class SampleFormat { UInt8, Int16 };

struct CaptureFormat {
    int sampleRate = 0;
    int channels = 1;
    SampleFormat sample = SampleFormat::Int16;
    int bufferBytes = 0;
};

// A capture stream on the capture device that was the default when it was made.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Starts capture. The samples are read from the device returned, which the stream owns;
    // null when the stream did not start.
    virtual QIODevice *Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual bool HasError() const = 0;
    virtual QString DeviceDescription() const = 0;
    // Called when the stream stops on an error (the device went away). Not called after Stop.
    virtual void SetFailureHandler(std::function<void()> handler) = 0;
};

enum class LoadResult { Loaded, TimedOut, Invalid };

// Playback of one media file at a time.
class Playback {
public:
    virtual ~Playback() = default;
    // Opens `file` on the current default playback device and waits until it is loaded (a
    // nested event loop without user input).
    // Invalid: the file cannot be played; `why` tells the back end's reason (may be empty).
    virtual LoadResult Load(const QString &file, QString *why) = 0;
    // Stops and releases the file.
    virtual void Unload() = 0;
    // Looks up the current default playback device for the next Play; false when there is none.
    virtual bool PickOutputDevice() = 0;
    // Plays from the position on the device picked last (from the start when at the end). With
    // `wait`, returns when the playback has ended or was stopped (a nested event loop that
    // delivers user input). False with `why` on a failure.
    virtual bool Play(bool wait, QString *why) = 0;
    virtual void Pause() = 0;
    virtual void SetPosition(qint64 ms) = 0;
    virtual qint64 Position() const = 0;
    virtual qint64 Duration() const = 0;
    virtual bool AtEnd() const = 0;
    virtual bool IsPlaying() const = 0;
    // Called (on the main thread, from its event loop) each time the playback reaches the end
    // of the media; not after Pause, Unload or a seek.
    virtual void SetEndHandler(std::function<void()> handler) = 0;
};

// The devices of the sound server, one declaration for what AudioDevices.h offers (which adds
// the sources/sinks shorthands and answers as with no server when the module is missing).
class Devices {
public:
    virtual std::vector<DeviceInfo> ListDevices(Direction direction) = 0;
    virtual QString DefaultDeviceName(Direction direction) = 0;
    virtual bool ServerAvailable() = 0;
    virtual int SetDefaultDevice(Direction direction, const QString &name) = 0;
    virtual std::optional<double> DeviceVolume(Direction direction, const QString &name) = 0;
    virtual std::optional<double> DefaultDeviceVolume(Direction direction) = 0;
    virtual bool SetDeviceVolume(Direction direction, const QString &name, double volume) = 0;
    virtual bool SetDefaultDeviceVolume(Direction direction, double volume) = 0;

protected:
    ~Devices() = default; // the module's one instance lives as long as the process
};

class Backend {
public:
    virtual Devices &DeviceControl() = 0;

    // A capture stream on the current default capture device; null when there is none.
    virtual std::unique_ptr<CaptureStream> NewCapture(const CaptureFormat &format) = 0;
    virtual std::unique_ptr<Playback> NewPlayback() = 0;
    // Plays a cue file of the given length on the current default playback device; with `wait`
    // returns when it has ended (a nested event loop without user input).
    virtual void PlayCue(const QString &path, qint64 lengthMs, bool wait) = 0;
    virtual void StopCue() = 0;

protected:
    ~Backend() = default; // the module's one instance lives as long as the process
};

// The loaded back end, loading the module on the first call; null when it cannot be loaded.
Backend *Get();
// The same without loading: null until something has loaded the module.
Backend *IfLoaded();
// Why the module could not be loaded (a sentence naming its file); empty when it is loaded.
QString LoadError();
// Where the module is looked for: $ORVIK_AUDIO_BACKEND when set, else beside the binary that
// holds this code.
QString ModulePath();

} // namespace audio::backend
