// Whole examinations on the audio rig under a real X display, with a short tick (ORVIK_TICK_MS):
// the installed data folder with the built-in variant, the wizard, "Start Test", three recorded
// answers that hold the speech played into the microphone, the finish page, "Завершить", a second
// run that overwrites the answers, and a run cancelled during the task 1 answer. A run driven by
// real key presses and mouse clicks through the X server: the space bar on the answer pages, a
// close question left open until the run has finished, a task 2 sound gone.
#include "About.h"
#include "DownVarPack.h"
#include "ExamClock.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "TrainerWindows.h"
#include "ProxySet.h"
#include "Records.h"
#include "TestSupport.h"
#include "Tolmira.h"
#include "VerSound.h"
#include "WavFile.h"
#include "viewOGE.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>

namespace {

// RMS of a WAV file's samples on the 16-bit scale.
double WavRms(const QString &path) { return Rms(audio::ReadWavSamples(path)) * 32768.0; }

class ExamEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "needs the audio rig";
        tickMs = ExamTickMs();
        ASSERT_LT(tickMs, 1000) << "set ORVIK_TICK_MS";

        // The installation: cues, melodies, the built-in variant and its catalogue entries.
        QProcess install;
        install.start(QStringLiteral("bash"), {SourceDir() + QStringLiteral("/scripts/install.sh")});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        // No vendor server (a loopback port where nothing listens): the start works offline.
        IniWriteString(env.dataFolder() + QStringLiteral("setting.ini"), QStringLiteral("install"),
                       QStringLiteral("VendorHost"), QStringLiteral("127.0.0.1:9"));

