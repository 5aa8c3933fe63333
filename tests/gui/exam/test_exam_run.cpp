// The examination run on the main window, driven tick by tick: the timer handlers are called
// directly, the players, the recorder and the clock are a fake that writes down what the run asks
// of them. The pages, clocks, bars, header and boxes are the window's own.
#include "Main.h"

#include "AnswerFacts.h"
#include "Ansi.h"
#include "Archive.h"
#include "ExamClock.h"
#include "ExamTicker.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

class ExamRunWindow : public ::testing::Test, public ExamTicker {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        auto media = std::make_unique<FakeExamMedia>();
        fake = media.get();
        fake->log = &events;
        form->SetExamMedia(std::move(media));
        form->page0.Edit1->setText(QStringLiteral("Петров"));
        form->page0.Edit2->setText(QStringLiteral("Пётр"));
        form->page0.Edit3->setText(QStringLiteral("9А"));
        // The catalogue lists "Вариант 0" in pack 0; its archive is written by the tests that
        // need the texts.
        WriteFileBytes(env.dataFolder() + QStringLiteral("Variants.ini"),
                       EncodeAnsi(QStringLiteral("[OrvikOGEVarPack0]\r\nВариант 0=Variants\\OGE\\Pack0\\0.ovfp\r\n")));
        form->lstPack = QStringList{QStringLiteral("OrvikOGEVarPack0")};
        form->page0.ComboBox1->clear();
        form->page0.ComboBox1->addItem(QStringLiteral("Вариант 0"));
        form->ui.PageControl1->setCurrentIndex(page::PreStart);
        WriteVariantArchive();
    }

    QTimer &CountDownTimer() override { return form->Exam.Timer3(); }
    QTimer &PhaseTimer() override { return form->Exam.Timer4(); }
    // The window's own handlers, as its timers would call them.
    void CountDownTick() override { form->Exam.Timer3Timer(); }
    void PhaseTick() override { form->Exam.Timer4Timer(); }
    int pageIndex() const override { return form->ui.PageControl1->currentIndex(); }
    QString Title() const override { return form->ui.Label118->text(); }
    void StartRun() override { form->Button12Click(); }

    void WriteVariantArchive()
    {
        QTemporaryDir work;
        QString text = QString::fromUtf8(ReadFileBytes(SourceDir() + QStringLiteral("/resources/variant/VariantText.txt")));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        WriteFileBytes(work.path() + QStringLiteral("/VariantText.xml"), EncodeAnsi(text));
        QDir().mkpath(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0"));
        CreateArchive(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"),
                      {work.path() + QStringLiteral("/VariantText.xml")});
    }

    QString StudentFolder() const
    {
        return env.dataFolder() + QStringLiteral("Records/") + QDate::currentDate().toString(QStringLiteral("dd_MM_yyyy"))
            + QStringLiteral("/9А/Петров Пётр");
    }

    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

} // namespace

// Clocks and bars of tasks 1 and 3 at the ticks that matter.
TEST_F(ExamRunWindow, ClocksAndBars)
{
    Start();
    TickUntil(6);
    ASSERT_EQ(pageIndex(), page::Task1Prep);
    struct Row { int ticks; QString clock; int gauge; int page; };
    const Row prep[] = {{0, "01:30", 0, 10}, {29, "01:01", 29, 10}, {30, "00:59", 30, 10},
                        {89, "00:00", 89, 10}, {90, "00:00", 90, 3}};
    for (const Row &row : prep) {
        TickUntil(6 + row.ticks);
        EXPECT_EQ(form->RunPages.page10.Label36->text(), row.clock) << "preparation tick " << row.ticks;
        EXPECT_EQ(form->RunPages.page10.Gauge2->value(), row.gauge) << "preparation tick " << row.ticks;
        EXPECT_EQ(form->RunPages.page10.Gauge2->maximum(), 90);
        EXPECT_EQ(pageIndex(), row.page) << "preparation tick " << row.ticks;
    }
    EXPECT_EQ(form->RunPages.page3.Label13->text(), QStringLiteral("05"));
    TickUntil(102);
    ASSERT_EQ(pageIndex(), page::Task1Rec);
    const Row answer[] = {{0, "01:59", 0, 11}, {59, "00:59", 59, 11}, {118, "00:00", 118, 11},
                          {119, "00:00", 119, 11}, {120, "00:00", 120, 3}};
    for (const Row &row : answer) {
        TickUntil(102 + row.ticks);
        EXPECT_EQ(form->RunPages.page11.Label38->text(), row.clock) << "answer tick " << row.ticks;
        EXPECT_EQ(form->RunPages.page11.Gauge4->value(), row.gauge) << "answer tick " << row.ticks;
        EXPECT_EQ(pageIndex(), row.page) << "answer tick " << row.ticks;
    }
    EXPECT_EQ(form->Exam.NumTask, 3);
    EXPECT_EQ(form->ui.Label119->text(), QStringLiteral("Preparation 00:54"));
    EXPECT_EQ(form->ui.Label120->text(), QStringLiteral("Answer 05:42"));
    EXPECT_TRUE(form->Exam.StartTest);
}

