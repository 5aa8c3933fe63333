// The pack list rule of the server's answer and the installation of a downloaded archive.
#include "Archive.h"
#include "PackInstall.h"
#include "PackList.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// An answer without the opening tag gives no value at all, while one with the tag but nothing
// usable after it gives an empty list. The table keeps these two outcomes apart.
TEST(PackList, TableOfAnswers)
{
    // The opening tag stands behind 100006 other characters and 2000 numbers follow it, so neither
    // a long lead-in nor a long list may cut the result short.
    const QString longList = [] {
        QString s = QStringLiteral("<html>") + QString(100000, QLatin1Char('x')) + QStringLiteral("<list>");
        for (int i = 1; i <= 2000; ++i)
            s += QString::number(i) + QLatin1Char(',');
        return s + QStringLiteral("</list>");
    }();
    QStringList longExpected;
    for (int i = 1; i <= 2000; ++i)
        longExpected << QString::number(i);

    // In packs, std::nullopt means that no list was found, and an empty QStringList means a list
    // without a usable number.
    struct Case {
        const char *name;
        QString answer;
        std::optional<QStringList> packs;
    };
    // The list counts only when a comma stands right before the closing tag: "<list>3,12</list>"
    // gives nothing, not even the 3. Inside it, a piece that is not purely ASCII digits, or is far
    // too long, is dropped whole and the reading goes on, so "3a,4," gives 4. Pieces are compared
    // as text, not as numbers: "7,3,7,07,3,7," gives 7, 3, 07.
    const Case cases[] = {
        {"no list tag", QStringLiteral("3,12,</list>"), std::nullopt},
        {"empty answer", QString(), std::nullopt},
        {"two packs", QStringLiteral("ok<list>3,12,</list>"), QStringList{"3", "12"}},
        {"no number", QStringLiteral("<list>,</list>"), QStringList{}},
        {"no closing comma and tag", QStringLiteral("<list>3,12</list>"), QStringList{}},
        {"opening tag only", QStringLiteral("<list>3,12,"), QStringList{}},
        {"two commas in a row", QStringLiteral("<list>3,,12,</list>"), QStringList{"3", "12"}},
        {"07 beside 7", QStringLiteral("<list>07,7,</list>"), QStringList{"07", "7"}},
        {"first closing tag ends the list", QStringLiteral("<list>1,</list>2,</list>"), QStringList{"1"}},
        {"path piece", QStringLiteral("<list>../x,3,</list>"), QStringList{"3"}},
        {"letters", QStringLiteral("<list>3a,4,</list>"), QStringList{"4"}},
        {"blank and padded", QStringLiteral("<list> ,3 , 4,5,</list>"), QStringList{"5"}},
        {"signs and separators", QStringLiteral("<list>-1,+2,1.5,a/b,c\\d,6,</list>"), QStringList{"6"}},
        {"non-ASCII digits", QStringLiteral("<list>\u0663,\uff17,8,</list>"), QStringList{"8"}},
        {"line break in a piece", QStringLiteral("<list>3\r\n,9,</list>"), QStringList{"9"}},
        {"over-long number", QStringLiteral("<list>") + QString(5000, QLatin1Char('1')) + QStringLiteral(",2,</list>"),
         QStringList{"2"}},
        {"very long answer", longList, longExpected},
        {"a number listed again keeps its first place", QStringLiteral("<list>7,3,7,07,3,7,</list>"),
         QStringList{"7", "3", "07"}},
        {"twenty thousand times the same pack", QStringLiteral("<list>") + QStringLiteral("7,").repeated(20000)
                                                    + QStringLiteral("</list>"),
         QStringList{"7"}},
    };
    for (const Case &c : cases) {
        // The row's name is printed on a mismatch, and EXPECT lets the remaining rows run.
        EXPECT_EQ(ParsePackList(c.answer), c.packs) << c.name;
    }
}

using Members = std::vector<std::pair<QByteArray, QByteArray>>;

