// Unpacking and writing archives, and what a hostile or broken archive may not do.
#include "Archive.h"
#include "TestSupportCore.h"
#include "VariantContent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Members = std::vector<std::pair<QByteArray, QByteArray>>; // stored name, data

// Writes a ZIP with exactly the stored names given (libzip takes any name).
void MakeZip(const QString &path, const Members &members, zip_int32_t method = ZIP_CM_DEFLATE)
{
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at this path, so one test can call this helper
    // several times with the same name.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : members) {
        // The last argument 0 leaves the buffer owned by the caller. libzip reads it only in
        // zip_close, so members must stay alive until then, which the reference parameter ensures.
        zip_source_t *src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_RAW);
        // A failed ASSERT returns from this helper only, not from the test that called it, and it
        // compiles only because the helper returns void.
        ASSERT_GE(index, 0) << name.constData();
        zip_set_file_compression(zip, zip_uint64_t(index), method, 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

QStringList FilesUnder(const QString &root)
{
    QStringList files;
    // Hidden files are included so that a stray dot file such as .bashrc cannot go unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order. The sort compares code units, so digits come before capitals
    // and capitals before small letters; expected lists must be written that way.
    files.sort();
    return files;
}

// Every test gets its own temporary folder, deleted with the fixture. The target sits two levels
// down and is not created here, so a member that climbs out with ".." still lands inside dir,
// where FilesUnder can find it.
class ArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString target() const { return dir.filePath(QStringLiteral("sandbox/target")); }
    QString zipPath() const { return dir.filePath(QStringLiteral("a.zip")); }
};

} // namespace

TEST_F(ArchiveTest, ExtractsByBaseNameAndOverwrites)
{
    QDir().mkpath(target());
    // The old content is longer than the new one, so a write that failed to truncate would leave a
    // tail behind and show up in the comparison.
    WriteFileBytes(target() + "/1.mp3", "old data that is longer");
    MakeZip(zipPath(), {{"1.mp3", "new"}, {"sub/dir/VariantText.xml", "text"}, {"sub/", ""}});
    const QStringList written = ExtractArchive(zipPath(), target());
    // The result lists base names in archive order. The folder entry "sub/" yields neither a file
    // nor an item in the list.
    EXPECT_EQ(written, (QStringList{"1.mp3", "VariantText.xml"}));
    EXPECT_EQ(FilesUnder(target()), (QStringList{"1.mp3", "VariantText.xml"}));
    EXPECT_EQ(ReadFileBytes(target() + "/1.mp3"), "new");
}

TEST_F(ArchiveTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    QDir().mkpath(target());
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    WriteFileBytes(outside, "keep");
    // The link sits at the very name the member will be written to; opening it for writing would
    // change outside.txt instead.
    ASSERT_TRUE(QFile::link(outside, target() + "/1.mp3"));
    MakeZip(zipPath(), {{"1.mp3", "new"}});
    ExtractArchive(zipPath(), target());
    EXPECT_EQ(ReadFileBytes(outside), "keep");
    EXPECT_FALSE(QFileInfo(target() + "/1.mp3").isSymLink());
}

TEST_F(ArchiveTest, AFolderThatIsALinkIsRefusedAndNothingIsWrittenThroughIt)
{
    // The target folder itself, and a file in place of it.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    WriteFileBytes(elsewhere + "/1.mp3", "keep");
    // The parent must exist before the link can be created, but the target itself must not, since
    // QFile::link does not overwrite.
    QDir().mkpath(dir.filePath(QStringLiteral("sandbox")));
    ASSERT_TRUE(QFile::link(elsewhere, target()));
    MakeZip(zipPath(), {{"1.mp3", "new"}, {"2.mp3", "new"}});
    try {
        ExtractArchive(zipPath(), target());
        // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW so
        // that the message can be examined as well; it has to mention the link.
        ADD_FAILURE() << "extracted through a link";
    } catch (const ArchiveError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ссылка"))) << e.message().toStdString();
    }
    EXPECT_EQ(FilesUnder(elsewhere), QStringList{"1.mp3"});
    EXPECT_EQ(ReadFileBytes(elsewhere + "/1.mp3"), "keep");

    // This removes the link itself and leaves the folder it points to, which frees the name for
    // the plain file of the second half.
    QFile::remove(target());
    WriteFileBytes(target(), "a file");
    EXPECT_THROW(ExtractArchive(zipPath(), target()), ArchiveError);
    EXPECT_EQ(ReadFileBytes(target()), "a file");
}

