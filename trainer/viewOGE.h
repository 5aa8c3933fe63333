#pragma once
// Variant viewer: texts, tapescript and sounds of any variant.
#include <QDialog>

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);
};

extern TForm8 *Form8;
