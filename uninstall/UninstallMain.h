#pragma once
// The uninstaller's window TForm2: progress of removing the trainer from this machine.
#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

extern TForm2 *Form2;
