/*
 * Removes this account's installation: its own data folder, uninstall key, program menu folder and
 * desktop shortcut, and queues the uninstaller's file for deletion at the next logon. The window's
 * first show leads to FormShow, which turns the user away while the trainer runs or when this
 * account has no installation, and otherwise starts Timer1. The tick asks for consent and then
 * does the whole removal in one pass. A place that cannot be removed does not stop the work; it is
 * collected and named at the end. These paths all end in close(), where closeEvent emits
 * finished().
 */
#include "UninstallMain.h"

#include "Desktop.h"
#include "Files.h"
#include "Folders.h"
#include "MessageBox.h"
#include "Param.h"
#include "Paths.h"
#include "Registry.h"
#include "Trust.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TForm2 *Form2 = nullptr;

namespace uninstall {
QString DisplayName() { return QStringLiteral("OrvikОГЭ English Персональный"); }

QString UninstallerFile()
{
#ifdef _WIN32
    return AllUsersProfile() + QStringLiteral("\\Uninstall_OrvikOGEPersonal.exe");
#else
    return AllUsersProfile() + QStringLiteral("/Uninstall_OrvikOGEPersonal");
#endif
}

QString UninstallKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvikOGEPersonal");
}

QString ShellFoldersKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
}

QString ShortcutFileName()
{
#ifdef _WIN32
    return DisplayName() + QStringLiteral(".lnk");
#else
    return DisplayName() + QStringLiteral(".desktop"); // a desktop entry is the shortcut here
#endif
}
} // namespace uninstall

namespace uninstall {
bool PerUserInstallation()
{
    // The key in the account's own hive is the mark of an installation made by this account;
    // Timer1Timer deletes the same key during the removal.
    return registry::KeyExists(registry::Hive::CurrentUser, UninstallKey().toStdString());
}

QString PackageRefusal()
{
    return QStringLiteral("Программа установлена пакетом; удалите её средствами системы: "
                          "sudo apt remove orvik-oge");
}

// The data folder that this account may delete, or empty when there is none. In machine-wide mode
// the folder under AllUsersProfile() belongs to everybody, so the one under the account's local
// application data is taken instead.
QString OwnDataFolder()
{
    if (!trust::MachineWideMode())
        return AllUsersProfile() + QStringLiteral("/OrvikOGEPersonal");
    // The account's own data folder, used when no shared folder was set.
    const QString own = QString::fromStdString(folders::SpecialFolder(folders::csidl::LocalAppData).string());
    if (own.isEmpty())
        return {};
    const QString folder = JoinPath(own, QStringLiteral("OrvikOGEPersonal"));
    const QString shared = AllUsersProfile() + QStringLiteral("/OrvikOGEPersonal");
    // Cleaned paths are compared so that two spellings of one folder match, such as
    // "/srv/data//OrvikOGEPersonal" and "/srv/data/OrvikOGEPersonal". A match gives an empty
    // result, which keeps the caller from removing the shared folder.
    return QDir::cleanPath(folder) == QDir::cleanPath(shared) ? QString() : folder;
}
} // namespace uninstall

namespace {
// True when anything, a link included, still stands at `path`.
bool StillThere(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone; the second test still finds
    // such a link.
    return info.exists() || info.isSymLink();
}
} // namespace

bool DetectWindowOrvikOGEEGE()
{
    bool found = false;
    for (const desktop::TopLevelWindow &w : desktop::TopLevelWindows()) {
        const QString title = QString::fromStdString(w.title);
        // Windows owned by another window, such as dialogs, and untitled ones are passed over.
        if (w.owned || title.isEmpty())
            continue;
        // The uninstaller's own title, "Удаление OrvikОГЭ English Персональный", contains the
        // searched name too; without the second test it would find itself and refuse to run.
        if (title.contains(QStringLiteral("OrvikОГЭ English Персональный"))
            && !title.contains(QStringLiteral("Удаление OrvikОГЭ")))
            found = true;
    }
    // The trainer holds this lock for as long as it runs, so it counts as running even when no
    // window title matched.
    return found || desktop::LockHeld(ToPath(RunLockFile()));
}