        // Speech to play into the default microphone during the answers.
        speech = env.root() + QStringLiteral("/speech.wav");
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-w"), speech,
                      QStringLiteral("Bees tell each other where to find food by dancing in the hive. "
                                     "The direction of the dance shows the way to the flowers.")});
        ASSERT_TRUE(espeak.waitForFinished(30000));
        ASSERT_TRUE(QFileInfo(speech).size() > 10000);

        // The windows, as the program creates them.
        CreateTrainerWindows();
        Form1->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Form1->isEnabled() && Form1->page0.ComboBox1->count() > 0; }, 30000))
            << "the loading window did not list the variants; boxes: " << boxes.texts().toStdString();
        ASSERT_EQ(Form1->page0.ComboBox1->currentText(), QStringLiteral("Вариант 0"));
    }

    void TearDown() override
    {
        StopSpeech();
        if (Form1) {
            Form1->Exam.Stop();
            delete Form1;
            Form1 = nullptr;
        }
    }

    int Page() const { return Form1->ui.PageControl1->currentIndex(); }

    void Click(const char *name)
    {
        auto *button = Form1->findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // From the start page through the wizard to page 9.
    void WalkToStart()
    {
        // Typed texts; the key release re-evaluates "Далее >>".
        Form1->page0.Edit1->setText(QStringLiteral("Иванов"));
        Form1->page0.Edit2->setText(QStringLiteral("Иван"));
        Form1->page0.Edit3->setText(QStringLiteral("9Б"));
        QTest::keyRelease(Form1->page0.Edit3, Qt::Key_B);
        const std::pair<const char *, int> steps[] = {{"Button5", 1}, {"Button6", 2}, {"Button2", 4},
                                                      {"Button3", 5}, {"Button4", 6}, {"Button8", 7},
                                                      {"Button9", 9}};
        for (const auto &[button, page] : steps) {
            Click(button);
            ASSERT_EQ(Page(), page) << "after " << button;
        }
    }

    // "Start Test"; the record folder is named after the date the run starts on, whatever the
    // date when the test looks for it.
    void StartTest()
    {
        runDate = QDate::currentDate();
        Click("Button12");
    }

    // Runs the event loop until page `target` shows; plays the speech into the microphone on each
    // answer page when `speak` is set.
    void RunUntilPage(int target, bool speak, int timeoutMs)
    {
        int lastPage = Page();
        QElapsedTimer clock;
        clock.start();
        meterPeak.clear();
        while (Page() != target && clock.elapsed() < timeoutMs) {
            QTest::qWait(10);
            if (QProgressBar *meter = AnswerMeter())
                meterPeak[Page()] = std::max(meterPeak[Page()], meter->value());
            if (Page() != lastPage) {
                lastPage = Page();
                SaveScreenshot();
                if (speak && (lastPage == page::Task1Rec || lastPage == page::Task2Rec || lastPage == page::Task3Rec))
                    StartSpeech(lastPage == page::Task2Rec ? 4 : 1);
            }
        }
        StopSpeech();
        ASSERT_EQ(Page(), target) << "page " << Page() << " after " << clock.elapsed() << " ms; boxes: "
                                  << boxes.texts().toStdString();
    }

    // With ORVIK_SCREENSHOT_DIR set, the window is saved once per page as page-N.png, a few
    // ticks after the page appeared.
    void SaveScreenshot()
    {
        const QString dir = qEnvironmentVariable("ORVIK_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        const QString file = dir + QStringLiteral("/page-%1.png").arg(Page());
        if (QFileInfo::exists(file))
            return;
        QTest::qWait(3 * tickMs);
        Form1->grab().save(file);
    }

    // The microphone level bar of the answer page that shows, if any.
    QProgressBar *AnswerMeter() const
    {
        switch (Page()) {
        case page::Task1Rec: return Form1->RunPages.page11.Gauge3;
        case page::Task2Rec: return Form1->RunPages.page13.Gauge15;
        case page::Task3Rec: return Form1->RunPages.page16.Gauge12;
        default: return nullptr;
        }
    }

    void StartSpeech(int times)
    {
        StopSpeech();
        // One paplay process per feed, so that stopping the feed really silences it (a shell
        // wrapper would leave its paplay children playing).
        QString file = speech;
        if (times > 1) {
            file = speech + QStringLiteral(".x%1.wav").arg(times);
            if (!QFileInfo::exists(file))
                QProcess::execute(QStringLiteral("sox"),
                                  {speech, file, QStringLiteral("repeat"), QString::number(times - 1)});
        }
        player = std::make_unique<QProcess>();
        player->start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("rig_sink_b"), file});
        player->waitForStarted();
    }
    void StopSpeech()
    {
        if (player && player->state() != QProcess::NotRunning) {
            player->kill();
            player->waitForFinished(3000);
        }
        player.reset();
    }

    // Real input through the X server (XTEST), as a keyboard and a mouse give it.
    static bool Xdo(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }
    static bool ClickAt(QWidget *widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    }
    static bool PressSpace() { return Xdo({QStringLiteral("key"), QStringLiteral("space")}); }
    static QAbstractButton *ButtonOf(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    static QMessageBox *ActiveBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && box->isActiveWindow() ? box : nullptr;
    }

    // On an answer page: "End Answer" clicked with the mouse, the question box gets a press of the
    // space bar (it must stay open; the melody goes off) and "Нет" by the mouse; then the button
    // that kept the focus gets two presses of the space bar, which switch the melody on and off and
    // do nothing else. With a window manager the window is active again once the box has closed;
    // without one (a kiosk session) it stays inactive, and the keys still reach its focused button.
    void SpaceBarOnAnswerPage(QPushButton *endAnswer, bool windowManager)
    {
        const int answerPage = Page();
        SetMessageBoxHandler({}); // real boxes
        const auto restore = qScopeGuard([this] { boxes.install(); });
        Form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        ASSERT_TRUE(Form1->Playback.MusicPlay);

        // The box runs its own event loop: it is answered from a timer that fires inside it.
        bool answered = false, spaceLeftItOpen = false;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMessageBox *box = ActiveBox();
            if (!box)
                return;
            watch.stop();
            QTest::qWait(100);
            PressSpace();
            QTest::qWait(300);
            spaceLeftItOpen = box->isVisible();
            if (QAbstractButton *no = ButtonOf(box, QStringLiteral("Нет")); no && box->isVisible())
                ClickAt(no);
            if (!QTest::qWaitFor([&] { return !box->isVisible(); }, 3000) && ButtonOf(box, QStringLiteral("Нет")))
                ButtonOf(box, QStringLiteral("Нет"))->click(); // the test goes on; the checks below fail
            answered = true;
        });
        watch.start();
        ASSERT_TRUE(ClickAt(endAnswer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000)) << "no question box";
        EXPECT_TRUE(spaceLeftItOpen) << "the space bar answered the question box";
        ASSERT_EQ(Page(), answerPage) << "the answer ended";
        EXPECT_FALSE(Form1->Playback.MusicPlay) << "the space bar in the box did not switch the melody off";

        if (windowManager) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(Form1)) << "the window manager gives the focus back";
        }
        EXPECT_EQ(Form1->focusWidget(), endAnswer) << "the clicked button keeps the focus";
        // A box that the space bar opens is recorded and answered "Нет", so that the test goes on.
        int unexpectedBoxes = 0;
        QTimer guard;
        guard.setInterval(50);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++unexpectedBoxes;
                if (QAbstractButton *no = ButtonOf(box, QStringLiteral("Нет")))
                    no->click();
            }
        });
        guard.start();
        ASSERT_TRUE(PressSpace());
        EXPECT_TRUE(QTest::qWaitFor([] { return Form1->Playback.MusicPlay; }, 2000)) << "melody still off";
        ASSERT_TRUE(PressSpace());
        EXPECT_TRUE(QTest::qWaitFor([] { return !Form1->Playback.MusicPlay; }, 2000)) << "melody still on";
        ASSERT_TRUE(PressSpace()); // on again for the rest of the run
        EXPECT_TRUE(QTest::qWaitFor([] { return Form1->Playback.MusicPlay; }, 2000)) << "melody still off";
        QTest::qWait(300);
        guard.stop();
        EXPECT_EQ(unexpectedBoxes, 0) << "the space bar pressed \"End Answer\"";
        EXPECT_EQ(Page(), answerPage);
        EXPECT_TRUE(Form1->Exam.Recording);
    }

    QString ClassFolder() const
    {
        return env.dataFolder() + QStringLiteral("Records/") + RecordDateFolderName(runDate)
            + QStringLiteral("/9Б");
    }
    QString StudentFolder() const { return ClassFolder() + QStringLiteral("/Иванов Иван/"); }
    QString Answer(int k) const { return StudentFolder() + QStringLiteral("Answer%1.wav").arg(k); }

    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    QString speech;
    std::unique_ptr<QProcess> player;
    int tickMs = 1000;
    QDate runDate; // the day of the last "Start Test"
    std::map<int, int> meterPeak; // highest level shown on each answer page during the last run
};

} // namespace