// Writes the members in the order given. The ASSERT macros need a function returning void, and
// they leave only this helper: after a failure here the calling test goes on.
void MakeZip(const QString &path, const Members &members)
{
    int error = 0;
    // ZIP_TRUNCATE drops the contents of an archive already at this path; without it the members
    // would be added to the old ones.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : members) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close. The members must therefore stay alive and unchanged until then, which the
        // reference parameter ensures.
        zip_source_t *src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        // Without an overwrite flag libzip refuses a name already in the archive, so a duplicate
        // in the members fails here.
        ASSERT_GE(zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_RAW), 0) << name.constData();
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Gives ten members, or nine without the tapescript. The last one is 8.mp3, which the missing
// sound file case relies on when it takes off the back.
Members VariantMembers(bool withTapescript = true)
{
    Members m;
    m.emplace_back("VariantText.xml", QByteArray("text"));
    if (withTapescript)
        m.emplace_back("Taskscript.rtf", QByteArray("{\\rtf1 x}"));
    // Each sound differs in size and content: 3.mp3 is 1003 bytes of 'd'. None is real sound.
    for (int i = 1; i <= 8; ++i)
        m.emplace_back(QByteArray::number(i) + ".mp3", QByteArray(1000 + i, char('a' + i)));
    return m;
}

// Stored names of an archive, in order, with their compression method.
std::vector<std::pair<QString, int>> StoredNames(const QString &path)
{
    std::vector<std::pair<QString, int>> out;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty list, so a comparison with the expected
    // names fails.
    if (!zip)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        out.emplace_back(QString::fromLatin1(st.name), int(st.comp_method));
    }
    zip_close(zip);
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder holding only Pack3. The download, the stored archive and the working folder all lie
// inside Pack3, and Files() sees whatever an installation leaves there or beside it.
class InstallTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString pack() const { return tmp.filePath(QStringLiteral("Pack3")); }
    QString downloaded() const { return pack() + QStringLiteral("/1.ovf"); }
    QString stored() const { return pack() + QStringLiteral("/1.ovfp"); }
    QString work() const { return pack() + QStringLiteral("/PackOGE"); }
    void SetUp() override { QDir().mkpath(pack()); }
    // Lists files and folders below the temporary folder with relative paths. Hidden entries are
    // included, so that a leftover such as .bashrc would show. The iterator promises no order,
    // hence the sort; it goes by character code, which puts "Pack3" before "outside.txt".
    QStringList Files() const
    {
        QStringList files;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(tmp.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

// Both installations use the same pack folder and working folder, so the second one also shows
// that the first stored archive survives it.
TEST_F(InstallTest, TenMembersInOrderAtLevelNineSharedWithEveryoneAndNothingElseLeft)
{
    // A data folder shared by the machine's accounts (ALLUSERSPROFILE): every account may replace
    // a stored archive.
    const EnvOverride shared("ALLUSERSPROFILE", tmp.path());
    Members m = VariantMembers();
    std::reverse(m.begin(), m.end()); // order in the download does not matter
    MakeZip(downloaded(), m);
    InstallVariantArchive(downloaded(), stored(), work());

    // Comparing whole pairs checks the names, their order and the compression method in one step.
    std::vector<std::pair<QString, int>> expected;
    for (const QString &name : StoredArchiveMembers())
        expected.emplace_back(name, ZIP_CM_DEFLATE);
    EXPECT_EQ(StoredNames(stored()), expected);
    // The downloaded 1.ovf is gone as well as the working folder.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("Pack3"), QStringLiteral("Pack3/1.ovfp")}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(stored()).constData(), &st), 0);
    // The mask leaves the permission bits without the file type. The exact 0666 means that the
    // process's umask did not narrow the mode: with the common 022 a plainly created file would
    // get 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u);

    // A variant without a tapescript; a tapescript left in the working folder is not carried over.
    QDir().mkpath(work());
    // This download brings no tapescript of its own, so a tenth member in the result could only be
    // this stale file.
    WriteFileBytes(work() + QStringLiteral("/Taskscript.rtf"), "stale");
    WriteFileBytes(work() + QStringLiteral("/keep.txt"), "other");
    MakeZip(pack() + QStringLiteral("/2.ovf"), VariantMembers(false));
    InstallVariantArchive(pack() + QStringLiteral("/2.ovf"), pack() + QStringLiteral("/2.ovfp"), work());
    EXPECT_EQ(StoredNames(pack() + QStringLiteral("/2.ovfp")).size(), 9u);
    // With the tapescript left out, the sounds follow directly after the first member.
    EXPECT_EQ(StoredNames(pack() + QStringLiteral("/2.ovfp"))[1].first, QStringLiteral("1.mp3"));
    // The working folder goes with whatever was left in it.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("Pack3"), QStringLiteral("Pack3/1.ovfp"), QStringLiteral("Pack3/2.ovfp")}));
}

// An account's own data folder: its stored archive can be written by no other account.
TEST_F(InstallTest, AnAccountsOwnArchiveIsNotSharedWithEveryone)
{
    const EnvOverride own("ALLUSERSPROFILE", QByteArray());
    // The test never creates none.conf, so the variable names a file that does not exist.
    const EnvOverride noMachine("ORVIK_MACHINE_CONF", tmp.filePath(QStringLiteral("none.conf")));
    MakeZip(downloaded(), VariantMembers());
    InstallVariantArchive(downloaded(), stored(), work());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(stored()).constData(), &st), 0);
    // 0022 holds the write bits of the group and of others: 0644 passes, 0666 does not. The mode
    // is printed in octal on failure.
    EXPECT_EQ(st.st_mode & 0022, 0u) << std::oct << (st.st_mode & 0777);
}

