#pragma once
// Listens to the default microphone as 8000 Hz, 8-bit unsigned, mono and hands every full block
// of 1024 bytes (128 ms of sound) to a handler, on the thread that owns the meter. One block
// buffer is allocated with the meter; nothing is allocated per block. The microphone is reached
// through the sound back end module, loaded by the first Start (not by the constructor).
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

namespace audio {

namespace backend {
class CaptureStream;
}

class LevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockBytes = 1024;
    static constexpr int kSampleRate = 8000;
    // Milliseconds between attempts to reopen the microphone after it went away.
    static constexpr int kReopenIntervalMs = 1000;

    // Receives each block. A call with no data (size 0) means that no sound arrives any more.
    using BlockHandler = std::function<void(const std::uint8_t *data, std::size_t size)>;

    explicit LevelMeter(BlockHandler handler, QObject *parent = nullptr);
    ~LevelMeter() override;

    // Opens the current default capture device. False when there is none or it does not start.
    bool Start();
    // Ends capture for good: the partly filled block is handed over once more, then nothing.
    void Stop();
    // Follows a new default microphone: closes the stream and opens the current default.
    bool Restart();
    bool IsRunning() const;
    // True once Stop() has begun.
    bool IsStopping() const { return m_stopping; }

    // Adds captured bytes; every full block goes to the handler. Public for tests and
    // benchmarks, which feed the meter without a device.
    void Feed(const char *data, std::size_t size);

private:
    void ReadAvailable();
    void OnStreamFailed();
    bool Open();
    void Close();
    void Deliver(std::size_t size);

    BlockHandler m_handler;
    std::unique_ptr<backend::CaptureStream> m_source;
    QPointer<QIODevice> m_io; // owned by the source, which may drop it on a stream error
    std::array<std::uint8_t, kBlockBytes> m_block{};
    std::size_t m_filled = 0;
    QTimer m_reopen;
    bool m_stopping = false;
};

} // namespace audio
