#pragma once
// Helpers of the audio tests on the rig: known speech, feeding the default microphone,
// listening to what the program plays, and measuring sound.
#include "TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

namespace rig {

// Speech made by espeak-ng into `path` (mono 22050 Hz WAV); returns its length in ms.
qint64 MakeSpeech(const QString &path, const QString &text);
// A sine tone of `seconds` (PCM 16-bit mono 22050 Hz WAV).
void MakeTone(const QString &path, double seconds, int hz = 440);
// Plays a file into the speaker that the default microphone hears (rig_sink_b); blocks.
void FeedMicrophone(const QString &path);
// Starts playing into the default microphone; returns the running paplay.
std::unique_ptr<QProcess> StartFeedingMicrophone(const QString &path);

// Records what the program plays on the default speaker (heard by rig_mic_b) as raw
// 16-bit mono 22050 Hz samples.
class Listener {
public:
    Listener();
    ~Listener();
    QByteArray stop(); // ends the recording and returns all samples
    QByteArray takeSoFar();
private:
    QProcess m_parec;
    QByteArray m_samples;
};

// Root mean square of 16-bit samples, 0..1 (the tests' one helper).
using ::Rms;
// RMS of each window of `windowMs` milliseconds (22050 Hz mono 16-bit).
QList<double> WindowRms(const QByteArray &samples, int windowMs);
// Keeps the Qt event loop running for `ms` milliseconds.
void Pump(int ms);
// Pumps until `done` holds or `timeoutMs` passes; returns `done()`.
bool PumpUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace rig
