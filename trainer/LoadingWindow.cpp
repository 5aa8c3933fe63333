#include "LoadingWindow.h"

TForm5 *Form5 = nullptr;

TForm5::TForm5(QWidget *parent) : QDialog(parent) {}

void TForm5::ShowAndStart() {}
