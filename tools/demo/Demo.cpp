// orvik_demo OUTDIR SPEECH.wav: starts the trainer's windows, walks the wizard like a student
// (typing the names, clicking "Далее >>" and "Start Test"), lets a whole examination run while
// SPEECH.wav is played into the microphone during each answer, saves the teacher's copy and a
// picture of every page into OUTDIR, and ends after "Завершить".
#include "About.h"
#include "AnswerFeedback.h"
#include "Application.h"
#include "DownVarPack.h"
#include "ExamClock.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "TrainerWindows.h"
#include "MessageBox.h"
#include "ProxySet.h"
#include "VerSound.h"
#include "viewOGE.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

QString outDir;
int shot = 0;

void Say(const QString &text)
{
    std::printf("demo: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void Picture(const QString &name)
{
    QTest::qWait(250);
    const QString file = QStringLiteral("%1/%2-%3.png").arg(outDir).arg(++shot, 2, 10, QLatin1Char('0')).arg(name);
    Form1->grab().save(file);
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void Click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types `text` key by key (Cyrillic letters have no key codes of their own in the test library).
void Type(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_A, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_A, QString(c), Qt::NoModifier);
        QTest::qWait(40);
    }
}

int Page()
{
    return Form1->ui.PageControl1->currentIndex();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    OrvikApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvik_demo OUTDIR SPEECH.wav\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    const QString speech = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    SetApplicationTitle(QStringLiteral("Станция записи ответов OrvikОГЭ English Персональная версия"));
    app.setQuitOnLastWindowClosed(false);
    // A demonstration has nobody to answer boxes: every box is shown in the output and answered "No".
    SetMessageBoxHandler([](const MessageBoxRequest &box) {
        Say(QStringLiteral("message box: %1").arg(box.text));
        return box.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    });

    CreateTrainerWindows();
    Form1->show();
    if (!WaitFor([] { return Form1->isEnabled() && Form1->page0.ComboBox1->count() > 0; }, 60000)) {
        Say(QStringLiteral("the variants were not listed"));
        return 1;
    }

    // The student identifies and walks the wizard.
    Type(Form1->page0.Edit1, QStringLiteral("Петрова"));
    Type(Form1->page0.Edit2, QStringLiteral("Анна"));
    Type(Form1->page0.Edit3, QStringLiteral("9В"));
    Picture(QStringLiteral("start"));
    const char *const wizard[] = {"Button5", "Button6", "Button2", "Button3", "Button4", "Button8", "Button9"};
    for (const char *name : wizard) {
        auto *button = Form1->findChild<QAbstractButton *>(QLatin1String(name));
        if (!button || !button->isEnabled()) {
            Say(QStringLiteral("cannot click %1 on page %2").arg(QLatin1String(name)).arg(Page()));
            return 1;
        }
        Click(button);
        Picture(QStringLiteral("page%1").arg(Page()));
    }

    // The examination: a picture of every page, speech into the microphone on the answer pages.
    Say(QStringLiteral("Start Test (tick %1 ms)").arg(ExamTickMs()));
    Click(Form1->page9.Button12);
    std::unique_ptr<QProcess> voice;
    int lastPage = -1;
    QElapsedTimer clock;
    clock.start();
    while (Page() != page::Finish && clock.elapsed() < 20 * 60 * 1000) {
        QTest::qWait(20);
        if (Page() == lastPage)
            continue;
        lastPage = Page();
        if (voice) {
            voice->kill();
            voice->waitForFinished(2000);
            voice.reset();
        }
        if (lastPage == page::Task1Rec || lastPage == page::Task2Rec || lastPage == page::Task3Rec) {
            voice = std::make_unique<QProcess>();
            voice->start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("rig_sink_b"), speech});
        }
        Say(QStringLiteral("page %1: %2").arg(lastPage).arg(Form1->ui.Label118->text()));
        QTest::qWait(3 * ExamTickMs());
        Form1->grab().save(QStringLiteral("%1/%2-page%3.png").arg(outDir).arg(++shot, 2, 10, QLatin1Char('0')).arg(lastPage));
    }
    if (voice)
        voice->kill();
    if (Page() != page::Finish) {
        Say(QStringLiteral("the examination did not reach the finish page"));
        return 1;
    }
    Picture(QStringLiteral("finish"));
    // The answers' figures come from a worker a little later.
    QElapsedTimer analysis;
    analysis.start();
    while (Form1->Feedback && Form1->Feedback->Busy() && analysis.elapsed() < 3 * 60 * 1000)
        QTest::qWait(200);
    Picture(QStringLiteral("finish-figures"));

    // The teacher's copy, and the answers themselves.
    Form1->ChooseAnswersFolder = [](QWidget *) { return outDir; };
    Click(Form1->Playback.finish.ButtonSaveAnswers);
    for (const QString &name : {QStringLiteral("Answer1.wav"), QStringLiteral("Answer2.wav"),
                                QStringLiteral("Answer3.wav"), QStringLiteral("Answers.json"),
                                QStringLiteral("Figures.json")})
        QFile::copy(Form1->RecDir + name, outDir + QLatin1Char('/') + name);
    Click(Form1->Playback.finish.Button20);
    Picture(QStringLiteral("next-student"));
    Say(QStringLiteral("done"));
    delete Form1;
    return EndProcess(0);
}