// Task 2 clocks: the preparation from 00:20, the hidden clock during the introduction, the
// window clock with a question of 8 s (about 00:32 when it ends) and one longer than its window.
TEST_F(ExamRunWindow, Task2Windows)
{
    fake->lengthMs = {{"1.mp3", 5000}, {"2.mp3", 8000}, {"3.mp3", 60000}, {"8.mp3", 3000}};
    fake->syncCueMs = 700;
    form->RecDir = StudentFolder() + QLatin1Char('/');
    form->StartCountDown(step::Task2Preparation);
    TickUntil(6);
    ASSERT_EQ(pageIndex(), page::Task2Prep);
    EXPECT_EQ(form->RunPages.page12.Label53->text(), QStringLiteral("00:20"));
    EXPECT_EQ(form->RunPages.page12.Gauge8->maximum(), 20);
    TickUntil(6 + 19);
    EXPECT_EQ(form->RunPages.page12.Label53->text(), QStringLiteral("00:01"));
    TickUntil(6 + 20);
    EXPECT_EQ(form->Exam.NumTask, 4);
    EXPECT_FALSE(form->RunPages.page12.Label53->isVisibleTo(form->ui.TabSheet16));
    EXPECT_EQ(form->RunPages.page12.Label53->text(), QStringLiteral("00:20"));
    EXPECT_EQ(form->RunPages.page12.Gauge8->maximum(), 5000);
    EXPECT_TRUE(form->Exam.Recording);
    TickUntil(6 + 20 + 2);
    EXPECT_EQ(form->RunPages.page12.Gauge8->value(), 2000); // the bar follows the player's position

    const int window1 = TickUntilEvent(QStringLiteral("record Answer2.wav"));
    EXPECT_EQ(window1, 6 + 20 + 5);
    // The introduction is closed before the answer's recording starts, which the run marks itself.
    const QString at = QString::number(window1) + QLatin1Char(' ');
    EXPECT_EQ(LogOf({"close intro", "record Answer2"}),
              (std::vector<QString>{at + QStringLiteral("close intro"), at + QStringLiteral("record Answer2.wav")}));
    EXPECT_TRUE(form->Exam.Recording);
    EXPECT_TRUE(form->RunPages.page12.Label53->isVisibleTo(form->ui.TabSheet16));
    EXPECT_EQ(form->ui.Label119->text(), QStringLiteral("Preparation 00:54")); // set again here
    EXPECT_EQ(form->ui.Label120->text(), QStringLiteral("Answer 05:42"));
    EXPECT_EQ(form->RunPages.page13.Label117->text(), QStringLiteral("00:40"));
    EXPECT_EQ(form->RunPages.page13.Gauge16->maximum(), 40);
    const int cueTick = TickUntilEvent(QStringLiteral("cue RecOnSound.wav (wait)"));
    EXPECT_EQ(cueTick, window1 + 8);
    EXPECT_EQ(form->RunPages.page13.Label117->text(), QStringLiteral("00:32"));
    EXPECT_EQ(TickUntilEvent(QStringLiteral("question 3.mp3")), window1 + 40);
    EXPECT_EQ(form->RunPages.page13.Label117->text(), QStringLiteral("00:40"));
    EXPECT_EQ(form->RunPages.page13.Gauge16->value(), 0);
    // Question 2 (60 s) plays through its whole window and is cut off by question 3.
    const size_t before = events.size();
    EXPECT_EQ(TickUntilEvent(QStringLiteral("question 4.mp3")), window1 + 80);
    for (size_t i = before; i < events.size(); ++i)
        EXPECT_FALSE(events[i].contains(QStringLiteral("(wait)"))) << events[i].toStdString();
}

