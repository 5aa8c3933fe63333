// OrvikOGE_Eng: the trainer for the oral part of the grade-9 English examination.
#include "Application.h"
#include "Desktop.h"
#include "FirstPaint.h"
#include "Installation.h"
#include "Main.h"
#include "MessageBox.h"
#include "Paths.h"
#include "TrainerWindows.h"

#include <QIcon>
#include <QPointer>

int main(int argc, char *argv[])
{
    // Qt's FFmpeg media back end plays and seeks reliably; GStreamer stays the fallback.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The fonts are read on a worker thread while the application and the main window are set up.
    firstpaint::StartFonts();
    OrvikApplication app(argc, argv);
    firstpaint::StartWithApplication();
    // Window class; the data folder checked, made and seeded from a package. A data folder that
    // other accounts could control closes the program before anything is written into it.
    if (const QString refusal = installation::StartInstalledProgram(); !refusal.isEmpty()) {
        ShowMessageBox(nullptr, QStringLiteral("Папка данных недоступна"), refusal, MsgIcon::Error);
        return EndProcess(1);
    }
    if (const QString notice = installation::PrivacyNotice(DataFolder()); !notice.isEmpty())
        ShowMessageBox(nullptr, QStringLiteral("Папка данных открыта для других"), notice, MsgIcon::Warning);
    SetApplicationTitle(QStringLiteral("Станция записи ответов OrvikОГЭ English Персональная версия"));
    app.setQuitOnLastWindowClosed(false);
    // Held while the trainer runs (released by the system however it ends): the uninstaller
    // refuses to remove the data folder while any account uses it.
    const desktop::RunLock runLock(ToPath(RunLockFile()));

    const QPointer<TForm1> mainWindow(CreateMainWindow());
    app.setWindowIcon(QIcon(firstpaint::Picture("appicon"))); // before any window is shown
    ShowMainWindowAndStart(Form1);
    firstpaint::Finish();
    if (!mainWindow)
        return EndProcess(0); // closed before the event loop began
    const int result = app.exec();

    // Every answer file and setting is closed and written by now. Qt's sound-server teardown at
    // process exit now and then aborts inside libpulse, so the windows go first and the process
    // ends here, without the library's exit-time teardown.
    delete mainWindow.data();
    return EndProcess(result);
}
