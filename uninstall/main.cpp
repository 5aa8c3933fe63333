// Uninstall: removes the trainer, its data folder and its entries from this machine.
#include "Application.h"
#include "MessageBox.h"
#include "UninstallMain.h"

int main(int argc, char *argv[])
{
    OrvikApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("Удаление OrvikОГЭ English Персональный"));
    Form2 = new TForm2();
    Form2->setAttribute(Qt::WA_DeleteOnClose);
    Form2->show();
    return app.exec();
}
