#pragma once
// About box: the program's name, version, the vendor's site and support address, the credits
// and the switch of the automatic update check (setting VerUpdate, written at once; it takes
// effect at the next start). Shown, not modal, from the help menu.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Label1 = nullptr; // "OrvikОГЭ English"
    QLabel *Label2 = nullptr; // "персональный"
    QLabel *Label3 = nullptr; // "Версия 1.6"
    QLabel *Label6 = nullptr; // the vendor's site; a click opens it
    QLabel *Label7 = nullptr; // "Техническая поддержка: " + address
    QPlainTextEdit *Memo1 = nullptr; // credits
    QCheckBox *CheckBox1 = nullptr;  // "Проверять обновления программы автоматически"

    // The settings file read and written (the data folder's "setting.ini").
    QString SettingsFile() const;

    void FormCreate() {}
    void FormShow();       // site and support address from the settings; VerUpdate into CheckBox1
    void CheckBox1Click(); // writes VerUpdate "True" or "False"
    void Label6Click();    // opens the site in the default browser

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TForm7 *Form7;
