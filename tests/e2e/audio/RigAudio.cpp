/*
 * Runs command-line audio tools as child processes: espeak-ng and sox write WAV files, paplay
 * plays into a named sink, and parec streams raw samples that a Listener gathers in one growing
 * buffer. The calls that wait for their tool turn a failed exit into an exception. WindowRms
 * measures captured samples, and the two Pump functions let Qt events run while a test waits.
 */
#include "RigAudio.h"

#include "WavFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace rig {

qint64 MakeSpeech(const QString &path, const QString &text)
{
    if (QProcess::execute("espeak-ng", {"-v", "en-us", "-w", path, text}) != 0)
        throw std::runtime_error("espeak-ng failed");
    return audio::ReadWavInfo(path).durationMs();
}

void MakeTone(const QString &path, double seconds, int hz)
{
    if (QProcess::execute("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", path, "synth",
                                  QString::number(seconds), "sine", QString::number(hz), "vol", "0.5"}) != 0)
        throw std::runtime_error("sox failed");
}

void FeedMicrophone(const QString &path)
{
    if (QProcess::execute("paplay", {"-d", "rig_sink_b", path}) != 0)
        throw std::runtime_error("paplay failed");
}

std::unique_ptr<QProcess> StartFeedingMicrophone(const QString &path)
{
    auto p = std::make_unique<QProcess>();
    p->start("paplay", {"-d", "rig_sink_b", path});
    p->waitForStarted();
    return p;
}

Listener::Listener()
{
    m_parec.start("parec", {"-d", "rig_mic_b", "--format=s16le", "--rate=22050", "--channels=1",
                            "--latency-msec=20", "--raw"});
    m_parec.waitForStarted();
    // A started process is not yet a connected one: the pause gives parec time to begin capturing
    // before the test makes a sound.
    QThread::msleep(150);
}

Listener::~Listener()
{
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.kill();
        m_parec.waitForFinished(3000);
    }
}

QByteArray Listener::takeSoFar()
{
    m_samples += m_parec.readAllStandardOutput();
    return m_samples;
}

QByteArray Listener::stop()
{
    m_samples += m_parec.readAllStandardOutput();
    m_parec.terminate();
    m_parec.waitForFinished(3000);
    m_samples += m_parec.readAllStandardOutput();
    return m_samples;
}

QList<double> WindowRms(const QByteArray &samples, int windowMs)
{
    QList<double> out;
    // Samples are counted first and doubled last, so a window never splits a 16-bit sample: 500 ms
    // gives 11025 samples, 22050 bytes. A shorter rest at the end is dropped.
    const qsizetype window = qsizetype(22050) * windowMs / 1000 * 2;
    for (qsizetype at = 0; at + window <= samples.size(); at += window)
        out.append(Rms(samples.mid(at, window)));
    return out;
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asked once more after the loop, so `done` has to bear being called again after it held.
    return done();
}

} // namespace rig