TForm2::TForm2(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Удаление OrvikОГЭ English Персональный"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(413, 305);

    Label1 = new QLabel(QStringLiteral("Выполняется удаление..."), this);
    Label1->setGeometry(6, 8, 401, 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(6, 30, 401, 33);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Label2 = new QLabel(QStringLiteral("Ход процесса:"), this);
    Label2->setGeometry(6, 72, 401, 18);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(6, 92, 401, 170);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setBackgroundRole(QPalette::Window); // in the colour of the window
    Memo1->viewport()->setBackgroundRole(QPalette::Window);
    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button1->setGeometry(316, 270, 91, 27);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
}

void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for example after being minimised; the checks and the
    // timer start belong to the first time only.
    if (m_shown)
        return;
    m_shown = true;
    // After the window is on the screen, as the check is about the other windows there.
    QTimer::singleShot(0, this, &TForm2::FormShow);
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // Stopped before the window goes, so no tick can ask for the removal after the user has closed
    // it.
    Timer1->stop();
    QWidget::closeEvent(event);
    emit finished();
}

void TForm2::FormShow()
{
    // Nothing has been removed yet at either of the two checks, so a refusal leaves the
    // installation as it was.
    if (DetectWindowOrvikOGEEGE()) {
        Timer1->stop();
        ShowMessageBox(this, QStringLiteral("Ошибка запуска установки"),
                       QStringLiteral("Обнаружено не закрытое приложение OrvikОГЭ English "
                                      "Персональный. Завершите это приложение, затем "
                                      "перезапустите программу деинсталяции."),
                       MsgIcon::Error);
        close();
        return;
    }
    // A trainer installed by the system's package has no installation of this account to undo.
    if (!uninstall::PerUserInstallation()) {
        Timer1->stop();
        ShowMessageBox(this, QStringLiteral("Удаление OrvikОГЭ English"), uninstall::PackageRefusal(),
                       MsgIcon::Error);
        close();
        return;
    }
    // The question comes with the first tick, 500 ms later, when the window is already on the
    // screen.
    Timer1->start();
}

void TForm2::Button1Click() { close(); }

void TForm2::addLine(const QString &line) { Memo1->appendPlainText(line); }

// At 100 another step of 5 would give 105 and is cut back to 100.
void TForm2::advanceBar(int by)
{
    // A progress bar ignores values beyond its range: it stays full instead.
    ProgressBar1->setValue(qMin(ProgressBar1->maximum(), ProgressBar1->value() + by));
}

// Repaints at once because Timer1Timer does its work without returning to the event loop, where an
// ordinary update would have to wait.
void TForm2::setBarNow(int value)
{
    ProgressBar1->setValue(value);
    ProgressBar1->repaint();
}

