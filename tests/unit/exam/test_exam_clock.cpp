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
    // Entry 0 is the start itself, and each later entry comes from the one before, so entry n is
    // the clock after n steps.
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
    // The step from 01:01 goes to 00:59 and leaves out 01:00. The clock therefore needs 89 steps,
    // not 90, to get from 01:30 to 00:00, and further steps keep it there.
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
    // The same skip makes 01:59, which is 119 seconds, reach 00:00 after 118 steps.
    const auto texts = ClockAfter(QStringLiteral("01:59"), 120);
    const std::map<int, QString> expected{{0, "01:59"}, {58, "01:01"}, {59, "00:59"},
                                          {117, "00:01"}, {118, "00:00"}, {120, "00:00"}};
    for (const auto &[ticks, text] : expected)
        EXPECT_EQ(texts.at(ticks), text) << "after " << ticks << " ticks";
}

TEST(ExamClock, SingleSteps)
{
    // Under minute 02 the seconds still run, as 02:10 to 02:09 shows, but the clock stops at
    // 02:00. Longer times therefore need StepDownLongClock.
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
    // Each text is turned into a number and the next text is made from it. The loop relies on the
    // number falling every time, from 5 down to 0.
    while (CountDownValue(digits) > 0) {
        digits = CountDownNext(CountDownValue(digits));
        shown << digits;
    }
    EXPECT_EQ(shown, (QStringList{"05", "04", "03", "02", "01", "00"}));
    // Text that is not a number counts as 0, which a countdown takes as its end.
    EXPECT_EQ(CountDownValue(QStringLiteral("xx")), 0);
}

TEST(ExamClock, StepTable)
{
    // Empty `startCue` and `answer` mean that the step plays no cue at its start or records no
    // answer file. In this table the preparation steps have a cue and the answer steps have a
    // file.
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
        // FindTimedPhase returns null for a step without a timed phase, so the test must stop
        // before it follows the pointer.
        ASSERT_NE(phase, nullptr);
        EXPECT_EQ(phase->page, row.page);
        EXPECT_EQ(phase->clockStart, row.clock);
        // The ticks, not the clock, give the length. A clock from 01:59 shows 00:00 after 118
        // steps, while the phase lasts 120.
        EXPECT_EQ(phase->ticks, row.ticks);
        EXPECT_EQ(phase->startCue, row.startCue);
        EXPECT_EQ(phase->answerFile, row.answer);
    }
    // The steps between 2 and 12 have no entry in the table, so a caller has to expect null for
    // them.
    for (int numTask = 3; numTask <= 11; ++numTask) {
        EXPECT_EQ(FindTimedPhase(numTask), nullptr);
        EXPECT_TRUE(CountDownCue(numTask).isEmpty()) << "no cue before step " << numTask;
    }
}

TEST(ExamClock, Task2SoundsAndTitles)
{
    // The file number is the step minus 3: step 4 gives 1.mp3 and step 11 gives 8.mp3. The steps
    // on either side, 3 and 12, give an empty name.
    const std::map<int, QString> files{{3, ""}, {4, "1.mp3"}, {5, "2.mp3"}, {10, "7.mp3"}, {11, "8.mp3"}, {12, ""}};
    for (const auto &[numTask, file] : files)
        EXPECT_EQ(Task2SoundFile(numTask), file) << numTask;
    EXPECT_EQ(Task2QuestionTitle(1), QStringLiteral("Task 2 Question 1"));
    EXPECT_EQ(Task2QuestionTitle(6), QStringLiteral("Task 2 Question 6"));
}

TEST(ExamClock, TickLengthFromEnvironment)
{
    // Blanks round the number are ignored. Zero, negative numbers, other text and the too large
    // 5000 all fall back to 1000 instead of being moved to the nearest allowed value.
    const std::map<QByteArray, int> cases{{"", 1000}, {"50", 50}, {" 20 ", 20}, {"1", 1}, {"0", 1000},
                                          {"-5", 1000}, {"abc", 1000}, {"5000", 1000}};
    for (const auto &[value, ms] : cases) {
        const EnvOverride tick("ORVIK_TICK_MS", value);
        EXPECT_EQ(ExamTickMs(), ms) << value.constData();
    }
    const EnvOverride unset("ORVIK_TICK_MS", QByteArray());
    EXPECT_EQ(ExamTickMs(), 1000);
}

