/*
 * Gathers microphone bytes into one fixed block and passes full blocks to the handler. Bytes come
 * in through ReadAvailable, which the stream's readyRead signal calls, or through Feed, and both
 * advance the same m_filled. After a lost device or a failed Restart, a timer keeps calling Open
 * until it succeeds or Stop has begun. Once m_stopping is set, late failure reports and Restart do
 * nothing.
 */
#include "LevelMeter.h"

#include "AudioBackend.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace audio {

LevelMeter::LevelMeter(BlockHandler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_reopen.setInterval(kReopenIntervalMs);
    connect(&m_reopen, &QTimer::timeout, this, [this] {
        if (m_stopping || Open())
            m_reopen.stop();
    });
}

LevelMeter::~LevelMeter() { Close(); }

bool LevelMeter::Start()
{
    m_stopping = false;
    m_filled = 0;
    return Open();
}

bool LevelMeter::Restart()
{
    if (m_stopping)
        return false;
    Close();
    // A partly filled block is dropped, so one block does not mix sound from two devices.
    m_filled = 0;
    if (Open())
        return true;
    m_reopen.start();
    return false;
}

bool LevelMeter::IsRunning() const
{
    return m_source && m_source->IsRunning();
}

void LevelMeter::Stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_reopen.stop();
    // The last bytes must be read before Close, which stops the stream and clears m_io.
    if (m_source)
        ReadAvailable();
    Close();
    // The block in hand is read once more and not refilled.
    Deliver(m_filled);
    m_filled = 0;
}

void LevelMeter::Feed(const char *data, std::size_t size)
{
    while (size > 0) {
        // With 1000 bytes in the block and 100 arriving, 24 complete it and the other 76 start the
        // next one.
        const std::size_t take = std::min(size, static_cast<std::size_t>(kBlockBytes) - m_filled);
        std::memcpy(m_block.data() + m_filled, data, take);
        m_filled += take;
        data += take;
        size -= take;
        if (m_filled == static_cast<std::size_t>(kBlockBytes)) {
            Deliver(m_filled);
            m_filled = 0;
        }
    }
}

void LevelMeter::Deliver(std::size_t size)
{
    // Size 0 goes out as a null pointer, also when Stop falls exactly on a block boundary.
    if (m_handler)
        m_handler(size > 0 ? m_block.data() : nullptr, size);
}

void LevelMeter::ReadAvailable()
{
    if (!m_io)
        return;
    for (;;) {
        const qint64 got = m_io->read(reinterpret_cast<char *>(m_block.data()) + m_filled,
                                      static_cast<qint64>(kBlockBytes - m_filled));
        if (got <= 0)
            break;
        m_filled += static_cast<std::size_t>(got);
        if (m_filled == static_cast<std::size_t>(kBlockBytes)) {
            Deliver(m_filled);
            m_filled = 0;
        }
    }
}

void LevelMeter::OnStreamFailed()
{
    if (m_stopping || !m_source)
        return;
    // The microphone went away: show silence and try again until a device is there.
    QTimer::singleShot(0, this, [this] {
        // This runs later from the event loop, because Close destroys the stream that is reporting
        // the failure. Stop may have been called in between.
        if (m_stopping)
            return;
        Close();
        m_filled = 0;
        Deliver(0);
        m_reopen.start();
    });
}

bool LevelMeter::Open()
{
    Close();
    backend::Backend *sound = backend::Get();
    if (!sound)
        return false; // no sound module: as with no microphone
    backend::CaptureFormat format;
    format.sampleRate = kSampleRate;
    format.channels = 1;
    format.sample = backend::SampleFormat::UInt8;
    format.bufferBytes = kBlockBytes;
    m_source = sound->NewCapture(format);
    if (!m_source)
        return false;
    m_source->SetFailureHandler([this] { OnStreamFailed(); });
    m_io = m_source->Start();
    if (!m_io || m_source->HasError() || !m_source->IsRunning()) {
        Close();
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &LevelMeter::ReadAvailable);
    return true;
}

void LevelMeter::Close()
{
    if (m_source) {
        // Disconnected first, so that stopping the stream cannot call back into ReadAvailable.
        if (m_io)
            m_io->disconnect(this);
        m_source->Stop();
        m_source.reset();
    }
    m_io = nullptr;
}

} // namespace audio
