// The finish page's talk time and waveforms, and the teacher's copy of the answers.
#include "MainTestSupport.h"
#include "AnswerFacts.h"
#include "AnswerFeedback.h"
#include "AnswerStrip.h"
#include "WavFile.h"

#include <QDialog>
#include <QTextBrowser>

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Answer1: about three seconds of speech inside ten seconds; Answer2: six seconds of silence;
// Answer3 is missing.
class FinishAnswersTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        records = env.root() + QStringLiteral("/records/");
        QDir().mkpath(records);
        const QString speech = env.root() + QStringLiteral("/speech.wav");
        ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-w", speech,
                                                  "My favourite season is summer because I can swim"}), 0);
        ASSERT_EQ(QProcess::execute("sox", {speech, records + "Answer1.wav", "pad", "3", "4"}), 0);
        speechMs = audio::ReadWavInfo(speech).durationMs();
        audio::WriteWavFile(records + "Answer2.wav", audio::AnswerFormat(), QByteArray(6 * 22050 * 2, 0));
        form->RecDir = records;
        form->page0.Edit1->setText(QStringLiteral("<b>Иванов</b>"));
        form->page0.Edit2->setText(QStringLiteral("Пётр"));
        form->page0.Edit3->setText(QStringLiteral("9А"));
    }

    QString records;
    qint64 speechMs = 0;
};

TEST_F(FinishAnswersTest, TalkTimeAndWaveformBesideEachLength)
{
    form->ShowFinishPage();
    EXPECT_EQ(form->Playback.finish.Label90->text(), QStringLiteral("00:%1").arg((speechMs + 7000) / 1000, 2, 10, QChar('0')));
    const QRegularExpression talk(QStringLiteral("^речь 0:0(\\d)$"));
    const auto match = talk.match(form->Playback.finish.LabelTalk1->text());
    ASSERT_TRUE(match.hasMatch()) << form->Playback.finish.LabelTalk1->text().toStdString();
    EXPECT_NEAR(match.captured(1).toInt(), speechMs / 1000.0, 1.0);
    EXPECT_EQ(form->Playback.finish.LabelTalk2->text(), QStringLiteral("речь 0:00"));
    EXPECT_EQ(form->Playback.finish.Label92->text(), QStringLiteral("--:--"));
    EXPECT_TRUE(form->Playback.finish.LabelTalk3->text().isEmpty());

    // The strip marks the speech where it was said: after the three seconds of lead-in.
    const SpeechAnalysis &spoken = form->Playback.finish.WaveStrip1->analysis();
    ASSERT_FALSE(spoken.spans.empty());
    EXPECT_NEAR(spoken.spans.front().startMs, 3000, 300);
    EXPECT_TRUE(form->Playback.finish.WaveStrip2->analysis().spans.empty());
    EXPECT_EQ(form->Playback.finish.WaveStrip3->analysis().totalMs, 0);
}

// The feedback lines: the page shows at once with "working", the figures follow from the worker
// (the reading check recognises the spoken sentence against the text kept beside it), the task 1
// line opens the text with the skipped words marked; "Завершить" drops them.
TEST_F(FinishAnswersTest, FeedbackLinesFromTheWorker)
{
    // The recogniser comes in with the first analysis that needs it, not with the window.
    const auto mapped = [] { return ReadFileBytes(QStringLiteral("/proc/self/maps")).contains("libpocketsphinx"); };
    EXPECT_FALSE(mapped());
    ASSERT_TRUE(feedback::WriteAnswerFacts(records, {QStringLiteral("Вариант 0"),
        QStringLiteral("My favourite season is summer because I can swim in the warm sea every day."), {}}));
    form->ShowFinishPage();
    EXPECT_EQ(form->ui.PageControl1->currentIndex(), page::Finish);
    QLabel *lines[3] = {form->Feedback->Line(0), form->Feedback->Line(1), form->Feedback->Line(2)};
    EXPECT_EQ(lines[0]->text(), QStringLiteral("Идёт разбор ответов…"));
    EXPECT_TRUE(form->Feedback->Busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Feedback->Figures().has_value(); }, 120000));
    const feedback::RecordFigures &figures = *form->Feedback->Figures();
    ASSERT_TRUE(figures.reading.analysed) << figures.reading.note.toStdString();
    EXPECT_EQ(figures.reading.wordsInText, 15);
    EXPECT_GE(figures.reading.wordsRead, 6);
    EXPECT_FALSE(figures.reading.withinTime); // the end of the text was never read
    EXPECT_TRUE(lines[0]->text().contains(QStringLiteral("из 15 слов"))) << lines[0]->text().toStdString();
    EXPECT_TRUE(lines[0]->text().contains(QStringLiteral("не дочитан")));
    EXPECT_TRUE(lines[1]->text().contains(QStringLiteral("не сохранено"))) << lines[1]->text().toStdString();
    EXPECT_TRUE(lines[2]->text().startsWith(QStringLiteral("Ответ 3: Ответа 3 нет"))) << lines[2]->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(records + QStringLiteral("Figures.json")));
    EXPECT_TRUE(mapped());

    // The text with the skipped words marked.
    emit lines[0]->linkActivated(QStringLiteral("text"));
    QDialog *view = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ReadingTextView") && w->isVisible())
            view = qobject_cast<QDialog *>(w);
    ASSERT_NE(view, nullptr);
    const QString html = view->findChild<QTextBrowser *>()->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("every")));
    EXPECT_TRUE(html.contains(QStringLiteral("line-through")));
    view->close();

    // The next student: the lines go, and an analysis still running never writes into the page.
    QFile::remove(records + QStringLiteral("Figures.json"));
    form->ShowFinishPage();
    EXPECT_TRUE(form->Feedback->Busy());
    form->Button20Click();
    for (QLabel *line : lines)
        EXPECT_TRUE(line->text().isEmpty());
    QTest::qWait(3000);
    for (QLabel *line : lines)
        EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
    EXPECT_FALSE(form->Feedback->Figures().has_value());
}