// "End Answer" ten ticks into the task 1 answer: Yes ends it at once, No changes nothing.
TEST_F(ExamRunWindow, EndAnswerTask1)
{
    Start();
    TickUntil(102 + 10);
    ASSERT_EQ(form->Exam.NumTask, 2);
    boxes.answers = {MsgResult::No};
    form->Button13Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Do you want to end your answer and more to the next task?"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(form->Exam.NumTask, 2);
    EXPECT_EQ(pageIndex(), page::Task1Rec);
    EXPECT_TRUE(form->Exam.Timer4().isActive());
    EXPECT_EQ(form->RunPages.page11.Label38->text(), QStringLiteral("01:49"));
    TickUntil(102 + 11);
    EXPECT_EQ(form->RunPages.page11.Label38->text(), QStringLiteral("01:48"));

    boxes.answers = {MsgResult::Yes};
    form->Button13Click();
    EXPECT_EQ(form->Exam.NumTask, 3);
    EXPECT_EQ(pageIndex(), page::CountDown);
    EXPECT_EQ(form->RunPages.page3.Label13->text(), QStringLiteral("05"));
    EXPECT_EQ(form->ui.Label118->text(), QStringLiteral("Task 2"));
    EXPECT_EQ(LogOf({"finish recording"}), std::vector<QString>{"113 finish recording"});
    EXPECT_TRUE(form->Exam.Timer3().isActive());
    EXPECT_FALSE(form->Exam.Timer4().isActive());
}

// "End Answer" from the keyboard: the answer page puts the focus on it; Return, Enter (keypad)
// and F8 ask; Space presses nothing and asks nothing during a run. Once the answer has ended,
// F8 asks no more.
TEST_F(ExamRunWindow, EndAnswerFromTheKeyboard)
{
    form->DeferShowSteps = true; // shown without devices and loading window
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->setEnabled(true);
    Start();
    TickUntil(102 + 10);
    ASSERT_EQ(pageIndex(), page::Task1Rec);
    QPushButton *button = form->RunPages.page11.Button13;
    ASSERT_EQ(form->focusWidget(), button);

    struct Key { const char *name; Qt::Key key; Qt::KeyboardModifiers modifiers; bool asks; };
    const Key keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier, false},
                        {"Return", Qt::Key_Return, Qt::NoModifier, true},
                        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
                        {"F8", Qt::Key_F8, Qt::NoModifier, true}};
    for (const Key &k : keys) {
        SCOPED_TRACE(k.name);
        boxes.boxes.clear();
        boxes.answers = {MsgResult::No};
        QTest::keyClick(button, k.key, k.modifiers);
        // A shortcut presses its button a moment later, as the mouse would.
        (void)QTest::qWaitFor([this] { return !boxes.boxes.empty(); }, k.asks ? 2000 : 300);
        ASSERT_EQ(boxes.boxes.size(), k.asks ? 1u : 0u);
        if (k.asks) {
            EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Do you want to end your answer and more to the next task?"));
        }
        EXPECT_EQ(form->Exam.NumTask, 2);
        EXPECT_EQ(pageIndex(), page::Task1Rec);
    }

    boxes.boxes.clear();
    boxes.answers = {MsgResult::Yes};
    QTest::keyClick(form.get(), Qt::Key_F8);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.boxes.empty(); }, 2000));
    EXPECT_EQ(pageIndex(), page::CountDown);
    EXPECT_EQ(form->focusWidget(), form->RunPages.page3.Label14);
    QTest::keyClick(form.get(), Qt::Key_F8);
    QTest::qWait(300);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(form->Exam.NumTask, 3);
}

