// The durable-file service: appends and overwrites at an offset, reads of a file's head, and the
// system's reason in every failure.
#include "DurableFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

TEST(DurableFile, AppendsOverwritesAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.bin");
    {
        files::DurableFile file;
        file.Create(path);
        EXPECT_TRUE(file.isOpen());
        file.Append("0123456789", 10);
        // An overwrite inside the file does not move its end: the next append follows "9".
        file.WriteAt(2, "ab", 2);
        file.Append("XY", 2);
        // What was written is in the file before it is closed.
        EXPECT_EQ(ReadFileBytes(path), QByteArray("01ab456789XY"));
        file.Sync();
        file.Close();
        EXPECT_FALSE(file.isOpen());
        file.Close(); // twice is harmless
    }
    EXPECT_EQ(files::ReadWholeFile(path), QByteArray("01ab456789XY"));
    const files::FileHead head = files::ReadFileHead(path, 4);
    EXPECT_EQ(head.bytes, QByteArray("01ab"));
    EXPECT_EQ(head.size, 12);
    EXPECT_EQ(files::ReadFileHead(path, 100).bytes, QByteArray("01ab456789XY"));

    // Create empties an existing file.
    files::DurableFile again;
    again.Create(path);
    again.Close();
    EXPECT_EQ(files::ReadWholeFile(path).size(), 0);
}

TEST(DurableFile, FailuresCarryTheSystemsReason)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/no/such/folder/a.bin");
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    files::DurableFile file;
    try {
        file.Create(missing);
        FAIL() << "created a file in a missing folder";
    } catch (const files::DurableFileError &e) {
        EXPECT_EQ(e.message(), reason);
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_THROW(files::ReadWholeFile(missing), files::DurableFileError);
    EXPECT_THROW(files::ReadFileHead(missing, 10), files::DurableFileError);
    // A folder is no file to write.
    EXPECT_THROW(file.Create(dir.path()), files::DurableFileError);
}