void TForm2::Timer1Timer()
{
    // Makes the timer fire once: further ticks while the question is open would ask it again or
    // start a second removal.
    Timer1->stop();
    if (ShowMessageBox(this, QStringLiteral("Удаление OrvikОГЭ English"),
                       QStringLiteral("Будет выполнено удаление программы OrvikОГЭ English "
                                      "Персональный. Продолжить?"),
                       MsgIcon::Question, MsgButtons::YesNo)
        != MsgResult::Yes) {
        close();
        return;
    }
    // Handed to MyRemoveDir as its callback: each reported name becomes a line of the list and
    // moves the bar by 5.
    const auto report = [this](const QString &name) {
        addLine(name);
        advanceBar(5);
    };
    // Places that could not be removed: each is named in the list and in the final box.
    QStringList left;
    const auto removeFolder = [&](const QString &folder) {
        MyRemoveDir(folder, report);
        // Success is judged by what still stands on the disk afterwards, so a partly emptied
        // folder counts as left.
        if (StillThere(folder)) {
            left << QDir::toNativeSeparators(folder);
            addLine(QStringLiteral("Не удалось удалить: %1").arg(left.last()));
        }
    };
    addLine(QStringLiteral("Удаление файлов и папок"));
    // A data folder shared by the machine's accounts holds every student's records: it stays.
    // Only the account's own data folder goes.
    if (trust::MachineWideMode())
        addLine(QStringLiteral("Общая папка данных оставлена: %1")
                    .arg(QDir::toNativeSeparators(AllUsersProfile() + QStringLiteral("/OrvikOGEPersonal"))));
    // A missing folder is passed over, as an account need not have data of its own.
    if (const QString own = uninstall::OwnDataFolder(); !own.isEmpty() && StillThere(own))
        removeFolder(own);
    // Goes even when a folder was left behind. Once the key is gone, FormShow turns a further run
    // away, so the leftovers are for the user to remove by hand, as the final box says.
    registry::DeleteKeyTree(registry::Hive::CurrentUser, uninstall::UninstallKey().toStdString());
    advanceBar(5);

    const QString hkcu = QStringLiteral("HKEY_CURRENT_USER");
    const QString programs = RegReadKeyString(hkcu, uninstall::ShellFoldersKey(), QStringLiteral("Programs"));
    // An empty value means the parent folder is unknown, so this step is skipped rather than run
    // on a bare folder name.
    if (!programs.isEmpty())
        removeFolder(JoinPath(programs, uninstall::DisplayName()));
    const QString desktopFolder = RegReadKeyString(
        hkcu, QStringLiteral("Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        QStringLiteral("Desktop"));
    if (!desktopFolder.isEmpty()) {
        const QString shortcut = JoinPath(desktopFolder, uninstall::ShortcutFileName());
        // The result is not used, as remove() also fails when there was no shortcut; only one that
        // still stands afterwards is reported.
        QFile::remove(shortcut);
        if (StillThere(shortcut)) {
            left << QDir::toNativeSeparators(shortcut);
            addLine(QStringLiteral("Не удалось удалить: %1").arg(left.last()));
        }
    }
    // This can move the bar back: twenty steps of 5 already fill it to 100, and 99 leaves the last
    // point for the uninstaller's own file.
    setBarNow(99);

    // The uninstaller is still running from this file, so its deletion is put off until the next
    // logon.
    if (!desktop::DeleteAtNextLogon(ToPath(uninstall::UninstallerFile())))
        ShowMessageBox(this, ApplicationTitle(),
                       QStringLiteral("Не удалось подготовить удаление файла программы "
                                      "деинсталяции при следующем входе в систему."),
                       MsgIcon::Error);
    setBarNow(100);
    if (!left.isEmpty()) {
        // Completion is not claimed while something of the program stays on the machine.
        addLine(QStringLiteral("Завершено, но удалено не всё."));
        Label1->setText(QStringLiteral("Удалено не всё!"));
        ShowMessageBox(this, QStringLiteral("Завершено"),
                       QStringLiteral("Удаление выполнено не полностью. Не удалось удалить:\n%1\n"
                                      "Удалите оставшееся вручную (возможно, файл открыт в другой "
                                      "программе или у вас нет прав на него). Программа "
                                      "деинсталяции будет удалена при следующей перезагрузке.")
                           .arg(left.join(QLatin1Char('\n'))),
                       MsgIcon::Warning);
        close();
        return;
    }
    addLine(QStringLiteral("Завершено."));
    Label1->setText(QStringLiteral("Готово!"));
    ShowMessageBox(this, QStringLiteral("Завершено"),
                   QStringLiteral("Удаление завершено! Программа деинсталяции будет удалена при "
                                  "следующей перезагрузке."),
                   MsgIcon::Information);
    close();
}