// Extended time: one table gives every phase's length; clocks above 01:59 count down whole
// minutes; the header's times and the stored choice follow it.
TEST(ExamClock, ExtendedTimeTable)
{
    // Entry i of `steps` and `clocks` belongs to entry i of the step numbers 1, 2, 12 and 13
    // listed below the table, so the three arrays must keep the same order.
    struct Row { ExamTime time; int percent; int steps[4]; QString clocks[4]; int task2Prep, task2Window;
                 QString header13, header2; };
    // An answer of 120 ticks becomes 180 at 150 percent, and its clock starts one second lower, at
    // 02:59. In the task 2 header only part of the time grows. Preparation is 34 fixed seconds
    // plus 20, 30 or 40, which gives 00:54, 01:04 and 01:14. The answer time is 102 fixed seconds
    // plus six windows of 40, 60 or 80, which gives 342, 462 and 582 seconds, or 05:42, 07:42 and
    // 09:42.
    const Row rows[] = {
        {ExamTime::Normal, 100, {90, 120, 90, 120}, {"01:30", "01:59", "01:30", "01:59"}, 20, 40,
         "Preparation 01:30 Answer 02:00", "Preparation 00:54 Answer 05:42"},
        {ExamTime::OneAndHalf, 150, {135, 180, 135, 180}, {"02:15", "02:59", "02:15", "02:59"}, 30, 60,
         "Preparation 02:15 Answer 03:00", "Preparation 01:04 Answer 07:42"},
        {ExamTime::Double, 200, {180, 240, 180, 240}, {"03:00", "03:59", "03:00", "03:59"}, 40, 80,
         "Preparation 03:00 Answer 04:00", "Preparation 01:14 Answer 09:42"},
    };
    const int steps[] = {1, 2, 12, 13};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.percent);
        EXPECT_EQ(ExamTimeFromPercent(row.percent), row.time);
        EXPECT_EQ(ExamTimeOptionOf(row.time).percent, row.percent);
        for (int i = 0; i < 4; ++i) {
            // The scaled phase is worked out from the normal entry that the step table test
            // checks, so changing a normal length also changes the expected numbers here.
            const TimedPhase phase = ScaledPhase(*FindTimedPhase(steps[i]), row.time);
            EXPECT_EQ(phase.ticks, row.steps[i]) << steps[i];
            EXPECT_EQ(phase.clockStart, row.clocks[i]) << steps[i];
        }
        EXPECT_EQ(ScaledPhase(Task2Preparation(), row.time).ticks, row.task2Prep);
        EXPECT_EQ(ScaledPhase(Task2Window(), row.time).ticks, row.task2Window);
        const auto [prep13, answer13] = HeaderTimes13(row.time);
        const auto [prep2, answer2] = HeaderTimes2(row.time);
        EXPECT_EQ(prep13 + QLatin1Char(' ') + answer13, row.header13);
        EXPECT_EQ(prep2 + QLatin1Char(' ') + answer2, row.header2);
    }
    // Only the listed percentages count. A value between them, such as 125, is not rounded to a
    // neighbour but means normal time.
    for (int other : {0, 99, 125, 300, -150})
        EXPECT_EQ(ExamTimeFromPercent(other), ExamTime::Normal) << other;
    // Rounded to whole seconds.
    EXPECT_EQ(ScaledSeconds(25, ExamTime::OneAndHalf), 38);

    // The long clock: every second shown, down to 00:00.
    const std::map<QString, QString> steps2{{"03:59", "03:58"}, {"02:00", "01:59"}, {"01:00", "00:59"},
                                            {"00:01", "00:00"}, {"00:00", "00:00"}, {"x", "x"}};
    // This clock carries over whole minutes without a gap: 02:00 goes to 01:59, where
    // StepDownClock would stand still. Text that is not a clock comes back unchanged here too.
    for (const auto &[before, after] : steps2)
        EXPECT_EQ(StepDownLongClock(before), after) << before.toStdString();
}

// The cues before an answer's end, and what the clocks tell a screen reader.
TEST(ExamClock, TimeLeftCuesAndClockNames)
{
    struct Case { int ticks, left; QString cue; };
    // The cue depends on the length of the phase as well as on the seconds left. With 30 seconds
    // left it sounds in phases of 80 and 120 ticks but not in those of 40 or 60, while the 10
    // second cue also sounds at 40. The second must match exactly, so 31 gives nothing.
    const Case cases[] = {
        {120, 30, cue::Time30}, {120, 10, cue::Time10}, {120, 31, ""}, {120, 0, ""},
        {40, 30, ""}, {40, 10, cue::Time10}, {60, 30, ""}, {80, 30, cue::Time30},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeLeftCue(c.ticks, c.left), c.cue) << c.ticks << " " << c.left;
    // The page decides the wording, so the same kind of clock text is announced as preparation or
    // as answer time.
    EXPECT_EQ(ClockAccessibleName(page::Task1Prep, "01:27"), QStringLiteral("Preparation: 01:27 left"));
    EXPECT_EQ(ClockAccessibleName(page::Task3Rec, "00:09"), QStringLiteral("Answer: 00:09 left"));
    // The digits are turned into a number first, so "04" is announced as 4.
    EXPECT_EQ(ClockAccessibleName(page::CountDown, "04"), QStringLiteral("Be ready in 4 seconds"));
    // A page without a clock gives an empty name even when a valid clock text is passed in.
    EXPECT_TRUE(ClockAccessibleName(page::Start, "01:00").isEmpty());
}
