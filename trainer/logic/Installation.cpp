#include "Installation.h"

#include "SettingsKeys.h"

#include "FileAccess.h"
#include "Paths.h"
#include "Tolmira.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <filesystem>

#ifndef ORVIK_RESOURCES_FROM_PROGRAM
#define ORVIK_RESOURCES_FROM_PROGRAM "../../share/orvik-oge"
#endif

namespace installation {

const QString kDesktopId = QStringLiteral("ru.orvik_soft.OrvikOGE");
const QString kWindowClass = QStringLiteral("OrvikOGE_Eng");

namespace {

const QString kPack0Archive = QStringLiteral("Variants/OGE/Pack0/0.ovfp");
const QString kPackSection = QStringLiteral("OrvikOGEVarPack0");

// A path exists as anything, a dangling link included.
bool Present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes `data` into a new file `path`: into a fresh file beside it, renamed into place only
// when nothing stands at `path` (the rename refuses to replace). False when something stands
// there already or the file could not be written.
bool CreateNewFile(const QString &path, const QByteArray &data, QString *error)
{
    const QString fresh = path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written) {
        *error = file.errorString();
        QFile::remove(fresh);
        return false;
    }
    if (!QFile::rename(fresh, path)) {
        *error = QStringLiteral("файл уже есть");
        QFile::remove(fresh);
        return false;
    }
    return true;
}

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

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
    const QString own = IniReadString(settingsFile, settings::Options, settings::RootDir, QString());
    if (!own.isEmpty())
        return WithTrailingSeparator(own);
    if (!packageFolder.isEmpty())
        return WithTrailingSeparator(packageFolder);
    return WithTrailingSeparator(dataDir);
}

SeedResult SeedDataFolder(const QString &packageFolder, const QString &dataDir)
{
    SeedResult result;
    if (packageFolder.isEmpty())
        return result;
    if (!QDir().mkpath(dataDir)) {
        result.failures << QStringLiteral("Не удалось создать папку данных «%1».").arg(Native(dataDir));
        return result;
    }
    QString error;

    // The installation's settings: the build number of the installed program. The other keys
    // have their defaults when read.
    const QString settings = QDir(dataDir).filePath(QStringLiteral("setting.ini"));
    if (!Present(settings)) {
        if (CreateNewFile(settings, QByteArrayLiteral("[options]\r\nDefineUpdate=10\r\n"), &error))
            result.settingsCreated = true;
        else if (!Present(settings))
            result.failures << QStringLiteral("Не удалось создать файл настроек «%1»: %2").arg(Native(settings), error);
    }

    // The built-in pack 0: its archive, so that the first start needs no network access.
    const QString source = QDir(packageFolder).filePath(kPack0Archive);
    const QString stored = QDir(dataDir).filePath(kPack0Archive);
    if (!Present(stored) && QFileInfo(source).isFile()) {
        QFile in(source);
        if (!QDir().mkpath(QFileInfo(stored).path()) || !in.open(QIODevice::ReadOnly)) {
            result.failures << QStringLiteral("Не удалось сохранить архив варианта 0 в «%1».").arg(Native(stored));
        } else if (CreateNewFile(stored, in.readAll(), &error)) {
            result.pack0Stored = true;
            // Every account of the machine may read and replace a stored archive.
            (void)GrantEveryoneFullAccess(std::filesystem::path(QFile::encodeName(stored).toStdString()));
        } else if (!Present(stored)) {
            result.failures << QStringLiteral("Не удалось сохранить архив варианта 0 в «%1»: %2").arg(Native(stored), error);
        }
    }

    // Pack 0's catalogue entries, each only when missing: other packs and entries stay as they are.
    // None for anything but a stored archive (a link planted in its place is no archive of ours).
    if (const QFileInfo archive(stored); archive.isFile() && !archive.isSymLink()) {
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

void StartInstalledProgram()
{
    // The main window's class (WM_CLASS) comes from the application's name; without one it
    // would follow the name the program was started by (the launcher's or the program's own).
    QCoreApplication::setApplicationName(kWindowClass);
    QGuiApplication::setDesktopFileName(kDesktopId);
    const QString package = PackageResourceFolder(QCoreApplication::applicationDirPath());
    if (package.isEmpty())
        return;
    // A failure is noted only: the loading window fetches a missing pack 0 and reports what fails.
    for (const QString &failure : SeedDataFolder(package, DataFolder()).failures)
        qWarning("%s", qUtf8Printable(failure));
}

} // namespace installation
