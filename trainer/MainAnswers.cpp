// The finish page's additions: how much of each answer was speech, and the teacher's copy.
#include "Main.h"

#include "AnswerExport.h"
#include "AnswerFeedback.h"
#include "AnswerStrip.h"
#include "ExamClock.h"
#include "MessageBox.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

// Fills the finish page's three answer rows, copies the answers to a folder for the teacher, and
// runs the "not heard" notice during recording. The first two work from the files in RecDir: one
// analyses Answer1.wav to Answer3.wav, the other passes the folder to ExportAnswers with the
// details typed on page0. The notice is one label, built hidden by CreateSilenceNotices, which
// must run before WatchForSilence receives microphone levels and shows or hides it.
void TForm1::ShowTalkTimes()
{
    AnswerStrip *strips[3] = {Playback.finish.WaveStrip1, Playback.finish.WaveStrip2, Playback.finish.WaveStrip3};
    QLabel *talk[3] = {Playback.finish.LabelTalk1, Playback.finish.LabelTalk2, Playback.finish.LabelTalk3};
    for (int k = 0; k < 3; ++k) {
        const QString file = RecDir + QStringLiteral("Answer%1.wav").arg(k + 1);
        try {
            AnalysedAnswer answer = AnalyseAnswerFile(file, strips[k]->width());
            talk[k]->setText(FormatTalkTime(answer.speech.speechMs));
            // Moves both parts out of answer, so the talk time has to be read from answer.speech
            // before this line.
            strips[k]->setAnswer(std::move(answer.peaks), std::move(answer.speech));
        } catch (const std::exception &) {
            // The length label already says that this answer cannot be read.
            talk[k]->clear();
            // Clearing both the label and the strip keeps an earlier answer's result from staying
            // beside a file that failed; the loop then goes on with the next answer.
            strips[k]->clear();
        }
    }
}

void TForm1::SaveAnswersForTeacher()
{
    // ChooseAnswersFolder, when set, replaces the system's folder dialog.
    const QString parent = ChooseAnswersFolder
        ? ChooseAnswersFolder(this)
        : QFileDialog::getExistingDirectory(this, QStringLiteral("Куда сохранить ответы"),
                                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // An empty path means that the dialog was cancelled, so nothing is written and no message
    // appears.
    if (parent.isEmpty())
        return;
    AnswerReport report;
    report.surname = page0.Edit1->text();
    report.firstName = page0.Edit2->text();
    report.className = page0.Edit3->text();
    report.variant = page0.ComboBox1->currentText();
    report.date = QDate::currentDate();
    // The finish page's figures when its analysis has ended, else those kept beside the answers.
    report.figures = Feedback->Figures();
    if (!report.figures)
        report.figures = feedback::ReadKeptFigures(RecDir);
    try {
        const QString folder = ExportAnswers(RecDir, parent, report);
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Ответы сохранены в папку\n%1\n\nОткройте в ней файл «%2».")
                           .arg(QDir::toNativeSeparators(folder), AnswerReportPageName()),
                       MsgIcon::Information);
    } catch (const std::exception &error) {
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Ответы сохранить не удалось.\n%1").arg(QString::fromUtf8(error.what())),
                       MsgIcon::Error);
    }
}

void TForm1::CreateSilenceNotices()
{
    // In the header band, between the page's title and the clocks: it covers nothing the
    // student reads or clicks.
    auto *notice = new QLabel(QStringLiteral("Вас не слышно. Проверьте микрофон."), ui.Label118->parentWidget());
    notice->setObjectName(QStringLiteral("SilenceNotice"));
    notice->setGeometry(250, 9, 340, 30);
    notice->setAlignment(Qt::AlignCenter);
    notice->setToolTip(QStringLiteral("Микрофон ничего не слышит уже несколько секунд. Проверьте, что он "
                                      "подключён и включён, и говорите громче."));
    notice->setStyleSheet(QStringLiteral("QLabel { background: #fff4d6; color: #8a4b00; border: 1px solid #e0b050;"
                                         " border-radius: 4px; font-weight: bold; }"));
    // Shown while the student speaks: it never takes the keyboard or the mouse.
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->hide();
    SilenceNoticeLabel = notice;
    // WatchForSilence takes its times from this clock, so it is started together with the label.
    SilenceClock.start();
}

QLabel *TForm1::SilenceNotice(int pageIndex) const
{
    return page::IsAnswerPage(pageIndex) ? SilenceNoticeLabel : nullptr;
}

// Called with each level the sound page hears. A null notice means no recording or no answer page,
// and ends the watch; otherwise the level and the time go to AnswerSilence, which decides whether
// to show the label.
void TForm1::WatchForSilence(int level)
{
    QLabel *notice = Exam.Recording ? SilenceNotice(ui.PageControl1->currentIndex()) : nullptr;
    if (!notice) {
        // Only the first level after an answer ends gets in here. The label is hidden through the
        // member because notice is null in this branch.
        if (AnswerSilence.active()) {
            AnswerSilence.Stop();
            SilenceNoticeLabel->hide();
        }
        return;
    }
    if (!AnswerSilence.active())
        AnswerSilence.Start(SilenceClock.elapsed());
    const bool show = AnswerSilence.Feed(level, SilenceClock.elapsed());
    // The label is touched only when its state changes, not at every level.
    if (show != notice->isVisible()) {
        notice->raise();
        notice->setVisible(show);
    }
}