// Unexpected but harmless names do not get the download refused, they are just left out. A name
// that climbs out of the folder is treated differently, see RefusedDownloadsLeaveNothingBehind.
TEST_F(InstallTest, ExtraMembersAreNeverWrittenAndNothingStaysInThePackFolder)
{
    Members m = VariantMembers();
    for (const char *name : {"readme.txt", ".bashrc", "setting.ini", "evil.desktop", "sub/big.bin"})
        m.emplace_back(name, QByteArray("extra"));
    MakeZip(downloaded(), m);
    // A working folder left by an earlier, killed installation, with a link to a file outside.
    const QString outside = tmp.filePath(QStringLiteral("outside.txt"));
    WriteFileBytes(outside, "keep");
    QDir().mkpath(work());
    // The link bears the name of a member that the installer unpacks. Writing 3.mp3 through it
    // would replace the contents of outside.txt, and the last check of this test would see that.
    ASSERT_TRUE(QFile::link(outside, work() + QStringLiteral("/3.mp3")));
    WriteFileBytes(work() + QStringLiteral("/old.tmp"), "old");

    InstallVariantArchive(downloaded(), stored(), work());
    // Fifteen members went in and ten come out.
    EXPECT_EQ(StoredNames(stored()).size(), 10u);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("Pack3"), QStringLiteral("Pack3/1.ovfp"), QStringLiteral("outside.txt")}));
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("keep"));
}

