// The archive layer on libzip.
#include "Archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Discarding closes an archive without writing changes, so an exception halfway through
// CreateArchive leaves the file on disk as it was.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// A deleter has no way to report the result of zip_fclose; CopyMember therefore closes the member
// itself on its successful path.
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString UnreadableArchiveMessage(const QString &archivePath)
{
    return QStringLiteral("Архив варианта «%1» повреждён или не является ZIP-архивом.")
        .arg(QDir::toNativeSeparators(archivePath));
}

ZipHandle OpenForReading(const QString &archivePath)
{
    // Tested first so that a missing file gets its own message instead of being called damaged.
    if (!QFileInfo(archivePath).isFile())
        throw ArchiveError(QStringLiteral("Файл архива «%1» не найден.")
                               .arg(QDir::toNativeSeparators(archivePath)));
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers while opening, so an inconsistent
    // archive fails here, before any member is read.
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(),
                              ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        throw ArchiveError(UnreadableArchiveMessage(archivePath));
    return ZipHandle(archive);
}

// Copies one member into an open temporary file; false when its data is damaged or longer
// than the size it states.
bool CopyMember(zip_t *archive, zip_uint64_t index, zip_uint64_t statedSize, QFile &out, const QString &targetDir)
{
    // Bytes unpacked so far. ExtractArchive applies its size limit to the stated sizes, so that
    // limit holds only if no member may exceed its own.
    zip_uint64_t total = 0;
    ZipFileHandle member(zip_fopen_index(archive, index, 0));
    if (!member)
        return false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t got = zip_fread(member.get(), buffer.data(), buffer.size());
        if (got < 0)
            return false; // read, inflate or checksum error
        if (got == 0)
            break;
        total += static_cast<zip_uint64_t>(got);
        // Checked before the write: with a stated size of 1000, the block that brings the total to
        // 1001 is not written.
        if (total > statedSize)
            return false;
        // A failed write concerns the folder, not the member, so it throws and ends the
        // extraction; returning false would list the member as damaged and go on to the next.
        if (out.write(buffer.data(), got) != got)
            throw ArchiveError(QStringLiteral("Не удалось записать файл в папку «%1».")
                                   .arg(QDir::toNativeSeparators(targetDir)));
    }
    // zip_fclose reports a checksum mismatch found at the end of the data.
    return zip_fclose(member.release()) == 0;
}

// A folder opened without following a link at its own place; closed with the object.
class FolderHandle {
public:
    // Takes ownership of the descriptor. A negative one is accepted, so the caller must test get()
    // before use.
    explicit FolderHandle(int fd) : m_fd(fd) {}
    ~FolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, by then perhaps belonging to another
    // file.
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A fresh file of a random name in the folder, created exclusively (never through a link);
// its name in `name`. -1 when none can be made.
int CreateFreshFile(int folder, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = ".unpack-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // The name is resolved against the open folder, not its path, so the file lands there even
        // if the path is changed meanwhile. O_EXCL refuses a name already taken, even by a link.
        const int fd = ::openat(folder, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another attempt; other errors return -1 at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A member name in the OEM code page (866, Cyrillic DOS), stored without the Unicode flag.
QByteArray OemName(const QString &name)
{
    // The converter may be unavailable in the Qt build. The Latin-1 fallback has no Cyrillic, so
    // it keeps only names within that character set.
    QStringEncoder encoder("IBM866");
    if (encoder.isValid())
        return encoder.encode(name);
    return name.toLatin1();
}

} // namespace

// "sub/a.wav" gives "a.wav" and "sub/" gives an empty string, while "a/../b" throws although its
// last part is harmless.
QString ArchiveMemberTargetName(const QString &storedName)
{
    // Only builds the exception; the call sites throw it.
    auto refuse = [&storedName]() {
        return ArchiveError(
            QStringLiteral("Архив содержит файл с недопустимым именем «%1»; файлы архива не извлечены.")
                .arg(storedName));
    };
    if (storedName.isEmpty())
        throw refuse();
    if (storedName.startsWith(QLatin1Char('/')) || storedName.startsWith(QLatin1Char('\\'))
        || (storedName.size() >= 2 && storedName.at(1) == QLatin1Char(':')))
        throw refuse();
    QString normal = storedName;
    // A backslash is an ordinary character in Linux file names; without this step "..\x" would
    // pass as one part. Whole parts are compared, so "a..b" is allowed.
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = normal.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            throw refuse();
        // Control characters, such as a line break, are refused in folder parts too, although
        // those parts are dropped.
        for (const QChar c : part)
            if (c.unicode() < 0x20)
                throw refuse();
    }
    const QString base = parts.last();
    // "sub/." would name the target folder itself rather than a file in it.
    if (base == QLatin1String("."))
        throw refuse();
    return base; // empty for a folder entry
}

QStringList ExtractArchive(const QString &archivePath, const QString &targetDir,
                           const ExtractLimits &limits, QStringList *writtenSoFar, const QStringList &onlyNames)
{
    ZipHandle archive = OpenForReading(archivePath);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        throw ArchiveError(UnreadableArchiveMessage(archivePath));

    // Every name is checked before anything is written.
    std::vector<QString> targets(static_cast<size_t>(count));
    // With flags 0 libzip returns names converted to UTF-8, which fromUtf8 expects. An unsuitable
    // name throws here, before the folder is even created.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name)
            throw ArchiveError(UnreadableArchiveMessage(archivePath));
        targets[static_cast<size_t>(i)] = ArchiveMemberTargetName(QString::fromUtf8(name));
    }

