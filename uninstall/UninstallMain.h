#pragma once
// The uninstaller's window TForm2: removes the trainer from this machine and shows the progress.
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// Names of the installation, shared with the installer's helper and the tests.
namespace uninstall {
QString DisplayName();          // "OrvikОГЭ English Персональный"
QString UninstallerFile();      // ALLUSERSPROFILE + the uninstaller's own file name
QString UninstallKey();         // the entry in the list of installed programs (HKCU)
QString ShellFoldersKey();      // where "Programs" and "Desktop" are read (HKCU)
QString ShortcutFileName();     // the desktop shortcut's file name
// The per-user installation's registry values exist (scripts/install.sh wrote them); without
// them the trainer came from the system's package and the uninstaller refuses (PackageRefusal).
bool PerUserInstallation();
QString PackageRefusal();
// The data folder the uninstaller removes: the account's own one. A folder shared by the
// machine's accounts (machine-wide mode) is never removed; then the account's own per-account
// folder (under XDG_DATA_HOME) goes, when there is one. Empty when there is none.
QString OwnDataFolder();
} // namespace uninstall

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer *Timer1 = nullptr;

    void FormShow();
    void Timer1Timer();
    void Button1Click();

signals:
    // The procedure is over (removed, refused or declined) and the window closed.
    void finished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void advanceBar(int by);
    void setBarNow(int value);
    void addLine(const QString &line);
    bool m_shown = false;
};

// True when the trainer runs: a top-level window of it without owner on the display, or its run
// lock held (the lock covers sessions whose windows this display cannot list).
bool DetectWindowOrvikOGEEGE();

extern TForm2 *Form2;
