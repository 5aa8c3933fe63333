#include "Installation.h"

#include "SettingsKeys.h"
#include "TrustedSettings.h"

#include "FileAccess.h"
#include "Trust.h"
#include "Paths.h"
#include "Tolmira.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef ORVIK_RESOURCES_FROM_PROGRAM
#define ORVIK_RESOURCES_FROM_PROGRAM "../../share/orvik-oge"
#endif

namespace installation {

const QString kDesktopId = QStringLiteral("ru.orvik_soft.OrvikOGE");
const QString kWindowClass = QStringLiteral("OrvikOGE_Eng");

namespace {

const QString kPack0Archive = QStringLiteral("Variants/OGE/Pack0/0.ovfp");
const QString kPackSection = QStringLiteral("OrvikOGEVarPack0");

std::filesystem::path NativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(QDir::fromNativeSeparators(path)).toStdString());
}

// Something stands at `name` in the folder, a dangling link included.
bool PresentAt(int folderFd, const char *name)
{
    struct stat st {};
    return ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

class FolderFd {
public:
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderFd(const FolderFd &) = delete;
    FolderFd &operator=(const FolderFd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// The folder can be reached from "/" without passing a link.
bool NoLinkOnTheWay(const QString &folder)
{
    const FolderFd fd(trust::OpenFolderNoLinks(NativePath(folder), false, 0));
    return fd.get() >= 0;
}

} // namespace

QString PackageResourceFolder(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(ORVIK_RESOURCES_FROM_PROGRAM)));
    if (!QFileInfo(QDir(folder).filePath(QStringLiteral("Sound"))).isDir())
        return {};
    return WithTrailingSeparator(QDir::toNativeSeparators(folder));
}

QString ResourceRoot(const QString &settingsFile, const QString &dataDir, const QString &packageFolder)
{
    const QString own = TrustedSetting(settingsFile, settings::Options, settings::RootDir, QString());
    if (!own.isEmpty())
        return WithTrailingSeparator(own);
    if (!packageFolder.isEmpty())
        return WithTrailingSeparator(packageFolder);
    return WithTrailingSeparator(dataDir);
}

unsigned FolderMode() { return MachineWideDataFolder() ? 0755 : 0700; }
unsigned FileMode() { return MachineWideDataFolder() ? 0644 : 0600; }
unsigned RecordFolderMode() { return MachineWideDataFolder() ? 0750 : 0700; }
bool ShareStoredArchives() { return MachineWideDataFolder() && trust::MachineDataFolder().empty(); }