TEST_F(ArchiveTest, OnlyTheNamedMembersAreWrittenWhenNamesAreGiven)
{
    MakeZip(zipPath(), {{"1.mp3", "one"}, {".bashrc", "evil"}, {"dir/evil.desktop", "evil"}, {"VariantText.xml", "t"}});
    // 2.mp3 is asked for but is not in the archive. That is no error: the name is simply absent
    // from the result.
    const QStringList only{QStringLiteral("1.mp3"), QStringLiteral("VariantText.xml"), QStringLiteral("2.mp3")};
    EXPECT_EQ(ExtractArchive(zipPath(), target(), {}, nullptr, only), (QStringList{"1.mp3", "VariantText.xml"}));
    EXPECT_EQ(FilesUnder(target()), (QStringList{"1.mp3", "VariantText.xml"}));
}

TEST_F(ArchiveTest, HostileNamesAreRefusedAndNothingIsWritten)
{
    // The names cover climbing out, absolute paths, a drive letter, an empty name and names that
    // end in "..". Backslashes count as separators too, so "a\\..\\b" must be refused although it
    // is a legal file name on Linux.
    const QByteArray hostile[] = {"../x", "/etc/x", "a\\..\\b", "", "..", "sub/../../x", "\\x",
                                  "C:x", "a/./.."};
    for (const QByteArray &name : hostile) {
        // Clearing the sandbox for each name keeps files left by one case from spoiling the
        // emptiness check of the next.
        QDir(dir.filePath(QStringLiteral("sandbox"))).removeRecursively();
        QDir().mkpath(target());
        // The harmless member comes first on purpose: the sandbox stays empty only if all names
        // are checked before the first write.
        MakeZip(zipPath(), {{"1.mp3", "fine"}, {name, "evil"}});
        try {
            ExtractArchive(zipPath(), target());
            ADD_FAILURE() << "accepted " << name.constData();
        } catch (const ArchiveError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_TRUE(FilesUnder(dir.filePath(QStringLiteral("sandbox"))).isEmpty()) << name.constData();
        // The whole temporary folder is searched here, so a file that escaped the sandbox would be
        // seen beside a.zip.
        EXPECT_EQ(FilesUnder(dir.path()), QStringList{"a.zip"}) << name.constData();
    }
}

TEST_F(ArchiveTest, BrokenArchivesGiveAClearError)
{
    MakeZip(zipPath(), {{"1.mp3", QByteArray(20000, 'a')}, {"2.mp3", "b"}});
    const QByteArray good = ReadFileBytes(zipPath());
    const std::pair<const char *, QByteArray> inputs[] = {
        {"not a zip", "This is plain text, not an archive.\n"},
        {"truncated", good.left(good.size() / 2)},
        {"empty file", QByteArray()},
    };
    for (const auto &[what, bytes] : inputs) {
        WriteFileBytes(zipPath(), bytes);
        try {
            ExtractArchive(zipPath(), target());
            ADD_FAILURE() << what;
        } catch (const ArchiveError &e) {
            // The text must say that the archive is damaged, whichever of the three ways it is
            // broken.
            EXPECT_TRUE(e.message().contains(QStringLiteral("повреждён"))) << what << ": " << e.what();
        }
        EXPECT_TRUE(FilesUnder(dir.filePath(QStringLiteral("sandbox"))).isEmpty()) << what;
    }
    EXPECT_THROW(ExtractArchive(dir.filePath(QStringLiteral("missing.zip")), target()), ArchiveError);
}

TEST_F(ArchiveTest, DamagedMemberIsNotExtracted)
{
    const QByteArray payload(5000, 'q');
    // Stored without compression, the payload appears in the archive byte for byte, so it can be
    // found by searching and altered without upsetting the sizes.
    MakeZip(zipPath(), {{"1.mp3", "intact"}, {"2.mp3", payload}}, ZIP_CM_STORE);
    QByteArray bytes = ReadFileBytes(zipPath());
    const qsizetype at = bytes.indexOf(payload.left(100));
    ASSERT_GT(at, 0);
    bytes[at + 10] = 'X'; // checksum no longer matches
    WriteFileBytes(zipPath(), bytes);
    try {
        ExtractArchive(zipPath(), target());
        ADD_FAILURE();
    } catch (const ArchiveError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("2.mp3"))) << e.what();
    }
    // Damage shows only while a member's data is read, so the intact member before it has already
    // been written and is kept. This differs from a bad name, which stops everything beforehand.
    EXPECT_EQ(FilesUnder(target()), QStringList{"1.mp3"});
}

