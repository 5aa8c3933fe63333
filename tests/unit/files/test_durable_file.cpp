// The durable-file service: appends and overwrites at an offset, reads of a file's head, and the
// system's reason in every failure.
#include "DurableFile.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
