// The update check of the start page's button "Проверить обновления", also run once
// automatically after the main window's first showing: the vendor's list names the newest
// build; a newer one is downloaded into the user's temporary folder and, when the student
// agrees, started once the trainer has closed.
#include "Main.h"

#include "SettingsKeys.h"

#include "DownVarPack.h"
#include "Errors.h"
#include "MessageBox.h"
#include "Paths.h"
#include "RequestWait.h"
#include "Shell.h"
#include "Tolmira.h"
#include "TrustedSettings.h"
#include "UpdateList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <memory>

namespace {
const QString kListPath = QStringLiteral("/OrvikEGEOGE/Manager_updateOrvikOGEPersonal.lst");
const QString kInstallerPath = QStringLiteral("/OrvikEGEOGE/Manager_updateOrvikOGEPersonal.exe");
const QString kListFile = QStringLiteral("Manager_updateOrvikOGEPersonal.lst");
const QString kInstallerFile = QStringLiteral("Manager_updateOrvikOGEPersonal.exe");

const QString kErrorTitle = QStringLiteral("Ошибка проверки обновлений");
const QString kConfirmTitle = QStringLiteral("Подтверждение обновления");
const QString kNoServer = QStringLiteral(
    "Невозможно подлючиться к серверу для проверки обновлений. Проверьте соединение с интернетом.");
const QString kNoList = QStringLiteral("В процессе проверки обновлений возникла ошибка. Сайт недоступен.");
const QString kNoUpdates = QStringLiteral("В настоящий момент обновлений нет.");
const QString kNewBuild = QStringLiteral(
    "Вышло обновление программы \"OrvikОГЭ English Персональный\". Выполнить установку обновления?");
const QString kDownloaded = QStringLiteral("Скачивание обновления завершено. Установить обновление?");
const QString kFailed = QStringLiteral(
    "В процессе проверки обновлений возникла ошибка. Проверьте соединение с интернетом.");
const QString kTooLarge = QStringLiteral(
    "В процессе проверки обновлений возникла ошибка: файл обновления больше допустимого. Обновление не установлено.");
const QString kReplaced = QStringLiteral(
    "В процессе проверки обновлений возникла ошибка: файл обновления подменён. Обновление не установлено.");
const QString kCancelled = QStringLiteral("Загрузка обновления отменена.");

// Clears the automatic flag however the check ends.
class ClearOnExit {
public:
    explicit ClearOnExit(bool &flag) : m_flag(flag) {}
    ~ClearOnExit() { m_flag = false; }
    ClearOnExit(const ClearOnExit &) = delete;
    ClearOnExit &operator=(const ClearOnExit &) = delete;

private:
    bool &m_flag;
};

// Forwards the download's progress from the request's thread to the wait window, at most one
// update waiting at a time.
struct ProgressRelay {
    std::atomic<qint64> received{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> posted{false};
};

// The downloaded installer as it was when the download ended: its size and a SHA-256 of its
// bytes; empty when it is no plain file (a link, a folder) or cannot be read.
QByteArray InstallerDigest(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QByteArray::number(file.size()) + ':' + hash.result().toHex();
}

bool SaveList(const QString &fileName, const QByteArray &content)
{
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}
} // namespace

void TForm1::SpeedButton19Click()
{
    const ClearOnExit clearAuto(AutoVerUpdate);
    const bool automatic = AutoVerUpdate;
    // A data folder shared by the machine's accounts: the administrator updates the program
    // through the system, so the check only tells, never downloads or starts an installer.
    const bool sharedMachine = MachineWideDataFolder();
    if (sharedMachine && automatic)
        return;

    // 1. The server.
    const bool moduleReported = !NetModuleError().isEmpty();
    if (!NetChecking()) {
        // A missing network module is told by its own message, never as "no server" (the check
        // itself says so the first time).
        if (!automatic && NetModuleError().isEmpty())
            ShowMessageBox(this, kErrorTitle, kNoServer, MsgIcon::Error);
        else if (!automatic && moduleReported)
            ShowMessageBox(this, kErrorTitle, NetModuleError(), MsgIcon::Error);
        return;
    }
    // 2. The user's temporary folder.
    const QString folder = UserTempFolder();
    // 3. A random wait, so that many trainers do not ask at the same moment; windows stay painted.
    const int waitMs = UpdateWaitMs ? UpdateWaitMs() : int(QRandomGenerator::global()->bounded(500));
    if (waitMs > 0)
        net::RunWhileWindowsWait([waitMs] { QThread::msleep(static_cast<unsigned long>(waitMs)); });

    // 4. The list, into memory and saved into the temporary folder.
    const QString listFile = folder + kListFile;
    bool listSaved = false;
    try {
        listSaved = SaveList(listFile, HttpGet(kListPath));
    } catch (const net::NetError &) {
        listSaved = false;
    }
    if (!listSaved) {
        if (!automatic)
            ShowMessageBox(this, kErrorTitle, kNoList, MsgIcon::Error);
        return;
    }

    // 5. The installed build.
    const int installed = IniReadInteger(SettingsFile(), settings::Options,
                                         settings::DefineUpdate, 10);

    // 6. The saved list read back and deleted. A failure here is not the check's own: it goes to
    // the application's error box.
    QByteArray content;
    {
        QFile file(listFile);
        if (!file.open(QIODevice::ReadOnly))
            throw OrvikError(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(listFile, file.errorString()));
        content = file.readAll();
        file.close();
        file.remove();
    }

    // 7. Line 2 as the newest build.
    const std::optional<int> newest = UpdateListBuild(content);
    if (!newest) {
        ShowMessageBox(this, kErrorTitle, kFailed, MsgIcon::Error);
        return;
    }
    if (*newest <= installed) {
        if (!automatic)
            ShowMessageBox(this, QStringLiteral("Проверка обновлений"),
                           kNoUpdates, MsgIcon::Information);
        return;
    }
    if (sharedMachine) {
        ShowMessageBox(this, QStringLiteral("Проверка обновлений"),
                       QStringLiteral("Вышло обновление программы \"OrvikОГЭ English Персональный\". На этом "
                                      "компьютере программу обновляет администратор средствами системы "
                                      "(например: sudo apt update && sudo apt upgrade)."),
                       MsgIcon::Information);
        return;
    }
    if (ShowMessageBox(this, kConfirmTitle, kNewBuild, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;

    // 8. The installer, downloaded under the wait window. It is written to a fresh
    // file and renamed into place only when complete; an earlier installer goes first, so that
    // after a failure none is left that could be taken for this one.
    const QString installer = folder + kInstallerFile;
    QFile::remove(installer);
    if (Form9) {
        Form9->setWindowTitle(QStringLiteral("Пожалуйста, подождите. Идёт загрузка обновления..."));
        Form9->Label1->setText(QStringLiteral("Загрузка модуля обновления"));
        Form9->ShowCentredOver(this);
    }
    auto relay = std::make_shared<ProgressRelay>();
    const QPointer<TForm9> waitWindow(Form9);
    const net::Progress progress = [relay, waitWindow](qint64 received, qint64 total) {
        relay->received = received;
        relay->total = total;
        if (waitWindow && !relay->posted.exchange(true)) {
            QMetaObject::invokeMethod(
                waitWindow.data(),
                [relay, waitWindow] {
                    relay->posted = false;
                    if (waitWindow)
                        waitWindow->SetProgress(relay->received, relay->total);
                },
                Qt::QueuedConnection);
        }
        return true;
    };
    // The wait window's close (the window manager's, or Escape in it) cancels the download.
    QString failure;
    bool cancelled = false;
    {
        net::UserCancel cancel([waitWindow](QObject *receiver, QEvent *event) {
            const bool ours = waitWindow
                && ((receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == waitWindow)
                    || receiver == static_cast<QObject *>(waitWindow->windowHandle()));
            if (!ours)
                return false;
            return event->type() == QEvent::Close
                || (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape);
        });
        try {
            HttpGetToFile(kInstallerPath, installer, progress);
        } catch (const net::NetError &error) {
            cancelled = error.kind() == net::NetError::Kind::Cancelled && cancel.Cancelled();
            failure = error.kind() == net::NetError::Kind::TooLarge ? kTooLarge : kFailed;
        }
    }
    if (Form9)
        Form9->close();
    // 9. A failed or cancelled download: nothing of it is kept.
    if (cancelled || !failure.isEmpty()) {
        QFile::remove(installer);
        if (cancelled)
            ShowMessageBox(this, QStringLiteral("Проверка обновлений"), kCancelled, MsgIcon::Information);
        else
            ShowMessageBox(this, kErrorTitle, failure, MsgIcon::Error);
        return;
    }
    const QByteArray digest = InstallerDigest(installer);

    // 10. The installer starts once the trainer has closed (its closing steps have run).
    if (ShowMessageBox(this, kConfirmTitle, kDownloaded, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (!close())
        return; // the student kept the trainer open (a test run goes on): nothing starts
    if (MachineWideDataFolder())
        return; // never an installer on a shared machine
    // Started only when it is still the file that was downloaded.
    if (digest.isEmpty() || InstallerDigest(installer) != digest) {
        QFile::remove(installer);
        ShowMessageBox(nullptr, kErrorTitle, kReplaced, MsgIcon::Error);
        return;
    }
    try {
        if (StartInstaller)
            StartInstaller(installer);
        else
            shell::OpenProgram(installer);
    } catch (const std::exception &) {
        // The installer was replaced at the last moment (a link, a folder, a pipe) or cannot
        // start: the trainer still closes, but says that the update did not happen.
        ShowMessageBox(nullptr, kErrorTitle, kFailed, MsgIcon::Error);
    }
}
