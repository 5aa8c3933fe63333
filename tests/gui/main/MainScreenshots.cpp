// Takes pictures of the start page, the instructions and the finish page for the docs.
// Run on an X display (Xvfb): main_window_screenshots <output folder> [--all]
#include "Application.h"
#include "Main.h"
#include "MessageBox.h"
#include "WavFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Builds the real main window over a throwaway data folder, fills in a sample student and saves
// chosen pages as PNG files. Returns 1 if the window is never exposed or the record folder can't
// be made.
int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("ALLUSERSPROFILE", data.path().toUtf8());
    qputenv("ORVIK_REGISTRY_DIR", (data.path() + QStringLiteral("/registry")).toUtf8());
    OrvikApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // --all as the second argument adds the other instruction pages and page 9.
    QDir().mkpath(out);
    // Answers each message box with Ok, so none waits for a click in an unattended run.
    SetMessageBoxHandler([](const MessageBoxRequest &) { return MsgResult::Ok; });

    TForm1 form;
    Form1 = &form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    ResetApplicationTerminating();
    form.setEnabled(true);
    form.page0.ComboBox1->addItems({QStringLiteral("Вариант 1"), QStringLiteral("Вариант 2")});
    form.page0.Edit1->setText(QStringLiteral("Смирнова"));
    form.page0.Edit2->setText(QStringLiteral("Анна"));
    form.page0.Edit3->setText(QStringLiteral("9Б"));
    // setText sends no key release, which is what normally re-evaluates the button.
    form.UpdateNextButton();
    form.page0.Edit1->setFocus();
    auto shoot = [&](int page, const QString &name) {
        form.ui.PageControl1->setCurrentIndex(page);
        // Runs the event loop so the page is laid out and painted before the grab.
        QTest::qWait(300);
        form.grab().save(QDir(out).filePath(name));
    };
    shoot(0, QStringLiteral("page0-start.png"));
    shoot(4, QStringLiteral("page4-instructions.png"));

    // Builds the folder path from the three fields filled in above.
    if (!form.CreateRecDir())
        return 1;
    const audio::PcmFormat format = audio::AnswerFormat();
    // Milliseconds; the finish page drops the fraction, so 118500 reads 01:58.
    const qint64 lengths[3] = {118500, 331200, 96400};
    for (int k = 0; k < 3; ++k)
        audio::WriteWavFile(form.RecDir + QStringLiteral("Answer%1.wav").arg(k + 1), format,
                            QByteArray(int(lengths[k] * format.byteRate() / 1000), '\0'));
    // Needs the WAV files in place: a missing answer shows "--:--".
    form.ShowFinishPage();
    shoot(15, QStringLiteral("page15-finish.png"));
    if (app.arguments().contains(QStringLiteral("--all"))) {
        for (int page : {5, 6, 7, 9})
            shoot(page, QStringLiteral("page%1.png").arg(page));
    }
    return 0;
}
