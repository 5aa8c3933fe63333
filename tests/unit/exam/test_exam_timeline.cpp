// The examination run as plain logic, driven tick by tick: the media are a fake that writes down
// what the run asks of them, the view a fake that keeps what the window would show.
#include "ExamClock.h"
#include "ExamRun.h"
#include "ExamTicker.h"
#include "TestSupportCore.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// What the window would show: the page, the header band, each page's clock and bar.
class FakeExamView : public ExamView {
public:
    int page = page::PreStart;
    QString title = QStringLiteral("Welcome");
    QString prep, answer;
    bool headerTimes = false;
    std::map<int, QString> clocks;
    std::map<int, bool> clockVisible;
    std::map<int, std::pair<int, int>> gauges; // value, maximum
    QString timeMark = QStringLiteral("(none)");
    std::vector<int> announced; // pages whose clock was announced
    std::vector<QString> reports;
    // Answers "End Answer" questions (Yes when not set) and writes each down.
    std::function<bool()> confirm;
    std::vector<QString> questions;

    void ShowPage(int index) override { page = index; }
    void ShowHeader(const QString &t, const QString &p, const QString &a) override
    {
        title = t;
        prep = p;
        answer = a;
    }
    void ShowTitle(const QString &t) override { title = t; }
    void ShowHeaderTimes() override { headerTimes = true; }
    void ShowClock(int index, const QString &text) override { clocks[index] = text; }
    void ShowClockVisible(int index, bool visible) override { clockVisible[index] = visible; }
    void ShowGauge(int index, int value, int maximum) override { gauges[index] = {value, maximum}; }
    void ShowTimeMark(const QString &mark) override { timeMark = mark; }
    void AnnounceClock(int index) override { announced.push_back(index); }
    bool ConfirmEndAnswer(const QString &question) override
    {
        questions.push_back(question);
        return confirm ? confirm() : true;
    }
    void ReportSoundFailure(const QString &text) override { reports.push_back(text); }
};

class ExamTimeline : public ::testing::Test, public ExamTicker {
protected:
    void SetUp() override
    {
        auto media = std::make_unique<FakeExamMedia>();
        fake = media.get();
        fake->log = &events;
        run.SetMedia(std::move(media));
        run.SetView(&view);
        run.RecordFolder = QStringLiteral("/records/Петров Пётр/");
        run.SoundFolder = QStringLiteral("/tmp/variant/");
    }

    QTimer &CountDownTimer() override { return run.Timer3(); }
    QTimer &PhaseTimer() override { return run.Timer4(); }
    void CountDownTick() override { run.Timer3Timer(); }
    void PhaseTick() override { run.Timer4Timer(); }
    int pageIndex() const override { return view.page; }
    QString Title() const override { return view.title; }
    void StartRun() override { run.Start(); }

    ExamRun run;
    FakeExamView view;
};

} // namespace