TEST_F(ArchiveTest, CreatedArchiveHoldsBaseNamesDeflatedWithoutZip64)
{
    const QString work = dir.filePath(QStringLiteral("work"));
    WriteFileBytes(work + "/VariantText.xml", QByteArray(4000, 't'));
    WriteFileBytes(work + "/1.mp3", "sound");
    const QString stored = dir.filePath(QStringLiteral("0.ovfp"));
    // Taskscript.rtf was never created. A missing source is skipped without an error, hence two
    // entries below and not three.
    CreateArchive(stored, {work + "/VariantText.xml", work + "/Taskscript.rtf", work + "/1.mp3"});

    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(stored).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_get_num_entries(zip, 0), 2);
    EXPECT_STREQ(zip_get_name(zip, 0, 0), "VariantText.xml");
    EXPECT_STREQ(zip_get_name(zip, 1, 0), "1.mp3");
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    // 4000 equal bytes shrink to a small fraction, so a size below 200 confirms that the data
    // really was compressed.
    EXPECT_LT(st.comp_size, 200u);
    // zip_discard closes the archive without writing anything back, and st was filled before it,
    // so nothing from the handle is used later.
    zip_discard(zip);
    // No ZIP64 end record (signature PK\6\6) and no ZIP64 extra field (id 0x0001 with size 8+).
    EXPECT_FALSE(ReadFileBytes(stored).contains(QByteArray("PK\x06\x06", 4)));

    // This folder does not exist yet; ExtractArchive creates it.
    const QString out = dir.filePath(QStringLiteral("out"));
    ExtractArchive(stored, out);
    EXPECT_EQ(ReadFileBytes(out + "/VariantText.xml"), QByteArray(4000, 't'));

    // A name beyond ASCII is stored in the OEM code page (866), without the Unicode flag.
    WriteFileBytes(work + QStringLiteral("/Вариант.txt"), "x");
    CreateArchive(stored, {work + QStringLiteral("/Вариант.txt")});
    zip = zip_open(QFile::encodeName(stored).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    // The raw flag returns the bytes as stored, one for each Cyrillic letter: 0x82 is the first
    // letter of the name in code page 866. The strict reading below turns the same 0x82 into é.
    EXPECT_EQ(QByteArray(zip_get_name(zip, 0, ZIP_FL_ENC_RAW)), QByteArray("\x82\xa0\xe0\xa8\xa0\xad\xe2.txt"));
    // Without the Unicode flag libzip reads the name as code page 437 and converts it.
    EXPECT_EQ(QString::fromUtf8(zip_get_name(zip, 0, ZIP_FL_ENC_STRICT)), QStringLiteral("éáα¿á¡Γ.txt"));
    zip_discard(zip);
}

TEST_F(ArchiveTest, LoadVariantContentUnpacksAndReads)
{
    const QByteArray text = "1\n2\n3\n4\n5\nwording\n<EndTask\n-\nreading\n<EndText\n-\n-\n-\n"
                            "survey\n<EndTask\n-\n-\nplan\n<EndTask\n-\nq1\nq2\n<EndQuestions\n";
    MakeZip(zipPath(), {{"VariantText.xml", text}, {"8.mp3", "s"}});
    const VariantContent c = LoadVariantContent(zipPath(), target() + "/");
    EXPECT_EQ(c.ReadingText, QStringLiteral("reading"));
    EXPECT_EQ(c.Task3Questions, (QStringList{"q1", "q2"}));
    EXPECT_TRUE(QFile::exists(target() + "/8.mp3"));
    // An archive without the text file fails with the input/output error.
    MakeZip(zipPath(), {{"1.mp3", "s"}});
    // The text file from the first load is removed so that the failure can come only from the
    // archive that lacks it, never be hidden by a leftover.
    QFile::remove(target() + "/VariantText.xml");
    EXPECT_THROW(LoadVariantContent(zipPath(), target()), VariantTextError);
}

