// An answer page whose recording hears only silence shows "Вас не слышно" after eight seconds,
// and hides it within a second of speech; an answer with speech never shows it. The notice
// never takes the keyboard focus.
#include "ExamClock.h"
#include "Main.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SilenceNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "needs the audio rig";
        speech = dir.filePath("speech.wav");
        ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-w", speech,
                                                  "I like to read books in the evening, especially "
                                                  "adventure stories and books about animals and travel"}), 0);
        form = new TForm1();
        Form1 = form;
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form);
        ASSERT_TRUE(form->Sound.VisualSoundMicLevel()) << boxes.texts().toStdString();
        // An answer page with its recording running, as the run leaves it (the loading window,
        // absent here, would have enabled the window).
        form->setEnabled(true);
        form->ui.PageControl1->setCurrentIndex(page::Task1Rec);
        form->Exam.Recording = true;
        form->RunPages.page11.Button13->setEnabled(true);
        form->RunPages.page11.Button13->show();
        form->RunPages.page11.Button13->setFocus();
        ASSERT_EQ(form->focusWidget(), form->RunPages.page11.Button13);
        notice = form->SilenceNotice(page::Task1Rec);
        ASSERT_NE(notice, nullptr);
    }
    void TearDown() override
    {
        if (voice) {
            voice->kill();
            voice->waitForFinished(3000);
        }
        form->Exam.Recording = false;
        delete form;
        Form1 = nullptr;
    }
    void Speak()
    {
        voice = std::make_unique<QProcess>();
        voice->start("paplay", {"-d", "rig_sink_b", speech});
        ASSERT_TRUE(voice->waitForStarted());
    }

    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    QString speech;
    TForm1 *form = nullptr;
    QLabel *notice = nullptr;
    std::unique_ptr<QProcess> voice;
};

TEST_F(SilenceNotice, SilentMicrophoneShowsItSpeechHidesIt)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 12000)) << "no notice after 12 s of silence";
    EXPECT_GE(clock.elapsed(), 7900);
    EXPECT_LE(clock.elapsed(), 10000);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Вас не слышно.")));
    EXPECT_EQ(form->focusWidget(), form->RunPages.page11.Button13) << "the notice took the focus";
    EXPECT_TRUE(form->Exam.Recording);
    if (const QString shots = qEnvironmentVariable("ORVIK_SCREENSHOT_DIR"); !shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/silence-notice.png"));

    Speak();
    clock.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 3000)) << "speech did not hide the notice";
    EXPECT_LE(clock.elapsed(), 1000);

    // Leaving the page (the answer ends) takes the notice away for good.
    form->Exam.Recording = false;
    QTest::qWait(500);
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(SilenceNotice, AnswerWithSpeechNeverShowsIt)
{
    // Speech from the start and again after six seconds: never eight silent seconds in a row.
    Speak();
    QElapsedTimer clock;
    clock.start();
    bool seen = false;
    while (clock.elapsed() < 12000) {
        QTest::qWait(50);
        seen = seen || notice->isVisible();
        if (voice && voice->state() == QProcess::NotRunning && clock.elapsed() > 6000)
            Speak();
    }
    EXPECT_FALSE(seen);
}

} // namespace