// "End Answer" of task 3 with Yes ends the examination.
TEST_F(ExamRunWindow, EndAnswerTask3)
{
    form->RecDir = StudentFolder() + QLatin1Char('/');
    form->StartCountDown(step::Task3Answer);
    TickUntil(6 + 10);
    ASSERT_EQ(pageIndex(), page::Task3Rec);
    boxes.answers = {MsgResult::Yes};
    form->Button19Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Do you want to end your answer and finish the examination?"));
    EXPECT_EQ(LogOf({"finish page", "record"}), (std::vector<QString>{"6 record Answer3.wav", "16 finish page"}));
    EXPECT_FALSE(form->Exam.Timer4().isActive());
}

// "Start Test" loads the variant's texts into the task pages and makes the record folder.
TEST_F(ExamRunWindow, StartLoadsTheVariant)
{
    WriteVariantArchive();
    form->RunPages.page14.Task3PlanBox->setPlainText(QStringLiteral("old plan"));
    Start();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_EQ(pageIndex(), page::CountDown);
    EXPECT_EQ(form->Exam.NumTask, 1);
    EXPECT_TRUE(form->Exam.Timer3().isActive());
    EXPECT_TRUE(form->ui.Image33->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ui.Label119->isVisibleTo(form.get()));
    EXPECT_EQ(form->ui.Label119->text(), QStringLiteral("Preparation 01:30"));
    EXPECT_EQ(form->ui.Label120->text(), QStringLiteral("Answer 02:00"));
    EXPECT_TRUE(QFileInfo::exists(form->tmp + QStringLiteral("VariantText.xml")));
    EXPECT_TRUE(form->RunPages.page10.Task1WordingBox->toPlainText().startsWith(QStringLiteral("Task 1.")));
    EXPECT_EQ(form->RunPages.page11.Task1WordingBox->toPlainText(), form->RunPages.page10.Task1WordingBox->toPlainText());
    EXPECT_TRUE(form->RunPages.page10.ReadingTextBox->toPlainText().contains(QStringLiteral("bees")));
    EXPECT_EQ(form->RunPages.page11.ReadingTextBox->toPlainText(), form->RunPages.page10.ReadingTextBox->toPlainText());
    EXPECT_TRUE(form->RunPages.page12.Task2WordingBox->toPlainText().startsWith(QStringLiteral("Task 2.")));
    EXPECT_EQ(form->RunPages.page13.Task2WordingBox->toPlainText(), form->RunPages.page12.Task2WordingBox->toPlainText());
    EXPECT_TRUE(form->RunPages.page14.Task3WordingBox->toPlainText().startsWith(QStringLiteral("Task 3.")));
    EXPECT_FALSE(form->RunPages.page14.Task3PlanBox->toPlainText().contains(QStringLiteral("old plan")));
    EXPECT_GE(form->RunPages.page14.Task3PlanBox->blockCount(), 3);
    EXPECT_EQ(form->RunPages.page16.Task3PlanBox->toPlainText(), form->RunPages.page14.Task3PlanBox->toPlainText());
    EXPECT_TRUE(QFileInfo(StudentFolder()).isDir());
    EXPECT_TRUE(form->RecDir.endsWith(QDir::separator()));
}

// Every member the run unpacked goes when its finish page is shown, whatever its name; the
// plan boxes are filled in one step each.
TEST_F(ExamRunWindow, FinishDeletesEveryUnpackedFileAndPlanBoxesFillInOneStep)
{
    QTemporaryDir work;
    QString text = QString::fromUtf8(ReadFileBytes(SourceDir() + QStringLiteral("/resources/variant/VariantText.txt")));
    QString plan;
    for (int i = 0; i < 500; ++i)
        plan += QStringLiteral("point %1\n").arg(i);
    text.replace(QStringLiteral("<EndQuestions"), plan + QStringLiteral("<EndQuestions"));
    WriteFileBytes(work.path() + QStringLiteral("/VariantText.xml"), EncodeAnsi(text));
    WriteFileBytes(work.path() + QStringLiteral("/stray.bin"), "not a variant member");
    QDir().mkpath(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0"));
    CreateArchive(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"),
                  {work.path() + QStringLiteral("/VariantText.xml"), work.path() + QStringLiteral("/stray.bin")});
    WriteFileBytes(form->tmp + QStringLiteral("mine.txt"), "not unpacked by the run");

    int changes = 0;
    QObject::connect(form->RunPages.page14.Task3PlanBox->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++changes; });
    Start();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_LE(changes, 2); // emptied and filled, not one change per line
    EXPECT_EQ(form->RunPages.page14.Task3PlanBox->blockCount(), 503);
    EXPECT_EQ(form->RunPages.page16.Task3PlanBox->toPlainText(), form->RunPages.page14.Task3PlanBox->toPlainText());
    EXPECT_TRUE(QFileInfo::exists(form->tmp + QStringLiteral("stray.bin")));

    form->ShowFinishPage();
    EXPECT_FALSE(QFileInfo::exists(form->tmp + QStringLiteral("stray.bin")));
    EXPECT_FALSE(QFileInfo::exists(form->tmp + QStringLiteral("VariantText.xml")));
    EXPECT_TRUE(QFileInfo::exists(form->tmp + QStringLiteral("mine.txt")));
}

