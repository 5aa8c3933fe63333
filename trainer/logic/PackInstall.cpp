#include "PackInstall.h"

#include "Archive.h"
#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QStringList &StoredArchiveMembers()
{
    static const QStringList members{
        QStringLiteral("VariantText.xml"), QStringLiteral("Taskscript.rtf"), QStringLiteral("1.mp3"),
        QStringLiteral("2.mp3"), QStringLiteral("3.mp3"), QStringLiteral("4.mp3"),
        QStringLiteral("5.mp3"), QStringLiteral("6.mp3"), QStringLiteral("7.mp3"),
        QStringLiteral("8.mp3")};
    return members;
}

namespace {

QString InFolder(const QString &dir, const QString &name) { return QDir(dir).filePath(name); }

// Deletes the given files of the working folder, then the folder when it is empty.
void Tidy(const QString &workDir, const QStringList &names)
{
    for (const QString &name : names)
        QFile::remove(InFolder(workDir, name));
    QDir().rmdir(workDir); // fails, and keeps the folder, when anything else is in it
}

} // namespace

void InstallVariantArchive(const QString &downloaded, const QString &stored, const QString &workDir)
{
    QStringList written;
    try {
        if (!QDir().mkpath(workDir))
            throw ArchiveError(QStringLiteral("Не удалось создать папку «%1».")
                                   .arg(QDir::toNativeSeparators(workDir)));
        ExtractArchive(downloaded, workDir, {}, &written);
        QStringList missing;
        QStringList files;
        for (const QString &member : StoredArchiveMembers()) {
            const QString file = InFolder(workDir, member);
            // Only what this archive brought: a file left in the folder by an earlier one is
            // never carried over.
            if (written.contains(member))
                files << file;
            else if (member != QStringLiteral("Taskscript.rtf"))
                missing << member;
        }
        if (!missing.isEmpty())
            throw ArchiveError(QStringLiteral("В архиве варианта «%1» нет файлов: %2.")
                                   .arg(QFileInfo(downloaded).fileName(), missing.join(QStringLiteral(", "))));
        CreateArchive(stored, files);
    } catch (...) {
        Tidy(workDir, written);
        QFile::remove(downloaded);
        throw;
    }
    Tidy(workDir, StoredArchiveMembers());
    // Failing to share the file does not stop the installation: the owner can still use it.
    (void)GrantEveryoneFullAccess(std::filesystem::path(QFile::encodeName(stored).toStdString()));
    QFile::remove(downloaded);
}