// Reading refuses at once what is no regular file (a named pipe would block the reader for good,
// /dev/zero never ends), refuses a link when asked to, and never reads past its cap.
TEST(DurableFile, ReadsOnlyRegularFilesWithinTheCap)
{
    QTemporaryDir dir;
    const QString regular = dir.path() + QStringLiteral("/a.bin");
    WriteFileBytes(regular, QByteArray(1000, 'x'));
    const QString pipe = dir.path() + QStringLiteral("/pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(regular, link));
    const QString zero = dir.path() + QStringLiteral("/zero");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    struct Case { QString path; bool followLinks; qint64 cap; const char *outcome; };
    const Case cases[] = {
        {regular, false, 1000, "read"},   {regular, true, 999, "too large"},
        {pipe, true, 1000, "refused"},    {zero, true, 1000, "refused"},
        {link, true, 1000, "read"},       {link, false, 1000, "refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.followLinks ? " following links" : ""));
        try {
            const QByteArray bytes = files::ReadWholeFile(c.path, c.cap, c.followLinks);
            EXPECT_STREQ(c.outcome, "read");
            EXPECT_EQ(bytes.size(), 1000);
        } catch (const files::DurableFileError &e) {
            EXPECT_STREQ(c.outcome, e.tooLarge() ? "too large" : "refused") << e.message().toStdString();
            if (e.tooLarge()) {
                EXPECT_EQ(e.message(), QStringLiteral("слишком большой файл"));
            }
        }
        if (std::strcmp(c.outcome, "refused") == 0) {
            EXPECT_THROW(files::ReadFileHead(c.path, 10, c.followLinks), files::DurableFileError);
        }
    }
}

// A folder held open: its files are read only as regular files of the folder itself, it is
// itself never a link, and a fresh file replaces a name there without ever writing through a
// link, whatever later stands at the folder's path.
TEST(FolderHandle, ReadsAndReplacesOnlyInsideTheFolderItself)
{
    QTemporaryDir dir, outside;
    const QString folder = dir.path() + QStringLiteral("/record");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFileBytes(folder + QStringLiteral("/a.bin"), QByteArray(1000, 'x'));
    WriteFileBytes(outside.path() + QStringLiteral("/secret"), "outside");
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/secret"), folder + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(outside.path(), dir.path() + QStringLiteral("/folder-link")));

    EXPECT_THROW(files::FolderHandle(dir.path() + QStringLiteral("/folder-link")), files::DurableFileError);
    EXPECT_THROW(files::FolderHandle(dir.path() + QStringLiteral("/missing")), files::DurableFileError);
    EXPECT_THROW(files::FolderHandle(folder + QStringLiteral("/a.bin")), files::DurableFileError);

    const files::FolderHandle handle(folder);
    struct Case { const char *name; qint64 cap; const char *outcome; };
    const Case cases[] = {{"a.bin", 1000, "read"}, {"a.bin", 999, "too large"}, {"pipe", 1000, "refused"},
                          {"link", 1000, "refused"}, {"missing", 1000, "refused"}, {"../record/a.bin", 1000, "refused"},
                          {"..", 1000, "refused"}, {"", 1000, "refused"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        try {
            EXPECT_EQ(handle.ReadWholeFile(name, c.cap).size(), 1000);
            EXPECT_STREQ(c.outcome, "read");
        } catch (const files::DurableFileError &e) {
            EXPECT_STREQ(c.outcome, e.tooLarge() ? "too large" : "refused") << e.message().toStdString();
        }
        if (std::strcmp(c.outcome, "refused") == 0) {
            EXPECT_THROW(handle.ReadFileHead(name, 10), files::DurableFileError);
            EXPECT_FALSE(handle.FileFacts(name));
        }
    }
    EXPECT_EQ(handle.ReadFileHead(QStringLiteral("a.bin"), 10).size, 1000);
    ASSERT_TRUE(handle.FileFacts(QStringLiteral("a.bin")));
    EXPECT_EQ(handle.FileFacts(QStringLiteral("a.bin"))->size, 1000);

    // The folder swapped for a link to the outside folder: the handle still reaches the folder
    // it opened, and a name that is a link is replaced as a link, its target never written.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".moved")));
    ASSERT_TRUE(QFile::link(outside.path(), folder));
    ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral(".moved/a.bin"), QFileDevice::ReadOwner));
    handle.ReplaceFile(QStringLiteral("a.bin"), "new");
    handle.ReplaceFile(QStringLiteral("link"), "new");
    handle.ReplaceFile(QStringLiteral("fresh"), "new");
    EXPECT_EQ(ReadFileBytes(outside.path() + QStringLiteral("/secret")), QByteArray("outside"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("secret")});
    for (const char *name : {"a.bin", "link", "fresh"}) {
        const QString path = folder + QStringLiteral(".moved/") + QString::fromUtf8(name);
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << name;
        EXPECT_EQ(ReadFileBytes(path), QByteArray("new")) << name;
        EXPECT_EQ(ReadFileBytes(handle.PathOf(QString::fromUtf8(name))), QByteArray("new")) << name;
    }
    EXPECT_EQ(QFile::permissions(folder + QStringLiteral(".moved/a.bin")) & QFileDevice::WriteOwner, 0)
        << "an existing file keeps its permission bits";
    EXPECT_EQ(QDir(folder + QStringLiteral(".moved")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4)
        << "no temporary file is left";

    // A new folder made inside is opened without following a link; one that exists is an error.
    const files::FolderHandle sub = handle.CreateFolder(QStringLiteral("sub"));
    sub.ReplaceFile(QStringLiteral("x"), "y");
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral(".moved/sub/x")), QByteArray("y"));
    EXPECT_THROW(handle.CreateFolder(QStringLiteral("sub")), files::DurableFileError);
    EXPECT_THROW(handle.CreateFolder(QStringLiteral("../escape")), files::DurableFileError);
    // A folder that cannot take a new file leaves the name as it was.
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral(".moved/sub"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_THROW(sub.ReplaceFile(QStringLiteral("x"), "z"), files::DurableFileError);
        EXPECT_EQ(ReadFileBytes(folder + QStringLiteral(".moved/sub/x")), QByteArray("y"));
        QFile::setPermissions(folder + QStringLiteral(".moved/sub"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