// The window goes while the analysis runs: it is stopped, nothing crashes.
TEST_F(FinishAnswersTest, WindowClosedDuringTheAnalysis)
{
    ASSERT_TRUE(feedback::WriteAnswerFacts(records, {QStringLiteral("Вариант 0"), QStringLiteral("My favourite season."), {}}));
    form->ShowFinishPage();
    EXPECT_TRUE(form->Feedback->Busy());
    QElapsedTimer clock;
    clock.start();
    form.reset();
    Form1 = nullptr;
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(FinishAnswersTest, FeedbackLinesSayWhatIsMissing)
{
    struct Case {
        feedback::RecordFigures figures;
        int line;
        const char *expected;
    };
    feedback::RecordFigures noModule;
    noModule.reading.note = QStringLiteral("Не удалось загрузить модуль распознавания речи <x>.");
    feedback::RecordFigures dialogue;
    dialogue.dialogue.analysed = true;
    dialogue.dialogue.secondsSpoken = {12.4, 0.2, 30, 8, 9, 10};
    dialogue.dialogue.emptyAnswers = 1;
    feedback::RecordFigures monologue;
    monologue.monologue.analysed = true;
    monologue.monologue.secondsSpoken = 95;
    monologue.monologue.longestPauseS = 4.4;
    monologue.monologue.approxWords = 180;
    monologue.monologue.approxWordsPerMinute = 113.7;
    const Case cases[] = {
        {noModule, 0, "Ответ 1: Не удалось загрузить модуль распознавания речи &lt;x&gt;."},
        {dialogue, 1, "Ответ 2: речь в шести ответах, с: 12 · <b style=\"color:#b00000\">0</b> · 30 · 8 · 9 · 10 (без ответа: 1)."},
        {monologue, 2, "Ответ 3: речь 1:35 из 2:00, самая длинная пауза 4 с, примерно 180 слов (около 114 в минуту)."},
    };
    for (const Case &c : cases) {
        const QString line = c.line == 0   ? AnswerFeedback::ReadingLine(c.figures.reading)
                             : c.line == 1 ? AnswerFeedback::DialogueLine(c.figures.dialogue)
                                           : AnswerFeedback::MonologueLine(c.figures.monologue);
        EXPECT_EQ(line, QString::fromUtf8(c.expected));
    }
    // A run with extended time is measured against its own, longer limits.
    feedback::ReadingFigures read;
    read.analysed = true;
    read.withinTime = true;
    EXPECT_TRUE(AnswerFeedback::ReadingLine(read, 150).contains(QStringLiteral("текст дочитан за 3 минуты")));
    EXPECT_TRUE(AnswerFeedback::MonologueLine(monologue.monologue, 200).startsWith(QStringLiteral("Ответ 3: речь 1:35 из 4:00,")));
}

TEST_F(FinishAnswersTest, TeachersCopyIsSmallPlayableAndEscaped)
{
    const QString target = env.root() + QStringLiteral("/teacher");
    QDir().mkpath(target);
    form->ChooseAnswersFolder = [&](QWidget *) { return target; };
    form->ShowFinishPage();
    form->Playback.finish.ButtonSaveAnswers->click();
    form->Playback.finish.ButtonSaveAnswers->click(); // a second copy never overwrites the first
    ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Information);

    const QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(folders, QStringList({QStringLiteral("Ответы _b_Иванов__b_ Пётр 9А %1").arg(QDate::currentDate().toString("dd_MM_yyyy")),
                                    QStringLiteral("Ответы _b_Иванов__b_ Пётр 9А %1 (2)").arg(QDate::currentDate().toString("dd_MM_yyyy"))}));
    const QDir copy(target + QLatin1Char('/') + folders[0]);
    EXPECT_EQ(copy.entryList(QDir::Files, QDir::Name),
              QStringList({"Answer1.opus", "Answer2.opus", QStringLiteral("Ответы.html")}));

    for (int k = 1; k <= 2; ++k) {
        const QString opus = copy.filePath(QStringLiteral("Answer%1.opus").arg(k));
        const QString wav = records + QStringLiteral("Answer%1.wav").arg(k);
        EXPECT_LE(QFileInfo(opus).size() * 8, QFileInfo(wav).size()) << k;
        // A standard player reads it, with the answer's length.
        QProcess discoverer;
        discoverer.start("gst-discoverer-1.0", {opus});
        ASSERT_TRUE(discoverer.waitForFinished(20000));
        const QString report = QString::fromUtf8(discoverer.readAllStandardOutput());
        EXPECT_TRUE(report.contains(QStringLiteral("Opus"), Qt::CaseInsensitive)) << report.toStdString();
        const auto duration = QRegularExpression(QStringLiteral("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)")).match(report);
        ASSERT_TRUE(duration.hasMatch()) << report.toStdString();
        const double seconds = duration.captured(2).toInt() * 60 + duration.captured(3).toDouble();
        EXPECT_NEAR(seconds * 1000, audio::ReadWavInfo(wav).durationMs(), 100) << k;
    }

    const QString html = QString::fromUtf8(ReadFileBytes(copy.filePath(QStringLiteral("Ответы.html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Иванов&lt;/b&gt; Пётр")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Иванов")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"Answer1.opus\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"Answer2.opus\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr id=\"answer3\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("нет записи")));
    EXPECT_TRUE(html.contains(QStringLiteral(">%1<").arg(form->Playback.finish.Label90->text())));
    EXPECT_TRUE(html.contains(QStringLiteral(">0:00<"))); // the silent answer's talk time
    // A browser opens the page with its players and figures.
    QProcess browser;
    const QString profile = env.root() + QStringLiteral("/browser-profile");
    browser.start("chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                               "--disable-background-networking", "--disable-component-update", "--disable-sync",
                               "--user-data-dir=" + profile, "--dump-dom",
                               QUrl::fromLocalFile(copy.filePath(QStringLiteral("Ответы.html"))).toString()});
    ASSERT_TRUE(browser.waitForFinished(60000));
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    EXPECT_EQ(dom.count(QStringLiteral("<audio")), 2) << dom.toStdString();
    EXPECT_TRUE(dom.contains(QStringLiteral("&lt;b&gt;Иванов&lt;/b&gt; Пётр")));
    EXPECT_TRUE(dom.contains(QStringLiteral("9А")));

    // The recordings themselves are untouched.
    EXPECT_TRUE(QFileInfo::exists(records + "Answer1.wav"));
}

TEST_F(FinishAnswersTest, FailedCopyLeavesNothingAndSaysWhy)
{
    const QString target = env.root() + QStringLiteral("/no such folder");
    form->ChooseAnswersFolder = [&](QWidget *) { return target; };
    form->ShowFinishPage();
    form->Playback.finish.ButtonSaveAnswers->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("Ответы сохранить не удалось.")));
    EXPECT_FALSE(QFileInfo::exists(target));

    // A cancelled dialog does nothing at all.
    form->ChooseAnswersFolder = [](QWidget *) { return QString(); };
    form->Playback.finish.ButtonSaveAnswers->click();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

} // namespace

