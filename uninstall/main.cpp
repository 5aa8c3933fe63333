// Uninstall: removes the trainer, its data folder and its entries from this machine.
#include "Application.h"
#include "MessageBox.h"
#include "UninstallMain.h"


int main(int argc, char *argv[])
{
    OrvikApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("Удаление OrvikОГЭ English Персональный"));
    Form2 = new TForm2();
    QObject::connect(Form2, &TForm2::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    Form2->show();
    const int result = app.exec();
    delete Form2;
    return EndProcess(result);
}