SeedResult SeedDataFolder(const QString &packageFolder, const QString &dataDir)
{
    SeedResult result;
    if (packageFolder.isEmpty())
        return result;
    // Every folder is opened level by level from "/" without following a link, and every new
    // file is made inside the opened folder: nothing goes through a link planted at any level.
    const FolderFd data(trust::OpenFolderNoLinks(NativePath(dataDir), true, FolderMode()));
    if (data.get() < 0) {
        result.failures << QStringLiteral("Не удалось создать папку данных «%1»: %2")
                               .arg(Native(dataDir), QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }

    // The installation's settings: the build number of the installed program. The other keys
    // have their defaults when read.
    if (!PresentAt(data.get(), "setting.ini")) {
        if (trust::CreateNewFileAt(data.get(), "setting.ini", "[options]\r\nDefineUpdate=10\r\n", FileMode()))
            result.settingsCreated = true;
        else if (!PresentAt(data.get(), "setting.ini"))
            result.failures << QStringLiteral("Не удалось создать файл настроек «%1»: %2")
                                   .arg(Native(QDir(dataDir).filePath(QStringLiteral("setting.ini"))),
                                        QString::fromLocal8Bit(std::strerror(errno)));
    }

    // The built-in pack 0: its archive, so that the first start needs no network access.
    const QString source = QDir(packageFolder).filePath(kPack0Archive);
    const QString stored = QDir(dataDir).filePath(kPack0Archive);
    const QString packFolder = QFileInfo(stored).path();
    if (QFileInfo(source).isFile()) {
        const FolderFd pack(trust::OpenFolderNoLinks(NativePath(packFolder), true, FolderMode()));
        QFile in(source);
        if (pack.get() < 0 || !in.open(QIODevice::ReadOnly)) {
            result.failures << QStringLiteral("Не удалось сохранить архив варианта 0 в «%1».").arg(Native(stored));
        } else if (!PresentAt(pack.get(), "0.ovfp")) {
            const QByteArray bytes = in.readAll();
            if (trust::CreateNewFileAt(pack.get(), "0.ovfp", bytes.toStdString(), FileMode())) {
                result.pack0Stored = true;
                // In a data folder that ALLUSERSPROFILE shares every account may read and replace
                // a stored archive; an account's own stays its own, the machine's shared one root's.
                if (ShareStoredArchives())
                    (void)GrantEveryoneFullAccess(NativePath(stored));
            } else if (!PresentAt(pack.get(), "0.ovfp")) {
                result.failures << QStringLiteral("Не удалось сохранить архив варианта 0 в «%1»: %2")
                                       .arg(Native(stored), QString::fromLocal8Bit(std::strerror(errno)));
            }
        }
    }

    // Pack 0's catalogue entries, each only when missing: other packs and entries stay as they are.
    // None for anything but a stored archive (a link planted in its place is no archive of ours),
    // and none when a link has come to stand on the way to the data folder meanwhile.
    if (const QFileInfo archive(stored); archive.isFile() && !archive.isSymLink() && NoLinkOnTheWay(dataDir)) {
        const QString catalogue = QDir(dataDir).filePath(QStringLiteral("Variants.ini"));
        const QString list = QStringLiteral("list");
        const QString variant = QStringLiteral("Вариант 0");
        bool written = true;
        if (IniReadString(catalogue, list, kPackSection, QString()).isEmpty()) {
            written = IniWriteStringChecked(catalogue, list, kPackSection, QStringLiteral("Pack0"));
            result.catalogueEntries = true;
        }
        if (written && IniReadString(catalogue, kPackSection, variant, QString()).isEmpty()) {
            written = IniWriteStringChecked(catalogue, kPackSection, variant,
                                            QStringLiteral("Variants\\OGE\\Pack0\\0.ovfp"));
            result.catalogueEntries = true;
        }
        if (!written) {
            result.catalogueEntries = false;
            result.failures << QStringLiteral("Не удалось записать каталог «%1».").arg(Native(catalogue));
        }
    }
    return result;
}

QString PrepareDataFolder(const QString &dataDir)
{
    const QString refusal = DataFolderRefusal(dataDir);
    if (!refusal.isEmpty())
        return refusal;
    // Made here first, so that an account's own folder is private whatever the umask; an existing
    // folder keeps its mode. A failure to make it is reported by the steps that need it.
    const FolderFd fd(trust::OpenFolderNoLinks(NativePath(dataDir), true, FolderMode()));
    return {};
}

QString PrivacyNotice(const QString &dataDir)
{
    if (MachineWideDataFolder())
        return {};
    struct stat st {};
    const QByteArray folder = QFile::encodeName(QDir::fromNativeSeparators(dataDir));
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IRWXO) == 0)
        return {};
    const QString settingsFile = QDir(dataDir).filePath(QStringLiteral("setting.ini"));
    if (IniReadString(settingsFile, settings::Options, settings::PrivacyNoticeShown, QString()) == settings::True)
        return {};
    // Said once: the key is written before the notice is shown.
    if (!IniWriteStringChecked(settingsFile, settings::Options, settings::PrivacyNoticeShown, settings::True))
        return {};
    return QStringLiteral(
               "Папку данных «%1» могут читать другие пользователи этого компьютера: им доступны "
               "записи ответов учеников и настройки. Чтобы закрыть её, выполните в терминале:\n"
               "chmod 700 \"%2\"")
        .arg(Native(dataDir), QDir::cleanPath(QDir::fromNativeSeparators(dataDir)));
}

QString StartInstalledProgram()
{
    // The main window's class (WM_CLASS) comes from the application's name; without one it
    // would follow the name the program was started by (the launcher's or the program's own).
    QCoreApplication::setApplicationName(kWindowClass);
    QGuiApplication::setDesktopFileName(kDesktopId);
    const QString refusal = PrepareDataFolder(DataFolder());
    if (!refusal.isEmpty())
        return refusal;
    const QString package = PackageResourceFolder(QCoreApplication::applicationDirPath());
    if (package.isEmpty())
        return {};
    // A failure is noted only: the loading window fetches a missing pack 0 and reports what fails.
    for (const QString &failure : SeedDataFolder(package, DataFolder()).failures)
        qWarning("%s", qUtf8Printable(failure));
    return {};
}

} // namespace installation