// A row's play and stop buttons take each other's place, and the keyboard focus goes with them:
// Space on play starts the answer and leaves the focus on stop (play, covered, is no Tab stop);
// Space on stop ends it and gives the focus back to play in the same row. An answer that cannot
// be played leaves the focus on its play button.
TEST_F(FinishAnswersTest, FocusFollowsTheVisibleButtonOfTheRow)
{
    form->ShowFinishPage();
    auto &f = form->Playback.finish;
    ASSERT_EQ(form->focusWidget(), f.SpeedButton8);
    QTest::keyClick(f.SpeedButton8, Qt::Key_Space);
    EXPECT_TRUE(form->Playback.MusicPlay);
    EXPECT_EQ(form->focusWidget(), f.SpeedButton12);
    EXPECT_TRUE(f.SpeedButton8->isHidden());
    EXPECT_FALSE(f.SpeedButton12->isHidden());
    QTest::keyClick(f.SpeedButton12, Qt::Key_Space);
    EXPECT_FALSE(form->Playback.MusicPlay);
    EXPECT_EQ(form->focusWidget(), f.SpeedButton8);
    EXPECT_FALSE(f.SpeedButton8->isHidden());
    EXPECT_TRUE(f.SpeedButton12->isHidden());

    // Another row's play takes over from a playing row: that row's stop gives way to its play.
    QTest::keyClick(f.SpeedButton8, Qt::Key_Space);
    f.SpeedButton9->setFocus();
    QTest::keyClick(f.SpeedButton9, Qt::Key_Space);
    EXPECT_EQ(form->focusWidget(), f.SpeedButton13);
    EXPECT_FALSE(f.SpeedButton8->isHidden());
    EXPECT_TRUE(f.SpeedButton12->isHidden());
    form->Playback.StopAnswerPlayback();
    EXPECT_EQ(form->focusWidget(), f.SpeedButton9);

    f.SpeedButton10->setFocus(); // Answer3.wav is missing
    QTest::keyClick(f.SpeedButton10, Qt::Key_Space);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(form->focusWidget(), f.SpeedButton10);
    EXPECT_TRUE(f.SpeedButton14->isHidden());
}