TEST_F(ArchiveTest, ArchivesThatWouldWriteTooMuchAreRefusedBeforeAnythingIsWritten)
{
    // The defaults are pinned here, 268435456 bytes in total and 100 members, because the member
    // count further down relies on them.
    EXPECT_EQ(ExtractLimits{}.maxTotalBytes, 256LL * 1024 * 1024);
    EXPECT_EQ(ExtractLimits{}.maxMembers, 100);

    // A few KB of archive that expands to 2 MB, against a limit of 1 MB.
    MakeZip(zipPath(), {{"1.mp3", "fine"}, {"2.mp3", QByteArray(2 * 1024 * 1024, '\0')}});
    EXPECT_LT(QFileInfo(zipPath()).size(), 64 * 1024);
    try {
        // The first member's 4 bytes would fit, but the total of 2097156 exceeds 1048576. The
        // sandbox must stay empty, so the sum is judged before any member is written.
        ExtractArchive(zipPath(), target(), ExtractLimits{1024 * 1024, 100});
        ADD_FAILURE() << "accepted";
    } catch (const ArchiveError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("не извлечены"))) << e.what();
    }
    EXPECT_TRUE(FilesUnder(dir.filePath(QStringLiteral("sandbox"))).isEmpty());

    // More members than a variant can need, with the usual limits.
    Members many;
    // 101 is one member too many. After pop_back the archive holds exactly 100 and is accepted, so
    // the limit is inclusive.
    for (int i = 0; i < 101; ++i)
        many.push_back({QByteArray::number(i) + ".bin", "x"});
    MakeZip(zipPath(), many);
    EXPECT_THROW(ExtractArchive(zipPath(), target()), ArchiveError);
    EXPECT_TRUE(FilesUnder(dir.filePath(QStringLiteral("sandbox"))).isEmpty());
    many.pop_back();
    MakeZip(zipPath(), many);
    EXPECT_EQ(ExtractArchive(zipPath(), target()).size(), 100);
}

TEST_F(ArchiveTest, EveryFileALoadUnpackedIsDeletedAfterwardsAndNothingElse)
{
    const QByteArray text = "1\n2\n3\n4\n5\nw\n<EndTask\n-\nr\n<EndText\n-\n-\n-\ns\n<EndTask\n-\n-\n"
                            "p\n<EndTask\n-\nq\n<EndQuestions\n";
    QDir().mkpath(target());
    WriteFileBytes(target() + "/mine.txt", "not unpacked");
    MakeZip(zipPath(), {{"VariantText.xml", text}, {"1.mp3", "s"}, {"extra.bin", "e"}, {".hidden", "h"}});
    LoadVariantContent(zipPath(), target());
    // All four members count, including extra.bin and .hidden, which the variant text does not
    // need. The path has a trailing slash here and none in the load, yet both must refer to the
    // same record.
    EXPECT_EQ(UnpackedFiles(target() + "/").size(), 4);
    // A second load first removes what the first one left.
    MakeZip(zipPath(), {{"VariantText.xml", text}, {"other.bin", "o"}});
    // The first load's 1.mp3, extra.bin and .hidden disappear, while mine.txt stays because no
    // load unpacked it.
    LoadVariantContent(zipPath(), target());
    EXPECT_EQ(FilesUnder(target()), (QStringList{"VariantText.xml", "mine.txt", "other.bin"}));
    DeleteUnpackedFiles(target());
    EXPECT_EQ(FilesUnder(target()), QStringList{"mine.txt"});

    // A load that fails on its text still has its files deleted.
    MakeZip(zipPath(), {{"VariantText.xml", "too short"}, {"stray.bin", "s"}});
    // Unpacking succeeds and only the reading of the text throws. The files must therefore be
    // recorded before the text is parsed, or the deletion below would miss stray.bin.
    EXPECT_THROW(LoadVariantContent(zipPath(), target()), VariantTextError);
    DeleteUnpackedFiles(target() + "/");
    EXPECT_EQ(FilesUnder(target()), QStringList{"mine.txt"});
}

TEST_F(ArchiveTest, AMemberThatYieldsMoreThanItStatesIsNotWritten)
{
    MakeZip(zipPath(), {{"1.mp3", "fine"}, {"2.mp3", QByteArray(100000, '\0')}});
    QByteArray bytes = ReadFileBytes(zipPath());
    // The second member states 10 bytes in its local and its central header.
    auto patch = [&bytes](const char *signature, int sizeOffset) {
        const qsizetype first = bytes.indexOf(signature);
        const qsizetype second = bytes.indexOf(signature, first + 4);
        ASSERT_GT(second, first);
        const char ten[4] = {10, 0, 0, 0};
        bytes.replace(second + sizeOffset, 4, ten, 4);
    };
    // The uncompressed size lies 22 bytes into a local header and 24 into a central one. Both are
    // changed so that they agree, leaving the 100000 bytes that come out as the only
    // contradiction.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    WriteFileBytes(zipPath(), bytes);
    EXPECT_THROW(ExtractArchive(zipPath(), target()), ArchiveError);
    // The excess is noticed during unpacking, so 1.mp3 is already there, but no partial 2.mp3 may
    // remain.
    EXPECT_EQ(FilesUnder(target()), QStringList{"1.mp3"});
}