TEST_F(ExamEndToEnd, TwoRunsThenACancelledOne)
{
    const int runTimeout = 1000 * 60 + tickMs * 1200;

    // First run, speaking into the microphone during every answer.
    WalkToStart();
    StartTest();
    ASSERT_EQ(Page(), page::CountDown);
    RunUntilPage(page::Finish, true, runTimeout);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    qint64 lengths[4] = {};
    QDateTime written[4];
    QLabel *labels[4] = {nullptr, Form1->Playback.finish.Label90, Form1->Playback.finish.Label91, Form1->Playback.finish.Label92};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(QFileInfo::exists(Answer(k)));
        lengths[k] = audio::ReadWavInfo(Answer(k)).durationMs();
        written[k] = QFileInfo(Answer(k)).lastModified();
        EXPECT_EQ(labels[k]->text(), FormatAnswerLength(lengths[k]));
        EXPECT_GT(WavRms(Answer(k)), 300.0) << "the speech played into the microphone is in the answer";
    }
    // The level bars of the answer pages showed the speech.
    for (int answerPage : {page::Task1Rec, page::Task2Rec, page::Task3Rec})
        EXPECT_GT(meterPeak[answerPage], 30) << "meter of page " << answerPage;
    // Each of them shows its level as a percentage, like the sound page's.
    for (QProgressBar *meter : {Form1->RunPages.page11.Gauge3, Form1->RunPages.page13.Gauge15, Form1->RunPages.page16.Gauge12}) {
        SCOPED_TRACE(meter->objectName().toStdString());
        meter->setValue(42);
        EXPECT_TRUE(meter->isTextVisible());
        EXPECT_EQ(meter->text(), QStringLiteral("42%"));
        meter->setValue(0);
    }
    // Answers 1 and 3 last 120 ticks; answer 2 six windows of 40 ticks and the closing words.
    const double answerMs = 120.0 * tickMs;
    EXPECT_NEAR(double(lengths[1]), answerMs, answerMs * 0.2);
    EXPECT_NEAR(double(lengths[3]), answerMs, answerMs * 0.2);
    EXPECT_NEAR(double(lengths[3]), double(lengths[1]), answerMs * 0.15);
    EXPECT_GT(double(lengths[2]), 2.0 * double(lengths[1]) * 0.9);
    std::cout << "answer lengths (ms): " << lengths[1] << " " << lengths[2] << " " << lengths[3] << std::endl;

    // "Завершить": an empty start page, the same variant.
    Click("Button20");
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(Form1->page0.Edit1->text().isEmpty());
    EXPECT_TRUE(Form1->page0.Edit2->text().isEmpty());
    EXPECT_TRUE(Form1->page0.Edit3->text().isEmpty());
    EXPECT_FALSE(Form1->page0.Button5->isEnabled());
    EXPECT_EQ(Form1->page0.ComboBox1->currentText(), QStringLiteral("Вариант 0"));
    EXPECT_FALSE(Form1->Exam.StartTest);

    // Second run under the same names, in silence: every answer is replaced. The task 1 answer
    // is ended with "End Answer" after about 30 ticks.
    WalkToStart();
    StartTest();
    ASSERT_EQ(Form1->RunPages.page3.Label13->text(), QStringLiteral("05"));
    RunUntilPage(page::Task1Rec, false, runTimeout);
    QTest::qWait(30 * tickMs);
    boxes.answers = {MsgResult::Yes};
    Click("Button13");
    EXPECT_EQ(Page(), page::CountDown);
    EXPECT_EQ(Form1->ui.Label118->text(), QStringLiteral("Task 2"));
    RunUntilPage(page::Finish, false, runTimeout);
    EXPECT_NEAR(double(audio::ReadWavInfo(Answer(1)).durationMs()), 30.0 * tickMs, 10.0 * tickMs);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(QFileInfo(Answer(k)).lastModified(), written[k]);
        EXPECT_LT(WavRms(Answer(k)), 100.0) << "only the new, silent answer is in the file";
        EXPECT_LT(meterPeak[k == 1 ? page::Task1Rec : k == 2 ? page::Task2Rec : page::Task3Rec], 5);
        EXPECT_EQ(labels[k]->text(), FormatAnswerLength(audio::ReadWavInfo(Answer(k)).durationMs()));
    }
    Click("Button20");

    // Third run, cancelled by closing the window during the task 1 answer.
    WalkToStart();
    StartTest();
    RunUntilPage(page::Task1Rec, false, runTimeout);
    QTest::qWait(20 * tickMs);
    ASSERT_TRUE(Form1->Exam.Recording);
    boxes.answers = {MsgResult::Yes};
    const size_t before = boxes.boxes.size();
    EXPECT_TRUE(Form1->close());
    ASSERT_EQ(boxes.boxes.size(), before + 1);
    EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("Вы действительно хотите отменить тестирование?"));
    EXPECT_FALSE(QFileInfo::exists(StudentFolder()));
    EXPECT_TRUE(QFileInfo(ClassFolder()).isDir());
    EXPECT_TRUE(QFileInfo(ClassFolder()).dir().exists()); // the date folder
    // The cancelled run does not go on behind the closed window.
    QTest::qWait(200 * tickMs);
    EXPECT_FALSE(QFileInfo::exists(StudentFolder()));
    EXPECT_FALSE(Form1->Exam.Timer3().isActive());
    EXPECT_FALSE(Form1->Exam.Timer4().isActive());
}