// Starts that must not begin a run: page 9 stays, no count-down, no record folder. A variant
// whose archive is gone or cannot be unpacked is refused too: without its sounds task 2 could not
// be taken.
TEST_F(ExamRunWindow, StartRefused)
{
    struct Case { QString name; std::function<void()> prepare; QString message; bool folderMade; };
    const Case cases[] = {
        {"variant not in the catalogue", [&] { form->page0.ComboBox1->setItemText(0, QStringLiteral("Вариант 9")); },
         QStringLiteral("Вариант 9"), false},
        {"archive vanished", [&] { QFile::remove(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp")); },
         QStringLiteral("Тестирование не может быть начато"), false},
        {"damaged archive", [&] { WriteFileBytes(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"), "not a zip"); },
         QStringLiteral("Тестирование не может быть начато"), false},
        {"record folder cannot be made", [&] { WriteFileBytes(env.dataFolder() + QStringLiteral("Records"), "a file"); },
         QStringLiteral("Тестирование не может быть начато"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SetUp();
        boxes.boxes.clear();
        c.prepare();
        form->Button12Click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(boxes.boxes[0].text.contains(c.message)) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(pageIndex(), page::PreStart);
        EXPECT_NE(form->ui.Label118->text(), QStringLiteral("Task 1")); // no run: no task header
        EXPECT_FALSE(form->ui.Image33->isVisibleTo(form.get()));
        EXPECT_EQ(form->Exam.NumTask, 0);
        EXPECT_FALSE(form->Exam.Timer3().isActive());
        EXPECT_FALSE(form->Exam.Timer4().isActive());
        EXPECT_FALSE(form->Exam.StartTest);
        EXPECT_FALSE(QFileInfo(StudentFolder()).exists());
        QFile::remove(env.dataFolder() + QStringLiteral("Records"));
        QFile::remove(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"));
    }
}

// After "Завершить" a second run starts at "05" again and sounds "Ready to Start" again.
TEST_F(ExamRunWindow, SecondRun)
{
    fake->lengthMs = {{"1.mp3", 2000}, {"2.mp3", 2000}, {"3.mp3", 2000}, {"4.mp3", 2000},
                      {"5.mp3", 2000}, {"6.mp3", 2000}, {"7.mp3", 2000}, {"8.mp3", 2000}};
    Start();
    ASSERT_GT(TickUntilEvent(QStringLiteral("finish page")), 0);
    form->Button20Click();
    EXPECT_EQ(pageIndex(), 0);
    form->page0.Edit1->setText(QStringLiteral("Петров"));
    form->page0.Edit2->setText(QStringLiteral("Пётр"));
    form->page0.Edit3->setText(QStringLiteral("9А"));
    form->ui.PageControl1->setCurrentIndex(page::PreStart);
    events.clear();
    stamped = 0;
    Start();
    EXPECT_EQ(form->RunPages.page3.Label13->text(), QStringLiteral("05"));
    TickUntil(6);
    EXPECT_EQ(LogOf({"cue"}), (std::vector<QString>{"3 cue Ready to Start.wav", "6 cue Task1.wav"}));
    EXPECT_EQ(form->RunPages.page10.Label36->text(), QStringLiteral("01:30"));
    EXPECT_EQ(form->RunPages.page10.Gauge2->value(), 0);
    EXPECT_TRUE(form->Exam.StartTest);
}

// A task 2 sound that cannot be opened is reported once; every step keeps its timing and the run
// reaches the finish page.
TEST_F(ExamRunWindow, UnopenableTask2SoundsKeepTheTiming)
{
    fake->lengthMs = {{"1.mp3", 5000}, {"2.mp3", 8000}, {"3.mp3", 60000}, {"4.mp3", 10000},
                      {"5.mp3", 10000}, {"6.mp3", 10000}, {"7.mp3", 10000}, {"8.mp3", 3000}};
    fake->unopenable = {QStringLiteral("1.mp3"), QStringLiteral("3.mp3"), QStringLiteral("8.mp3")};
    Start();
    int last = 0;
    while (tick < 800 && Tick()) {
        QCoreApplication::processEvents(); // the report is shown after its tick
        last = tick;
    }
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("1.mp3"))) << boxes.boxes[0].text.toStdString();
    const std::vector<QString> picked =
        LogOf({"open intro", "cannot open", "close intro", "record", "question", "finish"});
    const std::vector<QString> expected{
        "102 record Answer1.wav",
        "222 finish recording",
        // No introduction: the step ends at its next tick.
        "248 open intro 1.mp3", "248 cannot open 1.mp3", "248 close intro",
        "249 close intro", "249 record Answer2.wav", "249 question 2.mp3",
        // Question 2 cannot be played; its window still lasts 40 ticks.
        "289 question 3.mp3", "289 cannot open 3.mp3",
        "329 question 4.mp3", "369 question 5.mp3", "409 question 6.mp3", "449 question 7.mp3",
        // No closing words: the step ends at its next tick.
        "489 question 8.mp3", "489 cannot open 8.mp3",
        "490 finish recording",
        "592 record Answer3.wav",
        "712 finish page",
    };
    EXPECT_EQ(picked, expected);
    EXPECT_EQ(last, 712);
}

// Extended time, chosen on the instructions page: stored in the settings and read back by the next
// window, it lengthens the run, marks the header, is kept with the answers and named on the finish
// page; the clocks tell a screen reader the time left, and F2 asks for it with a cue.
TEST_F(ExamRunWindow, ExtendedTimeFromTheInstructionsPage)
{
    QComboBox *choice = form->page4.ComboBoxExamTime;
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->currentText(), QStringLiteral("обычное"));
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    EXPECT_EQ(IniReadString(env.dataFolder() + QStringLiteral("setting.ini"), QStringLiteral("options"),
                            QStringLiteral("ExamTime"), QString()),
              QStringLiteral("150"));
    // A new window shows the stored choice when the student reaches the instructions page.
    TForm1 next;
    next.Button2Click();
    EXPECT_EQ(next.page4.ComboBoxExamTime->currentText(), QStringLiteral("увеличенное ×1,5"));
    choice->setCurrentIndex(0); // the run takes the stored setting, not what a box shows

    Start();
    QLabel *mark = form->ui.Panel1->findChild<QLabel *>(QStringLiteral("LabelExamTime"));
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isHidden());
    EXPECT_EQ(mark->text(), QStringLiteral("Время ×1,5"));
    EXPECT_EQ(form->ui.Label119->text(), QStringLiteral("Preparation 02:15"));
    TickUntil(6 + 3);
    EXPECT_EQ(form->RunPages.page10.Label36->text(), QStringLiteral("02:12"));
    EXPECT_EQ(form->RunPages.page10.Label36->accessibleName(), QStringLiteral("Preparation: 02:12 left"));
    EXPECT_EQ(form->RunPages.page10.Gauge2->maximum(), 135);
    QShortcut *timeLeft = nullptr;
    for (QShortcut *shortcut : form->findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::Key_F2))
            timeLeft = shortcut;
    ASSERT_TRUE(timeLeft);
    emit timeLeft->activated();
    EXPECT_EQ(LogOf({"cue TimeAsked.wav"}), std::vector<QString>{"9 cue TimeAsked.wav"});

    ASSERT_GT(TickUntilEvent(QStringLiteral("finish page")), 0);
    form->ShowFinishPage(); // the fake media only write it down
    EXPECT_TRUE(mark->isHidden());
    EXPECT_EQ(form->Playback.finish.Label94->text(), QStringLiteral("Вы можете прослушать свои ответы. Время ×1,5."));
    const auto facts = feedback::ReadAnswerFacts(StudentFolder());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->timePercent, 150);
}
