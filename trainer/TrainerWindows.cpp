#include "TrainerWindows.h"

#include "About.h"
#include "DownVarPack.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "ProxySet.h"
#include "VerSound.h"
#include "viewOGE.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

TForm1 *CreateTrainerWindows()
{
    Form1 = new TForm1();
    CreateOwnedWindows();
    return Form1;
}

TForm1 *CreateMainWindow()
{
    Form1 = new TForm1(nullptr, TForm1::HiddenPages::Later);
    return Form1;
}

void CreateOwnedWindows()
{
    Form2 = new TForm2(Form1);
    Form5 = new TForm5(Form1);
    Form6 = new TForm6(Form1);
    Form7 = new TForm7(Form1);
    Form8 = new TForm8(Form1);
    Form9 = new TForm9(Form1);
}

void ShowMainWindowAndStart(TForm1 *form)
{
    QObject::connect(form, &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The window appears first, disabled; the steps follow its first paint.
    form->DeferShowSteps = true;
    form->show();
    WaitForFirstPaint(form);
    QTimer::singleShot(0, form, [form] { form->SetUpHiddenPages(); });
    QTimer::singleShot(0, form, [] { CreateOwnedWindows(); });
    QTimer::singleShot(0, form, [form] { form->FormShowSteps(); });
}
