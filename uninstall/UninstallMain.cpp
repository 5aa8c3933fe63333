#include "UninstallMain.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Удаление OrvikОГЭ English Персональный"));
    setFixedSize(413, 305);
}
