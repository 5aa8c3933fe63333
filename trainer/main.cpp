// OrvikOGE_Eng: the trainer for the oral part of the grade-9 English examination.
#include "Application.h"
#include "Desktop.h"
#include "FirstPaint.h"
#include "Installation.h"
#include "Main.h"
#include "MessageBox.h"
#include "Paths.h"
#include "TrainerWindows.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Handles events until the window has been exposed (and so painted), for two seconds at most.
void WaitForFirstPaint(QWidget *window)
{
    const QPointer<QWidget> guard(window);
    QTimer wake; // the wait below never sleeps longer than this
    wake.start(50);
    QElapsedTimer waited;
    waited.start();
    while (guard && guard->windowHandle() && !guard->windowHandle()->isExposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's FFmpeg media back end plays and seeks reliably; GStreamer stays the fallback.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The fonts are read on another core while the application and the main window are set up.
    firstpaint::StartFonts();
    OrvikApplication app(argc, argv);
    installation::StartInstalledProgram(); // window class; the data folder seeded from a package
    firstpaint::StartImageFormats();
    SetApplicationTitle(QStringLiteral("Станция записи ответов OrvikОГЭ English Персональная версия"));
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(firstpaint::Pixmap(QStringLiteral(":/pictures/appicon.png"))));
    // Held while the trainer runs (released by the system however it ends): the uninstaller
    // refuses to remove the data folder while any account uses it.
    const desktop::RunLock runLock(ToPath(RunLockFile()));

    const QPointer<TForm1> mainWindow(CreateMainWindow());
    QObject::connect(Form1, &QObject::destroyed, &app, &QCoreApplication::quit);
    Form1->setAttribute(Qt::WA_DeleteOnClose);
    // The first paint shows the window disabled: the gray look of its two large pictures is made
    // on another core meanwhile.
    firstpaint::StartDisabledLook(Form1->page0.ImageWelcome);
    firstpaint::StartDisabledLook(Form1->ui.Image34);
    // The window appears first, disabled; its hidden pages, the other windows, the devices, the
    // meter, the loading window and the update check follow its first paint, before the event
    // loop proper (as they would inside show()).
    Form1->DeferShowSteps = true;
    Form1->show();
    WaitForFirstPaint(Form1);
    if (mainWindow) {
        mainWindow->SetUpHiddenPages();
        CreateOwnedWindows();
        mainWindow->FormShowSteps();
    }
    firstpaint::Finish();
    const int result = app.exec();

    // Every answer file and setting is closed and written by now. Qt's sound-server teardown at
    // process exit now and then aborts inside libpulse, so the windows go first and the process
    // ends here, without the library's exit-time teardown.
    delete mainWindow.data();
    return EndProcess(result);
}
