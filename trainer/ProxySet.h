#pragma once
// Network settings dialog: the proxy and its login, stored in section "options" of the settings
// file. Shown, not modal, by the start page's network settings button; the main window stays
// disabled while it is open.
#include <QDialog>

#include <memory>

namespace Ui {
class TForm6;
}

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);
    ~TForm6() override;

    std::unique_ptr<Ui::TForm6> ui;

    // The settings file the dialog reads and writes (the data folder's "setting.ini").
    QString SettingsFile() const;

    void FormShow();        // loads the controls from the settings (each time it is shown)
    void PreFill();         // start-up pre-fill: as FormShow, a missing ProxyCon counting as "True"
    void CheckBox1Click();  // enabling of the group
    void CheckBox2Click();  // enabling of the login fields
    // Port field: true when the key press is to be discarded (only digits and backspace pass).
    bool Edit2KeyPress(const QKeyEvent *event) const;
    void BitBtn1Click();    // "OK": saves and closes
    void BitBtn2Click();    // "Отмена": closes, writes nothing
    void FormClose();       // enables the main window

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Load(const QString &missingProxyCon);
    void ApplyEnabling();
};

extern TForm6 *Form6;