// The whole run: the step order, the pages, the cues on their count-down digits, the recordings
// and the header titles, each on its tick. Count-downs take 6 ticks, preparations 90 (task 2: 20),
// answers 120; the introduction lasts 5 s, question 1 8 s (cue after it), question 2 60 s (cut off
// by its window), questions 3 to 6 10 s, the closing words 3 s. Answers of tasks 1 and 3 cue 30 s
// and 10 s before their end, the task 2 windows (40 s) 10 s before theirs.
TEST_F(ExamTimeline, WholeRunTimeline)
{
    fake->lengthMs = {{"1.mp3", 5000}, {"2.mp3", 8000}, {"3.mp3", 60000}, {"4.mp3", 10000},
                      {"5.mp3", 10000}, {"6.mp3", 10000}, {"7.mp3", 10000}, {"8.mp3", 3000}};
    Start();
    TickUntil(800);
    const std::vector<QString> expected{
        "0 page 9", "0 title Welcome",
        "0 page 3", "0 title Task 1",
        "3 cue Ready to Start.wav",
        "6 cue Task1.wav", "6 melody", "6 page 10",
        "96 page 3",
        "99 cue Start speaking.wav",
        "102 record Answer1.wav", "102 page 11",
        "192 cue Time30.wav", "212 cue Time10.wav",
        "222 finish recording", "222 page 3", "222 title Task 2",
        "228 cue Task2.wav", "228 page 12",
        "248 open intro 1.mp3", "248 title Task 2 Electronic assistant",
        "253 close intro", "253 cue RecOnSound.wav", "253 record Answer2.wav", "253 question 2.mp3",
        "253 page 13", "253 title Task 2 Question 1",
        "261 close question", "261 cue RecOnSound.wav (wait)", "283 cue Time10.wav",
        "293 cue RecOnSound.wav", "293 question 3.mp3", "293 title Task 2 Question 2",
        "323 cue Time10.wav",
        "333 cue RecOnSound.wav", "333 question 4.mp3", "333 title Task 2 Question 3",
        "343 close question", "343 cue RecOnSound.wav (wait)", "363 cue Time10.wav",
        "373 cue RecOnSound.wav", "373 question 5.mp3", "373 title Task 2 Question 4",
        "383 close question", "383 cue RecOnSound.wav (wait)", "403 cue Time10.wav",
        "413 cue RecOnSound.wav", "413 question 6.mp3", "413 title Task 2 Question 5",
        "423 close question", "423 cue RecOnSound.wav (wait)", "443 cue Time10.wav",
        "453 cue RecOnSound.wav", "453 question 7.mp3", "453 title Task 2 Question 6",
        "463 close question", "463 cue RecOnSound.wav (wait)", "483 cue Time10.wav",
        "493 question 8.mp3", "493 title Task 2 Electronic assistant",
        "496 close question", "496 finish recording", "496 page 3", "496 title Task 3",
        "502 cue Task3.wav", "502 page 14",
        "592 page 3",
        "595 cue Start speaking.wav",
        "598 record Answer3.wav", "598 page 16",
        "688 cue Time30.wav", "708 cue Time10.wav",
        "718 finish page",
    };
    std::vector<QString> log = Log();
    ASSERT_GE(log.size(), 2u);
    log[1] = QStringLiteral("0 title Welcome"); // the start title is not this area's
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(run.Timer3().isActive());
    EXPECT_FALSE(run.Timer4().isActive());
    // The recordings go into the record folder, the task 2 sounds come from the variant's folder.
    EXPECT_EQ(fake->recordingFile, run.RecordFolder + QStringLiteral("Answer3.wav"));
    EXPECT_TRUE(view.headerTimes);
    EXPECT_TRUE(view.timeMark.isEmpty()) << "the standard time shows no mark";
    EXPECT_EQ(run.Facts.timePercent, 100);
    EXPECT_FALSE(run.StartTest);
    // The six answer windows, from the start of Answer2.wav (253): each from the end of its
    // question (and its cue) to the end of the window; question 2 filled its window.
    const qint64 cue = fake->syncCueMs;
    const std::vector<std::pair<qint64, qint64>> windows{
        {8000 + cue, 40000 + cue}, {80000 + cue, 80000 + cue}, {90000 + cue, 120000 + cue},
        {130000 + cue, 160000 + cue}, {170000 + cue, 200000 + cue}, {210000 + cue, 240000 + cue}};
    EXPECT_EQ(run.Facts.task2WindowsMs, windows);
}

