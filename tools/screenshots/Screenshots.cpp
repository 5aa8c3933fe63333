// orvik_screenshots OUTDIR [--all]: takes the pictures of docs/screenshots on an X display (Xvfb):
// the start page, the instructions and the finish page of the main window (with --all also
// pages 5, 6, 7 and 9), the network settings dialog with the proxy and its login on, the about
// box and the update download's wait window.
#include "About.h"
#include "Application.h"
#include "DownVarPack.h"
#include "Main.h"
#include "MessageBox.h"
#include "ProxySet.h"
#include "WavFile.h"
#include "ui_ProxySet.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString outDir;

// Waiting runs the event loop, which lets the widget lay itself out and paint before it is
// grabbed. False means that the picture could not be written.
bool Save(QWidget &widget, const QString &name)
{
    QTest::qWait(300);
    return widget.grab().save(QDir(outDir).filePath(name));
}

bool MainWindowPages(bool all)
{
    TForm1 form;
    // The global pointer refers to a local window. The guard is declared after the form and so
    // runs before the form is destroyed, on early returns too, and Form1 never points to a dead
    // window.
    Form1 = &form;
    const auto clear = qScopeGuard([] { Form1 = nullptr; });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    ResetApplicationTerminating();
    form.setEnabled(true);
    form.page0.ComboBox1->addItems({QStringLiteral("Вариант 1"), QStringLiteral("Вариант 2")});
    form.page0.Edit1->setText(QStringLiteral("Смирнова"));
    form.page0.Edit2->setText(QStringLiteral("Анна"));
    form.page0.Edit3->setText(QStringLiteral("9Б"));
    form.UpdateNextButton();
    form.page0.Edit1->setFocus();
    auto shoot = [&](int page, const QString &name) {
        form.ui.PageControl1->setCurrentIndex(page);
        return Save(form, name);
    };
    // If the first picture fails, the second is not taken. The later calls put shoot before "&&
    // ok", so they still take theirs and only the result stays false.
    bool ok = shoot(0, QStringLiteral("page0-start.png")) && shoot(4, QStringLiteral("page4-instructions.png"));
    // Makes the folder that RecDir names before the answers are written into it.
    if (!form.CreateRecDir())
        return false;
    // Three silent answers, with lengths in milliseconds. The product is 64-bit and is divided
    // before the cast to int: at 32000 bytes a second, 331200 ms would pass through 10598400000,
    // too much for an int, and end as 10598400.
    const audio::PcmFormat format = audio::AnswerFormat();
    const qint64 lengths[3] = {118500, 331200, 96400};
    for (int k = 0; k < 3; ++k)
        audio::WriteWavFile(form.RecDir + QStringLiteral("Answer%1.wav").arg(k + 1), format,
                            QByteArray(int(lengths[k] * format.byteRate() / 1000), '\0'));
    form.ShowFinishPage();
    ok = shoot(15, QStringLiteral("page15-finish.png")) && ok;
    if (all) {
        for (int page : {5, 6, 7, 9})
            ok = shoot(page, QStringLiteral("page%1.png").arg(page)) && ok;
    }
    return ok;
}

bool ProxyDialog()
{
    QWidget owner;
    // The dialog is declared after its owner and so destroyed first, which takes it off the
    // owner's list of children; the owner does not delete it a second time.
    TForm6 dialog(&owner);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    // click() flips the box and sends the clicked signal as a user's click would, which setChecked
    // does not.
    dialog.ui->CheckBox1->click();
    dialog.ui->CheckBox2->click();
    dialog.ui->Edit1->setText(QStringLiteral("proxy.school.local"));
    dialog.ui->Edit2->setText(QStringLiteral("3128"));
    dialog.ui->Edit3->setText(QStringLiteral("teacher"));
    dialog.ui->Edit4->setText(QStringLiteral("секрет42"));
    dialog.ui->Edit1->setFocus();
    return Save(dialog, QStringLiteral("proxy-settings.png"));
}

bool UpdateWindows()
{
    TForm7 about;
    about.show();
    if (!QTest::qWaitForWindowExposed(&about) || !Save(about, QStringLiteral("about-box.png")))
        return false;
    TForm9 wait;
    wait.setWindowTitle(QStringLiteral("Пожалуйста, подождите. Идёт загрузка обновления..."));
    wait.Label1->setText(QStringLiteral("Загрузка модуля обновления"));
    wait.ShowCentredOver(nullptr);
    if (!QTest::qWaitForWindowExposed(&wait))
        return false;
    // Shows the bar at 42.5 percent.
    wait.SetProgress(1700000, 4000000);
    return Save(wait, QStringLiteral("update-wait.png"));
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables are set before the application object exists, so that it starts with the
    // temporary folder in place of the user's own data. The folder is declared first and therefore
    // removed last.
    QTemporaryDir data;
    qputenv("ALLUSERSPROFILE", data.path().toUtf8());
    qputenv("ORVIK_REGISTRY_DIR", (data.path() + QStringLiteral("/registry")).toUtf8());
    OrvikApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    // Nobody is there to press a button, so each box is answered with Ok at once.
    SetMessageBoxHandler([](const MessageBoxRequest &) { return MsgResult::Ok; });
    // The first part that fails stops the ones after it and makes the exit code 1.
    const bool ok = MainWindowPages(app.arguments().contains(QStringLiteral("--all"))) && ProxyDialog()
        && UpdateWindows();
    return ok ? 0 : 1;
}
