// The finish page's additions: how much of each answer was speech, and the teacher's copy.
#include "Main.h"

#include "AnswerExport.h"
#include "AnswerStrip.h"
#include "MessageBox.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

void TForm1::ShowTalkTimes()
{
    AnswerStrip *strips[3] = {page15.WaveStrip1, page15.WaveStrip2, page15.WaveStrip3};
    QLabel *talk[3] = {page15.LabelTalk1, page15.LabelTalk2, page15.LabelTalk3};
    for (int k = 0; k < 3; ++k) {
        const QString file = RecDir + QStringLiteral("Answer%1.wav").arg(k + 1);
        try {
            AnalysedAnswer answer = AnalyseAnswerFile(file, strips[k]->width());
            talk[k]->setText(FormatTalkTime(answer.speech.speechMs));
            strips[k]->setAnswer(std::move(answer.peaks), std::move(answer.speech));
        } catch (const std::exception &) {
            // The length label already says that this answer cannot be read.
            talk[k]->clear();
            strips[k]->clear();
        }
    }
}

void TForm1::SaveAnswersForTeacher()
{
    const QString parent = ChooseAnswersFolder
        ? ChooseAnswersFolder(this)
        : QFileDialog::getExistingDirectory(this, QStringLiteral("Куда сохранить ответы"),
                                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (parent.isEmpty())
        return;
    AnswerReport report;
    report.surname = page0.Edit1->text();
    report.firstName = page0.Edit2->text();
    report.className = page0.Edit3->text();
    report.variant = page0.ComboBox1->currentText();
    report.date = QDate::currentDate();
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