    // What the members would write, from their stated sizes, is checked before anything is.
    std::vector<zip_uint64_t> sizes(static_cast<size_t>(count), 0);
    zip_uint64_t total = 0;
    int files = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Folder entries write nothing, so they count towards neither limit.
        if (targets[static_cast<size_t>(i)].isEmpty())
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        // Without a stated size the total could not be checked in advance, so such an archive is
        // refused as unreadable.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0
            || !(st.valid & ZIP_STAT_SIZE))
            throw ArchiveError(UnreadableArchiveMessage(archivePath));
        sizes[static_cast<size_t>(i)] = st.size;
        // Members that are not taken are still checked above and counted below.
        total += st.size;
        // The first test catches the unsigned sum wrapping round, which would otherwise look
        // small. With the default limit, members of 200 MB and 100 MB are refused at the second.
        if (total < st.size || total > static_cast<zip_uint64_t>(limits.maxTotalBytes))
            throw ArchiveError(
                QStringLiteral("Архив «%1» распаковался бы в файлы больше %2 МБ; файлы архива не извлечены.")
                    .arg(QDir::toNativeSeparators(archivePath))
                    .arg(limits.maxTotalBytes / (1024 * 1024)));
        // Counted before comparing: with a limit of 100 the 101st file is refused.
        if (++files > limits.maxMembers)
            throw ArchiveError(
                QStringLiteral("Архив «%1» содержит больше %2 файлов; файлы архива не извлечены.")
                    .arg(QDir::toNativeSeparators(archivePath))
                    .arg(limits.maxMembers));
    }

    QDir target(targetDir);
    // exists() follows links, so a link to a missing folder looks absent. It is left out of mkpath
    // and refused by the open below.
    if (!QFileInfo(targetDir).isSymLink() && !target.exists() && !QDir().mkpath(targetDir))
        throw ArchiveError(QStringLiteral("Не удалось создать папку «%1».")
                               .arg(QDir::toNativeSeparators(targetDir)));
    // Every file is made and renamed within the folder opened here, never through a link
    // standing at its place.
    const FolderHandle folder(::open(QFile::encodeName(targetDir).constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // errno still comes from the open above; a call placed between them could change it and select
    // the wrong message.
    if (folder.get() < 0)
        throw ArchiveError(errno == ELOOP || errno == ENOTDIR
                               ? QStringLiteral("На месте папки «%1» стоит ссылка или файл; через ссылку файлы "
                                                "архива не извлекаются.")
                                     .arg(QDir::toNativeSeparators(targetDir))
                               : QStringLiteral("Не удалось открыть папку «%1».").arg(QDir::toNativeSeparators(targetDir)));

    QStringList written;
    QStringList damaged;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString &base = targets[static_cast<size_t>(i)];
        // Names are compared exactly, including case.
        if (base.isEmpty() || (!onlyNames.isEmpty() && !onlyNames.contains(base)))
            continue;
        // The member goes to a fresh file first; only complete, intact data replaces the file
        // of that name (a link of that name is replaced, never followed).
        QByteArray partName;
        const int partFd = CreateFreshFile(folder.get(), &partName);
        if (partFd < 0)
            throw ArchiveError(QStringLiteral("Не удалось записать файл в папку «%1».")
                                   .arg(QDir::toNativeSeparators(targetDir)));
        QFile part;
        // With AutoCloseHandle, closing the QFile also closes the descriptor; otherwise each
        // member would leave one open.
        part.open(partFd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        bool intact = false;
        try {
            intact = CopyMember(archive.get(), static_cast<zip_uint64_t>(i), sizes[static_cast<size_t>(i)], part, targetDir);
        } catch (...) {
            // The unfinished file is removed before the error goes on. Members already renamed
            // stay in place, and writtenSoFar still names them.
            part.close();
            ::unlinkat(folder.get(), partName.constData(), 0);
            throw;
        }
        // Closing writes out what QFile still buffers, so it must come before the rename that
        // makes the file visible under its real name.
        part.close();
        if (!intact) {
            ::unlinkat(folder.get(), partName.constData(), 0);
            // One damaged member does not stop the rest; the names are collected for the exception
            // after the loop.
            damaged << base;
            continue;
        }
        const QString destination = target.filePath(base);
        // Both names are relative to the open folder. The rename replaces an existing file in one
        // step, so the old one stays whole until then. Of two members with the same base name, the
        // later one remains and the name is listed twice.
        if (::renameat(folder.get(), partName.constData(), folder.get(), QFile::encodeName(base).constData()) != 0) {
            ::unlinkat(folder.get(), partName.constData(), 0);
            throw ArchiveError(QStringLiteral("Не удалось записать файл «%1».")
                                   .arg(QDir::toNativeSeparators(destination)));
        }
        written << base;
        if (writtenSoFar)
            *writtenSoFar << base;
    }
    // Thrown only after the loop, so the intact members are already in place. The return value is
    // lost then, and the caller learns their names through writtenSoFar.
    if (!damaged.isEmpty())
        throw ArchiveError(QStringLiteral("Архив варианта «%1» повреждён: файлы %2 не извлечены.")
                               .arg(QDir::toNativeSeparators(archivePath),
                                    damaged.join(QStringLiteral(", "))));
    return written;
}

void CreateArchive(const QString &archivePath, const QStringList &files)
{
    auto fail = [&archivePath]() {
        return ArchiveError(QStringLiteral("Не удалось создать архив «%1».")
                                .arg(QDir::toNativeSeparators(archivePath)));
    };
    int error = 0;
    // ZIP_TRUNCATE ignores the old contents, but the file on disk is not replaced until zip_close
    // succeeds.
    ZipHandle archive(zip_open(QFile::encodeName(archivePath).constData(),
                               ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        throw fail();
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile())
            continue;
        // Start 0 and length -1 take the whole file. libzip reads the data during zip_close, so
        // the files must stay in place and unchanged until then.
        zip_source_t *source = zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source)
            throw fail();
        const QByteArray name = OemName(info.fileName());
        // OVERWRITE lets a second file of the same base name replace the first instead of failing.
        // The CP437 flag makes libzip store the bytes from OemName as given, without marking them
        // as UTF-8.
        const zip_int64_t index = zip_file_add(archive.get(), name.constData(), source,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
        if (index < 0) {
            // The archive owns the source only after a successful add; until then it must be freed
            // here.
            zip_source_free(source);
            throw fail();
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0)
            throw fail();
    }
    // zip_close writes a temporary file and renames it over the archive.
    if (zip_close(archive.get()) != 0)
        throw fail();
    // A successful zip_close has already freed the archive, so the handle must let go or ZipCloser
    // would discard it again. After a failed close it still exists, and the handle discards it.
    archive.release();
}
