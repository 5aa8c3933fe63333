#pragma once
// Records trees made of synthetic answers for the teacher's window and orvik-check.
#include "WavFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QString>
#include <QtMath>

namespace teacher_test {

// An answer of `lengthS` seconds whose first `talkS` seconds after one second of quiet are
// speech-like: bursts of a voiced tone (250 ms on, 100 ms off), over a faint noise floor.
inline QByteArray SyntheticAnswer(double lengthS, double talkS)
{
    const int rate = audio::AnswerFormat().sampleRate;
    const qint64 count = qint64(lengthS * rate);
    QByteArray bytes(count * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<int16_t *>(bytes.data());
    QRandomGenerator noise(7);
    for (qint64 i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        double value = (noise.generateDouble() - 0.5) * 60;
        const double inTalk = t - 1.0;
        if (inTalk >= 0 && inTalk < talkS && std::fmod(inTalk, 0.35) < 0.25) {
            value += 9000 * (std::sin(2 * M_PI * 180 * t) + 0.5 * std::sin(2 * M_PI * 360 * t)
                             + 0.3 * std::sin(2 * M_PI * 720 * t)) / 1.8;
        }
        samples[i] = int16_t(qBound(-32767.0, value, 32767.0));
    }
    return bytes;
}

// Writes root/date/class/student/AnswerK.wav for the answers asked ({length, talk} per answer;
// a length of 0 leaves that answer out).
inline void WriteStudent(const QString &root, const QString &date, const QString &className,
                         const QString &student, const std::array<std::pair<double, double>, 3> &answers)
{
    const QString folder = QStringLiteral("%1/%2/%3/%4").arg(root, date, className, student);
    QDir().mkpath(folder);
    for (int k = 0; k < 3; ++k) {
        if (answers[std::size_t(k)].first <= 0)
            continue;
        audio::WriteWavFile(QStringLiteral("%1/Answer%2.wav").arg(folder).arg(k + 1), audio::AnswerFormat(),
                            SyntheticAnswer(answers[std::size_t(k)].first, answers[std::size_t(k)].second));
    }
}

} // namespace teacher_test
