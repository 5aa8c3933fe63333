/*
 * Turns clock texts, count-down digits and step numbers into the next text, cue, file name or
 * header of a timed run. It keeps no running state: callers hold the current clock text or tick
 * count and pass it back in. One constant table describes the timed phases and another the three
 * run lengths; ScaledPhase combines them, and the header functions apply the same rounding, so the
 * announced times follow the ticks.
 */
#include "ExamClock.h"

#include <QtGlobal>

namespace {
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
} // namespace

QString StepDownClock(const QString &clock)
{
    if (clock.size() != 5 || clock[2] != QLatin1Char(':') || !isDigit(clock[0]) || !isDigit(clock[1])
        || !isDigit(clock[3]) || !isDigit(clock[4]))
        return clock;
    const QString minutes = clock.left(3); // "mm:"
    int seconds = clock.mid(3, 2).toInt();
    QString result = clock;
    if (seconds > 0) {
        --seconds;
        result = minutes + twoDigits(seconds);
    }
    // Tested after the decrement, not instead of it: 01:01 becomes 01:00 and then 00:59 in the
    // same call, so 01:00 is not shown. Other minutes stop at 00 seconds; 02:00 stays 02:00.
    if (seconds == 0 && minutes == QLatin1String("01:"))
        result = QStringLiteral("00:59");
    return result;
}