// Extended time: every preparation and answer phase, task 2's too, lasts that many times as long
// from the one table; the count-downs keep five seconds; the clocks count honest seconds from
// above 01:59; the header and the kept facts say which time ran.
TEST_F(ExamTimeline, ExtendedTimeLengthensEveryPhase)
{
    struct Case {
        ExamTime time;
        int prep13, answer13, prep2, window2; // ticks
        QString prepClock, answerClock, windowClock, header13, header2, mark;
        int percent;
    };
    const Case cases[] = {
        {ExamTime::OneAndHalf, 135, 180, 30, 60, "02:15", "02:59", "01:00", "Answer 03:00", "Answer 07:42",
         "Время ×1,5", 150},
        {ExamTime::Double, 180, 240, 40, 80, "03:00", "03:59", "01:20", "Answer 04:00", "Answer 09:42",
         "Время ×2", 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        fake->lengthMs = {{"1.mp3", 5000}, {"8.mp3", 3000}};
        for (int q = 2; q <= 7; ++q)
            fake->lengthMs[QStringLiteral("%1.mp3").arg(q)] = 5000;
        events.clear();
        stamped = 0;
        run.Time = c.time;
        Start();
        EXPECT_EQ(view.timeMark, c.mark);
        EXPECT_EQ(run.Facts.timePercent, c.percent);
        EXPECT_EQ(view.answer, c.header13);
        const int prep1 = TickUntilEvent(QStringLiteral("page 10"));
        EXPECT_EQ(view.clocks[page::Task1Prep], c.prepClock);
        EXPECT_EQ(view.gauges[page::Task1Prep], std::make_pair(0, c.prep13));
        TickUntil(prep1 + c.prep13 - 1);
        EXPECT_EQ(view.clocks[page::Task1Prep], QStringLiteral("00:01"));
        const int answer1 = TickUntilEvent(QStringLiteral("record Answer1.wav"));
        EXPECT_EQ(answer1, prep1 + c.prep13 + 6);
        EXPECT_EQ(view.clocks[page::Task1Rec], c.answerClock);
        TickUntil(answer1 + c.answer13 - 60);
        EXPECT_EQ(view.clocks[page::Task1Rec], QStringLiteral("00:59"));
        EXPECT_EQ(TickUntilEvent(QStringLiteral("cue Time30.wav")), answer1 + c.answer13 - 30);
        EXPECT_EQ(TickUntilEvent(QStringLiteral("finish recording")), answer1 + c.answer13);
        EXPECT_EQ(view.answer, c.header2);
        const int prep2 = TickUntilEvent(QStringLiteral("cue Task2.wav"));
        EXPECT_EQ(TickUntilEvent(QStringLiteral("open intro 1.mp3")), prep2 + c.prep2);
        const int window1 = TickUntilEvent(QStringLiteral("record Answer2.wav"));
        EXPECT_EQ(view.clocks[page::Task2Rec], c.windowClock);
        EXPECT_EQ(view.gauges[page::Task2Rec], std::make_pair(0, c.window2));
        EXPECT_EQ(TickUntilEvent(QStringLiteral("question 3.mp3")), window1 + c.window2);
        const int finish = TickUntilEvent(QStringLiteral("finish page"));
        EXPECT_GT(finish, 0);
        EXPECT_EQ(run.Facts.task2WindowsMs.size(), 6u);
        EXPECT_EQ(run.Facts.task2WindowsMs.back().second - run.Facts.task2WindowsMs.front().first,
                  qint64(6 * c.window2 * 1000 - 5000 - fake->syncCueMs));
    }
    run.Time = ExamTime::Normal;
}

// F2 tells the time left during a phase: a cue, and the page's clock announced; nothing during
// the count-down or the task 2 introduction.
TEST_F(ExamTimeline, TimeLeftOnRequest)
{
    fake->lengthMs = {{"1.mp3", 5000}};
    run.StartCountDown(step::Task1Answer);
    run.AnnounceTimeLeft();
    TickUntil(6 + 3);
    run.AnnounceTimeLeft();
    EXPECT_EQ(view.announced, std::vector<int>{page::Task1Rec});
    EXPECT_EQ(LogOf({"cue TimeAsked.wav"}), std::vector<QString>{"9 cue TimeAsked.wav"});
    run.Stop();
    run.StartCountDown(step::Task2Preparation);
    TickUntil(tick + 6 + 20 + 2);
    ASSERT_EQ(run.NumTask, step::Task2Introduction);
    run.AnnounceTimeLeft();
    EXPECT_EQ(view.announced.size(), 1u);
    run.Stop();
}

// The clocks of task 2 come from the step table: the preparation's, hidden during the
// introduction and back for the next run, and each window's, reset for every question.
TEST_F(ExamTimeline, Task2ClocksFromTheStepTable)
{
    fake->lengthMs = {{"1.mp3", 5000}, {"2.mp3", 8000}, {"3.mp3", 60000}, {"8.mp3", 3000}};
    run.StartCountDown(step::Task2Preparation);
    EXPECT_EQ(view.clocks[page::CountDown], QStringLiteral("05"));
    TickUntil(6);
    EXPECT_EQ(view.clocks[page::Task2Prep], Task2Preparation().clockStart);
    EXPECT_EQ(view.gauges[page::Task2Prep], std::make_pair(0, Task2Preparation().ticks));
    TickUntil(6 + 20);
    EXPECT_EQ(run.NumTask, 4);
    EXPECT_FALSE(view.clockVisible[page::Task2Prep]);
    EXPECT_EQ(view.clocks[page::Task2Prep], Task2Preparation().clockStart);
    EXPECT_TRUE(run.Recording);
    TickUntil(6 + 20 + 5);
    EXPECT_EQ(run.NumTask, Task2Window().numTask);
    EXPECT_TRUE(view.clockVisible[page::Task2Prep]);
    EXPECT_TRUE(run.Recording); // the run itself marks the recording of "Answer2.wav"
    EXPECT_EQ(view.clocks[page::Task2Rec], Task2Window().clockStart);
    TickUntil(6 + 20 + 5 + 10);
    EXPECT_EQ(view.gauges[page::Task2Rec], std::make_pair(10, Task2Window().ticks));
    TickUntil(6 + 20 + 5 + 40);
    EXPECT_EQ(run.NumTask, Task2Window().numTask + 1);
    EXPECT_EQ(view.clocks[page::Task2Rec], Task2Window().clockStart);
    EXPECT_EQ(view.gauges[page::Task2Rec], std::make_pair(0, Task2Window().ticks));
    run.Stop();
}

// The phase ends while the confirmation is open: Yes then does nothing.
TEST_F(ExamTimeline, EndAnswerAfterThePhaseEnded)
{
    struct Case { step::Step step; QString end; };
    const Case cases[] = {
        {step::Task1Answer, QStringLiteral("finish recording")},
        {step::Task3Answer, QStringLiteral("finish page")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        events.clear();
        stamped = 0;
        tick = 0;
        run.StartCountDown(c.step);
        TickUntil(6 + 100);
        // The question stays open for 30 ticks: the phase times out behind it.
        view.confirm = [&] {
            TickUntil(6 + 130);
            return true;
        };
        run.EndAnswer(c.step);
        view.confirm = {};
        EXPECT_EQ(LogOf({c.end}).size(), 1u) << "the end of the phase happened once";
        EXPECT_EQ(LogOf({c.end}).front(), QStringLiteral("126 ") + c.end);
        if (c.step == 2) {
            // The count-down to task 2 ran once, and task 2 goes on.
            EXPECT_EQ(LogOf({"cue Task2.wav"}), std::vector<QString>{"132 cue Task2.wav"});
            EXPECT_EQ(run.NumTask, 3);
            EXPECT_EQ(pageIndex(), page::Task2Prep);
            EXPECT_TRUE(run.Timer4().isActive());
        }
        run.Stop();
    }
}

// "End Answer" belongs to its own step and acts only while that step's phase runs.
TEST_F(ExamTimeline, EndAnswerOnlyInItsOwnPhase)
{
    run.StartCountDown(step::Task1Answer);
    run.EndAnswer(step::Task1Answer); // still counting down
    TickUntil(6 + 1);
    run.EndAnswer(step::Task3Answer); // the other task's button
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(run.NumTask, 2);
    view.confirm = [] { return false; };
    run.EndAnswer(step::Task1Answer);
    EXPECT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(run.NumTask, 2);
    EXPECT_TRUE(run.Timer4().isActive());
    view.confirm = {};
    run.EndAnswer(step::Task1Answer);
    EXPECT_EQ(run.NumTask, 3);
    EXPECT_EQ(LogOf({"finish recording"}), std::vector<QString>{"7 finish recording"});
    run.Stop();
    EXPECT_FALSE(run.RunUnderWay());
}

// Steps 4 and 11 end 5 s after the length of their file when the player never reports the end.
TEST_F(ExamTimeline, Task2StepsEndWithoutTheirPlayer)
{
    fake->lengthMs = {{"2.mp3", 1000}, {"3.mp3", 1000}, {"4.mp3", 1000}, {"5.mp3", 1000},
                      {"6.mp3", 1000}, {"7.mp3", 1000}};
    // "1.mp3" reports 8000 ms, "8.mp3" 4000 ms, and neither ever ends.
    run.StartCountDown(step::Task2Preparation);
    const int intro = TickUntilEvent(QStringLiteral("open intro 1.mp3"));
    EXPECT_EQ(TickUntilEvent(QStringLiteral("close intro")), intro + 8 + 5);
    const int closing = TickUntilEvent(QStringLiteral("question 8.mp3"));
    EXPECT_EQ(TickUntilEvent(QStringLiteral("finish recording")), closing + 4 + 5);
    EXPECT_EQ(run.NumTask, 12);
    EXPECT_EQ(view.title, QStringLiteral("Task 3"));
}

// Sounds that cannot be opened are reported once a run; a new run may report again.
TEST_F(ExamTimeline, SoundFailureReportedOncePerRun)
{
    fake->unopenable = {QStringLiteral("1.mp3"), QStringLiteral("3.mp3")};
    Start();
    TickUntilEvent(QStringLiteral("cannot open 3.mp3"));
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_TRUE(view.reports[0].contains(QStringLiteral("/tmp/variant/1.mp3"))) << view.reports[0].toStdString();
    EXPECT_TRUE(view.reports[0].contains(QStringLiteral("Экзамен продолжается")));
    run.Stop();
    Start();
    TickUntilEvent(QStringLiteral("cannot open 1.mp3"));
    EXPECT_EQ(view.reports.size(), 2u);
    run.Stop();
}