// Each refusal is followed by the same untouched() check on the folder that the link leads to.
TEST_F(InstallTest, LinksAtTheFoldersAreRefusedAndNothingOutsideIsWrittenOrDeleted)
{
    // A folder of another account, holding files of the names the installer writes and deletes.
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QStringList names{QStringLiteral("1.mp3"), QStringLiteral("5.mp3"), QStringLiteral("VariantText.xml"),
                            QStringLiteral("Taskscript.rtf")};
    for (const QString &name : names)
        WriteFileBytes(elsewhere + QLatin1Char('/') + name, "theirs");
    // False as soon as a file was added, removed or changed. Both name lists are sorted first
    // because names is not in order: Taskscript.rtf comes before VariantText.xml once sorted. It
    // returns a bool so that a failure is reported at the line of the calling check.
    auto untouched = [&] {
        QStringList files = QDir(elsewhere).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QStringList expected = names;
        expected.sort();
        if (files != expected)
            return false;
        for (const QString &name : names)
            if (ReadFileBytes(elsewhere + QLatin1Char('/') + name) != QByteArray("theirs"))
                return false;
        return true;
    };

    // The working folder is a link.
    MakeZip(downloaded(), VariantMembers());
    ASSERT_TRUE(QFile::link(elsewhere, work()));
    try {
        InstallVariantArchive(downloaded(), stored(), work());
        // ADD_FAILURE does not leave the test, so the checks on the outside folder still run.
        ADD_FAILURE() << "installed through a link";
    } catch (const OrvikError &e) {
        // The message has to tell the user that a link is the reason; "ссылка" is Russian for
        // "link".
        EXPECT_TRUE(e.message().contains(QStringLiteral("ссылка"))) << e.message().toStdString();
    }
    EXPECT_TRUE(untouched());
    EXPECT_FALSE(QFileInfo::exists(stored()));
    // The download is removed even when the installation is refused before it could finish.
    EXPECT_FALSE(QFileInfo::exists(downloaded()));
    // Removes the link itself, not the folder it points to.
    QFile::remove(work());

    // A pack folder, or a level above it, is a link, or a file stands at a level.
    const QString root = tmp.filePath(QStringLiteral("data"));
    // One obstacle standing in the path that CreateFolderWithoutLinks has to build.
    struct Case {
        const char *name;
        QString plant;    // the level replaced
        bool link;
    };
    // The second row puts the link one level higher, so making Pack8 below it would create a
    // folder inside elsewhere.
    const Case cases[] = {
        {"pack folder is a link", root + QStringLiteral("/Variants/OGE/Pack8"), true},
        {"OGE is a link", root + QStringLiteral("/Variants/OGE"), true},
        {"a file stands at the pack folder", root + QStringLiteral("/Variants/OGE/Pack8"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the obstacle of the previous row. Qt deletes a link found on the way without
        // entering it, so elsewhere stays whole.
        QDir(root).removeRecursively();
        // Only the levels above the obstacle are made as real folders: for the OGE row that is
        // data/Variants.
        QDir().mkpath(QFileInfo(c.plant).path());
        if (c.link)
            ASSERT_TRUE(QFile::link(elsewhere, c.plant));
        else
            WriteFileBytes(c.plant, "a file");
        EXPECT_THROW(CreateFolderWithoutLinks(root, {QStringLiteral("Variants"), QStringLiteral("OGE"), QStringLiteral("Pack8")}),
                     OrvikError);
        EXPECT_TRUE(untouched());
    }
    // Without a link the levels are made.
    QDir(root).removeRecursively();
    // The result is the path of the lowest level, compared in its cleaned form.
    EXPECT_EQ(CreateFolderWithoutLinks(root, {QStringLiteral("Variants"), QStringLiteral("OGE"), QStringLiteral("Pack8")}),
              QDir::cleanPath(root + QStringLiteral("/Variants/OGE/Pack8")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Variants/OGE/Pack8")).isDir());
}

// The rows share one pack folder, so each must leave it empty for the next; the Files() check
// after every row proves this.
TEST_F(InstallTest, RefusedDownloadsLeaveNothingBehind)
{
    struct Case {
        const char *name;
        // Puts the faulty download at downloaded(). It runs in the loop, not while the table is
        // built, since all rows write to the same path.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"hostile member name", [&] {
             // The ten proper members are all present, so the refusal can only come from the added
             // name.
             Members m = VariantMembers();
             m.emplace_back("../../evil.txt", QByteArray("x"));
             MakeZip(downloaded(), m);
         }},
        {"not an archive", [&] { WriteFileBytes(downloaded(), "<html>Not found</html>"); }},
        {"truncated archive", [&] {
             MakeZip(downloaded(), VariantMembers());
             QFile f(downloaded());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // A zip archive keeps its directory at the end, so half of the file has lost it.
             f.resize(f.size() / 2);
         }},
        {"missing sound file", [&] {
             Members m = VariantMembers();
             // Takes off 8.mp3, the last member added.
             m.pop_back();
             MakeZip(downloaded(), m);
         }},
    };
    for (const Case &c : cases) {
        c.make();
        EXPECT_THROW(InstallVariantArchive(downloaded(), stored(), work()), ArchiveError) << c.name;
        EXPECT_EQ(Files(), QStringList{QStringLiteral("Pack3")}) << c.name;
        // Seen from Pack3/PackOGE, "../../evil.txt" leads to the temporary folder itself, which is
        // why the file is looked for there.
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("evil.txt")))) << c.name;
    }
}

} // namespace