int CountDownValue(const QString &digits)
{
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The zero is simply put in front, so the result has two digits only for values from 1 to 10: 5
// gives 04, while 11 would give 010.
QString CountDownNext(int value) { return QLatin1Char('0') + QString::number(value - 1); }

QString CountDownCue(int numTask)
{
    switch (numTask) {
    case step::Task1Preparation: return cue::ReadyToStart;
    case step::Task1Answer:
    case step::Task3Answer: return cue::StartSpeaking;
    default: return {};
    }
}

namespace {
// Tasks 1 and 3 first, then the two clocks of task 2.
const TimedPhase kPhases[] = {
    {step::Task1Preparation, page::Task1Prep, QStringLiteral("01:30"), 90, cue::Task1, QString()},
    {step::Task1Answer, page::Task1Rec, QStringLiteral("01:59"), 120, QString(), QStringLiteral("Answer1.wav")},
    {step::Task3Preparation, page::Task3Prep, QStringLiteral("01:30"), 90, cue::Task3, QString()},
    {step::Task3Answer, page::Task3Rec, QStringLiteral("01:59"), 120, QString(), QStringLiteral("Answer3.wav")},
    {step::Task2Preparation, page::Task2Prep, QStringLiteral("00:20"), Task2PrepTicks, cue::Task2, QString()},
    {step::Task2Question1, page::Task2Rec, QStringLiteral("00:40"), Task2WindowTicks, cue::RecOn,
     QStringLiteral("Answer2.wav")},
};
// FindTimedPhase searches just the first four rows; the two after them are reached by index
// through Task2Preparation and Task2Window. Moving or adding a row means adjusting this number.
constexpr int kFixedPhases = 4;
} // namespace

const TimedPhase *FindTimedPhase(int numTask)
{
    for (int i = 0; i < kFixedPhases; ++i) {
        if (kPhases[i].numTask == numTask)
            return &kPhases[i];
    }
    return nullptr;
}

const TimedPhase &Task2Preparation() { return kPhases[kFixedPhases]; }

const TimedPhase &Task2Window() { return kPhases[kFixedPhases + 1]; }

QString Task2SoundFile(int numTask)
{
    if (numTask < step::Task2Introduction || numTask > step::Task2Closing)
        return {};
    return QString::number(numTask - 3) + QStringLiteral(".mp3");
}

QString Task2QuestionTitle(int question)
{
    return QStringLiteral("Task 2 Question ") + QString::number(question);
}

int ExamTickMs()
{
    bool ok = false;
    const int value = qEnvironmentVariable("ORVIK_TICK_MS").trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 1000 ? value : 1000;
}

namespace {
int ClockSeconds(const QString &clock)
{
    return clock.left(2).toInt() * 60 + clock.mid(3, 2).toInt();
}
bool IsClock(const QString &clock)
{
    return clock.size() == 5 && clock[2] == QLatin1Char(':') && isDigit(clock[0]) && isDigit(clock[1])
        && isDigit(clock[3]) && isDigit(clock[4]);
}
} // namespace

const std::array<ExamTimeOption, 3> &ExamTimeOptions()
{
    // Normal has to stay first, because ExamTimeOptionOf falls back to the front entry.
    static const std::array<ExamTimeOption, 3> options{{
        {ExamTime::Normal, 100, QStringLiteral("обычное"), QString()},
        {ExamTime::OneAndHalf, 150, QStringLiteral("увеличенное ×1,5"), QStringLiteral("Время ×1,5")},
        {ExamTime::Double, 200, QStringLiteral("увеличенное ×2"), QStringLiteral("Время ×2")},
    }};
    return options;
}

const ExamTimeOption &ExamTimeOptionOf(ExamTime time)
{
    for (const ExamTimeOption &option : ExamTimeOptions()) {
        if (option.time == time)
            return option;
    }
    return ExamTimeOptions().front();
}

ExamTime ExamTimeFromPercent(int percent)
{
    for (const ExamTimeOption &option : ExamTimeOptions()) {
        if (option.percent == percent)
            return option.time;
    }
    return ExamTime::Normal;
}

int ScaledSeconds(int seconds, ExamTime time)
{
    // Adding 50 before the whole-number division rounds halves up for seconds of 0 or more: 5 at
    // 150 percent is (750 + 50) / 100 = 8.
    return (seconds * ExamTimeOptionOf(time).percent + 50) / 100;
}

TimedPhase ScaledPhase(const TimedPhase &phase, ExamTime time)
{
    TimedPhase scaled = phase;
    if (time == ExamTime::Normal)
        return scaled;
    scaled.ticks = ScaledSeconds(phase.ticks, time);
    // Adds the extra ticks to the start clock instead of scaling the clock, which keeps its
    // distance from the tick count. At 150 percent the 01:59 answer of 120 ticks gets 180 ticks
    // and starts at 119 + 180 - 120 = 179 seconds, 02:59.
    scaled.clockStart = ClockText(ClockSeconds(phase.clockStart) + scaled.ticks - phase.ticks);
    return scaled;
}

QString ClockText(int seconds)
{
    seconds = qMax(0, seconds);
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString StepDownLongClock(const QString &clock)
{
    // At 00:00 the subtraction gives -1, which ClockText lifts back to 0.
    return IsClock(clock) ? ClockText(ClockSeconds(clock) - 1) : clock;
}

QString TimeLeftCue(int ticks, int left)
{
    // Compares for equality, so each cue falls on a single tick. A task 2 window of 40 ticks, or
    // 60 at 150 percent, gets no 30 second cue; at 200 percent its 80 ticks do.
    if (left == 30 && ticks > 60)
        return cue::Time30;
    if (left == 10 && ticks > 10)
        return cue::Time10;
    return {};
}

QString ClockAccessibleName(int page, const QString &clock)
{
    switch (page) {
    case page::CountDown: return QStringLiteral("Be ready in %1 seconds").arg(CountDownValue(clock));
    case page::Task1Prep:
    case page::Task2Prep:
    case page::Task3Prep: return QStringLiteral("Preparation: %1 left").arg(clock);
    case page::Task1Rec:
    case page::Task2Rec:
    case page::Task3Rec: return QStringLiteral("Answer: %1 left").arg(clock);
    default: return {};
    }
}

std::pair<QString, QString> HeaderTimes13(ExamTime time)
{
    if (time == ExamTime::Normal)
        return {header::Prep13, header::Answer13};
    return {QStringLiteral("Preparation ") + ClockText(ScaledSeconds(90, time)),
            QStringLiteral("Answer ") + ClockText(ScaledSeconds(120, time))};
}

std::pair<QString, QString> HeaderTimes2(ExamTime time)
{
    if (time == ExamTime::Normal)
        return {header::Prep2, header::Answer2};
    // The standard task 2 times with the longer preparation and six longer answer windows.
    const int prep = 54 + ScaledSeconds(Task2PrepTicks, time) - Task2PrepTicks;
    // At 150 percent each window grows from 40 to 60, so the six add 120 seconds to 05:42 and the
    // text reads 07:42; the preparation becomes 54 + 30 - 20 = 64, or 01:04.
    const int answer = 5 * 60 + 42 + 6 * (ScaledSeconds(Task2WindowTicks, time) - Task2WindowTicks);
    return {QStringLiteral("Preparation ") + ClockText(prep), QStringLiteral("Answer ") + ClockText(answer)};
}
