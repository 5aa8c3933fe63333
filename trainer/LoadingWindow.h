#pragma once
// Loading window: fills the variant list at start-up.
#include <QDialog>

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
    // Shows the window and starts its one-tick timer (the main window is disabled meanwhile).
    void ShowAndStart();
};

extern TForm5 *Form5;
