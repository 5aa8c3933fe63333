// The run's plain rules: clock texts, count-down digits, the step table, task 2 files, tick length.
#include "ExamClock.h"
#include "TestSupportCore.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <map>

namespace {
// The clock texts after each number of steps from `start`.
std::map<int, QString> ClockAfter(const QString &start, int steps)
{
    std::map<int, QString> texts{{0, start}};
    QString clock = start;
    for (int i = 1; i <= steps; ++i) {
        clock = StepDownClock(clock);
        texts[i] = clock;
    }
    return texts;
}
} // namespace

TEST(ExamClock, PreparationClockTimeline)
{
    const auto texts = ClockAfter(QStringLiteral("01:30"), 95);
    const std::map<int, QString> expected{{0, "01:30"}, {1, "01:29"}, {29, "01:01"}, {30, "00:59"},
                                          {31, "00:58"}, {80, "00:09"}, {89, "00:00"}, {90, "00:00"},
                                          {95, "00:00"}};
    for (const auto &[ticks, text] : expected)
        EXPECT_EQ(texts.at(ticks), text) << "after " << ticks << " ticks";
    for (const auto &[ticks, text] : texts)
        EXPECT_NE(text, QStringLiteral("01:00")) << "01:00 is never shown (tick " << ticks << ")";
}

TEST(ExamClock, AnswerClockTimeline)
{
    const auto texts = ClockAfter(QStringLiteral("01:59"), 120);
    const std::map<int, QString> expected{{0, "01:59"}, {58, "01:01"}, {59, "00:59"},
                                          {117, "00:01"}, {118, "00:00"}, {120, "00:00"}};
    for (const auto &[ticks, text] : expected)
        EXPECT_EQ(texts.at(ticks), text) << "after " << ticks << " ticks";
}

TEST(ExamClock, SingleSteps)
{
    const std::map<QString, QString> cases{
        {"01:00", "00:59"}, // seconds already 0 under minute 01
        {"01:01", "00:59"}, {"00:40", "00:39"}, {"00:10", "00:09"}, {"00:01", "00:00"},
        {"00:00", "00:00"}, {"02:00", "02:00"}, // other minutes are never decremented
        {"02:10", "02:09"}, {"00:20", "00:19"},
        {"", ""}, {"1:30", "1:30"}, {"ab:cd", "ab:cd"}, {"01:3x", "01:3x"}, // not a clock: unchanged
    };
    for (const auto &[before, after] : cases)
        EXPECT_EQ(StepDownClock(before), after) << before.toStdString();
}

TEST(ExamClock, CountDownDigits)
{
    QString digits = CountDownStart;
    QStringList shown{digits};
    while (CountDownValue(digits) > 0) {
        digits = CountDownNext(CountDownValue(digits));
        shown << digits;
    }
    EXPECT_EQ(shown, (QStringList{"05", "04", "03", "02", "01", "00"}));
    EXPECT_EQ(CountDownValue(QStringLiteral("xx")), 0);
}

TEST(ExamClock, StepTable)
{
    struct Row { int numTask; QString cue; int page; QString clock; int ticks; QString startCue; QString answer; };
    const Row rows[] = {
        {1, cue::ReadyToStart, 10, "01:30", 90, cue::Task1, ""},
        {2, cue::StartSpeaking, 11, "01:59", 120, "", "Answer1.wav"},
        {12, "", 14, "01:30", 90, cue::Task3, ""},
        {13, cue::StartSpeaking, 16, "01:59", 120, "", "Answer3.wav"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.numTask);
        EXPECT_EQ(CountDownCue(row.numTask), row.cue);
        const TimedPhase *phase = FindTimedPhase(row.numTask);
        ASSERT_NE(phase, nullptr);
        EXPECT_EQ(phase->page, row.page);
        EXPECT_EQ(phase->clockStart, row.clock);
        EXPECT_EQ(phase->ticks, row.ticks);
        EXPECT_EQ(phase->startCue, row.startCue);
        EXPECT_EQ(phase->answerFile, row.answer);
    }
    for (int numTask = 3; numTask <= 11; ++numTask) {
        EXPECT_EQ(FindTimedPhase(numTask), nullptr);
        EXPECT_TRUE(CountDownCue(numTask).isEmpty()) << "no cue before step " << numTask;
    }
}

TEST(ExamClock, Task2SoundsAndTitles)
{
    const std::map<int, QString> files{{3, ""}, {4, "1.mp3"}, {5, "2.mp3"}, {10, "7.mp3"}, {11, "8.mp3"}, {12, ""}};
    for (const auto &[numTask, file] : files)
        EXPECT_EQ(Task2SoundFile(numTask), file) << numTask;
    EXPECT_EQ(Task2QuestionTitle(1), QStringLiteral("Task 2 Question 1"));
    EXPECT_EQ(Task2QuestionTitle(6), QStringLiteral("Task 2 Question 6"));
}

TEST(ExamClock, TickLengthFromEnvironment)
{
    const std::map<QByteArray, int> cases{{"", 1000}, {"50", 50}, {" 20 ", 20}, {"1", 1}, {"0", 1000},
                                          {"-5", 1000}, {"abc", 1000}, {"5000", 1000}};
    for (const auto &[value, ms] : cases) {
        const EnvOverride tick("ORVIK_TICK_MS", value);
        EXPECT_EQ(ExamTickMs(), ms) << value.constData();
    }
    const EnvOverride unset("ORVIK_TICK_MS", QByteArray());
    EXPECT_EQ(ExamTickMs(), 1000);
}