// A run taken with the keyboard and the mouse through the X server. A vanished archive refuses
// the start; the space bar toggles the melody and never ends an answer; another account's files in the system's temporary folder
// change nothing; a task 2 sound that has gone is reported once and the run keeps its timing; a
// close question left open while the last answer runs out leaves the three answers.
TEST_F(ExamEndToEnd, KeysMouseAndAStaleCloseQuestion)
{
    const int runTimeout = 1000 * 60 + tickMs * 1200;
    // What another account left in the system's temporary folder.
    const QString systemTmp = qEnvironmentVariable("TMPDIR");
    ASSERT_FALSE(systemTmp.isEmpty());
    WriteFileBytes(systemTmp + QStringLiteral("/VariantText.xml"), "<not a variant>");
    WriteFileBytes(systemTmp + QStringLiteral("/ViewOGE/1.mp3"), "theirs");
    for (const QString &path : {systemTmp + QStringLiteral("/VariantText.xml"), systemTmp + QStringLiteral("/ViewOGE/1.mp3"),
                                systemTmp + QStringLiteral("/ViewOGE")})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    WalkToStart();
    // The variant's archive has vanished: "Start Test" is refused and page 9 stays.
    const QString archive = env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp");
    ASSERT_TRUE(QFile::rename(archive, archive + QStringLiteral(".away")));
    StartTest();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Тестирование не может быть начато")));
    EXPECT_EQ(Page(), page::PreStart);
    EXPECT_FALSE(Form1->Exam.Timer3().isActive());
    EXPECT_FALSE(QFileInfo::exists(StudentFolder()));
    boxes.boxes.clear();
    ASSERT_TRUE(QFile::rename(archive + QStringLiteral(".away"), archive));

    StartTest();
    ASSERT_EQ(Page(), page::CountDown) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_TRUE(Form1->tmp.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/'))) << Form1->tmp.toStdString();
    EXPECT_TRUE(Form1->RunPages.page10.Task1WordingBox->toPlainText().startsWith(QStringLiteral("Task 1.")));
    EXPECT_EQ(ReadFileBytes(systemTmp + QStringLiteral("/VariantText.xml")), "<not a variant>");
    EXPECT_EQ(QDir(systemTmp + QStringLiteral("/ViewOGE")).entryList(QDir::Files), QStringList{QStringLiteral("1.mp3")});
    // The sound of question 2 goes from the unpacked variant.
    ASSERT_TRUE(QFile::remove(Form1->tmp + QStringLiteral("3.mp3")));

    RunUntilPage(page::Task1Rec, false, runTimeout);
    SpaceBarOnAnswerPage(Form1->RunPages.page11.Button13, false);
    RunUntilPage(page::Task3Rec, false, runTimeout);
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("3.mp3"))) << boxes.boxes[0].text.toStdString();
    {
        const WindowManager wm;
        ASSERT_TRUE(wm.started) << "openbox did not start";
        SpaceBarOnAnswerPage(Form1->RunPages.page16.Button19, true);
    }

    // The close question stays open until the run has finished behind it, then "Да".
    SetMessageBoxHandler({});
    const auto restore = qScopeGuard([this] { boxes.install(); });
    bool finishedBehind = false, answered = false, closed = false, done = false;
    QString question;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox *box = ActiveBox();
        if (!box)
            return;
        watch.stop();
        question = box->text();
        finishedBehind = QTest::qWaitFor([this] { return Page() == page::Finish; }, runTimeout);
        QTest::qWait(300);
        if (QAbstractButton *yes = ButtonOf(box, QStringLiteral("Да")))
            ClickAt(yes);
        answered = QTest::qWaitFor([&] { return !box->isVisible(); }, 3000);
        if (!answered && ButtonOf(box, QStringLiteral("Нет")))
            ButtonOf(box, QStringLiteral("Нет"))->click();
    });
    watch.start();
    QTimer::singleShot(0, Form1, [&] {
        closed = Form1->close();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, runTimeout));
    EXPECT_EQ(question, QStringLiteral("Вы действительно хотите отменить тестирование?"));
    EXPECT_TRUE(finishedBehind);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Form1->isVisible());
    // All three answers stay, answers 1 and 3 at their full length.
    const double answerMs = 120.0 * tickMs;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(QFileInfo::exists(Answer(k)));
        const qint64 length = audio::ReadWavInfo(Answer(k)).durationMs();
        if (k == 2)
            EXPECT_GT(double(length), 2.0 * answerMs * 0.9);
        else
            EXPECT_NEAR(double(length), answerMs, answerMs * 0.2);
    }
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
}
