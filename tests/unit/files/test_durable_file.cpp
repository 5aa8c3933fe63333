// The durable-file service: appends and overwrites at an offset, reads of a file's head, and the
// system's reason in every failure.
#include "DurableFile.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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
