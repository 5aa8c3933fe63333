// The catalogue readers and its tidying at exit.
#include "Ansi.h"
#include "Catalogue.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests write a small catalogue into a temporary folder, then read its keys, sections and
// archive paths or compact it and compare the bytes. Catalogue text goes through write, which
// encodes it in the ANSI code page, while tests about exact bytes bypass it. Lookup takes two
// steps: the section names are read first and then passed to the search, and their order decides
// which of two equal keys wins.
class CatalogueTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("Variants.ini")); }
    void write(const QString &text) { WriteFileBytes(file(), EncodeAnsi(text)); }
};

// The packs run 0, 12, 3 and variant 2 precedes variant 1, so a reader that sorted would be
// caught. One key occurs in two packs with different paths, and the last line has no line end.
const QString TwoPacks = QStringLiteral(
    "[list]\r\n"
    "OrvikOGEVarPack0=Pack0\r\n"
    "OrvikOGEVarPack12=Pack12\r\n"
    "OrvikOGEVarPack3=Pack3\r\n"
    "[OrvikOGEVarPack0]\r\n"
    "Вариант 0=Variants\\OGE\\Pack0\\0.ovfp\r\n"
    "[OrvikOGEVarPack12]\r\n"
    "\r\n"
    "Вариант 2 Пакет 12=Variants\\OGE\\Pack12\\2.ovfp\r\n"
    "Вариант 1 Пакет 12=Variants\\OGE\\Pack12\\1.ovfp\r\n"
    "Общий=Variants\\OGE\\Pack12\\5.ovfp\r\n"
    "[OrvikOGEVarPack3]\r\n"
    "Вариант 1 Пакет 3=Variants\\OGE\\Pack3\\1.ovfp\r\n"
    "Общий=Variants\\OGE\\Pack3\\5.ovfp");

} // namespace

TEST_F(CatalogueTest, KeysInFileOrderListLinesAreNeverItems)
{
    write(TwoPacks);
    // The key shared by two packs is listed twice: duplicates are kept.
    EXPECT_EQ(CatalogueVariantKeys(file()),
              (QStringList{"Вариант 0", "Вариант 2 Пакет 12", "Вариант 1 Пакет 12", "Общий",
                           "Вариант 1 Пакет 3", "Общий"}));
    EXPECT_EQ(CataloguePackSections(file()),
              (QStringList{"OrvikOGEVarPack0", "OrvikOGEVarPack12", "OrvikOGEVarPack3"}));
}

TEST_F(CatalogueTest, KeysAreKeptUnchangedAndOnlyVariantValuesCount)
{
    write(QStringLiteral("[OrvikOGEVarPack0]\n  Вариант 0 =Variants\\a.ovfp\nx=Variants/b\n"
                         "a=b=Variants\\c\nnoequals Variants\\d\n   \n"));
    // Blanks around a key survive. "a=b=Variants\\c" is cut at the first equals sign and gives
    // "a"; a forward slash after Variants or a missing equals sign disqualifies the line.
    EXPECT_EQ(CatalogueVariantKeys(file()), (QStringList{"  Вариант 0 ", "a"}));
}

TEST_F(CatalogueTest, FirstSectionWinsAndUnknownKeyGivesNothing)
{
    write(TwoPacks);
    const QStringList packs = CataloguePackSections(file());
    EXPECT_EQ(FindVariantArchive(file(), packs, QStringLiteral("Общий")),
              QStringLiteral("Variants\\OGE\\Pack12\\5.ovfp"));
    EXPECT_EQ(FindVariantArchive(file(), packs, QStringLiteral("Вариант 1 Пакет 3")),
              QStringLiteral("Variants\\OGE\\Pack3\\1.ovfp"));
    // With the sections passed in reverse, the same key now yields the path from Pack3: the
    // caller's order counts, not the file's.
    EXPECT_EQ(FindVariantArchive(file(), QStringList{"OrvikOGEVarPack3", "OrvikOGEVarPack12"},
                                 QStringLiteral("Общий")),
              QStringLiteral("Variants\\OGE\\Pack3\\5.ovfp"));
    EXPECT_FALSE(FindVariantArchive(file(), packs, QStringLiteral("Вариант 9")).has_value());
    // This key exists only under [list], which is not among the sections searched.
    EXPECT_FALSE(FindVariantArchive(file(), packs, QStringLiteral("OrvikOGEVarPack0")).has_value());
    EXPECT_FALSE(FindVariantArchive(file(), packs, QString()).has_value());
}

TEST_F(CatalogueTest, MissingAndOddCataloguesInventNothing)
{
    // The file has not been written yet; a missing catalogue reads as an empty one.
    EXPECT_TRUE(CatalogueVariantKeys(file()).isEmpty());
    EXPECT_TRUE(CataloguePackSections(file()).isEmpty());
    // Very long lines, lines of blanks, lines without "=".
    write(QString(100000, QLatin1Char('x')) + "\n     \n[list]\nOrvikOGEVarPack0=Pack0\n=\n"
          + QString(70000, QLatin1Char('k')) + "=Variants\\z\n");
    const QStringList keys = CatalogueVariantKeys(file());
    ASSERT_EQ(keys.size(), 1);
    // The long key comes back whole, so lines are not cut at a fixed buffer size.
    EXPECT_EQ(keys[0].size(), 70000);
    // The [list] line names a pack, but no section of that name follows, so sections come from
    // their headers and not from the list.
    EXPECT_TRUE(CataloguePackSections(file()).isEmpty());
}

TEST_F(CatalogueTest, CompactionCutsRunsOfEmptyLinesOnly)
{
    // A run of empty lines shrinks to one: three become one in the first row. Lines holding blanks
    // are not empty and stay. Both CR LF and LF endings are kept, and a last line without an end
    // does not gain one.
    struct Case {
        QByteArray before, after;
    } cases[] = {
        {"[list]\r\n\r\n\r\n\r\na=b\r\n", "[list]\r\n\r\na=b\r\n"},
        {"[list]\r\n   \r\n   \r\na=b\r\n", "[list]\r\n   \r\n   \r\na=b\r\n"},
        {"[list]\r\na=b\r\n[x]\r\nc=d", "[list]\r\na=b\r\n[x]\r\nc=d"},
        {"a\n\n\nb\n\n", "a\n\nb\n\n"},
        {"\r\n\r\n", "\r\n"},
        {"", ""},
    };
    for (const Case &c : cases) {
        WriteFileBytes(file(), c.before);
        CompactCatalogue(file());
        EXPECT_EQ(ReadFileBytes(file()), c.after) << c.before.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Variants2.ini"))));
    }
}

TEST_F(CatalogueTest, CompactionKeepsTheCodePageAndLeavesNoCatalogueAlone)
{
    // Compacting a missing catalogue must not create one.
    CompactCatalogue(file());
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Variants2.ini"))));
    write(TwoPacks);
    // TwoPacks has only a single empty line in a row, so there is nothing to cut and the Cyrillic
    // bytes must come back identical.
    const QByteArray before = ReadFileBytes(file());
    CompactCatalogue(file());
    EXPECT_EQ(ReadFileBytes(file()), before);
}

TEST_F(CatalogueTest, CompactionNeverWritesThroughAPlantedLink)
{
    // A link where the transient copy used to go, and a catalogue that is itself a link.
    const QString outside = dir.filePath(QStringLiteral("elsewhere/victim.txt"));
    WriteFileBytes(outside, "victim");
    // Had the compacted text been written to this name, it would have gone through the link into
    // victim.txt.
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("Variants2.ini"))));
    write(QStringLiteral("[list]\r\n\r\n\r\na=b\r\n"));
    CompactCatalogue(file());
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("victim"));
    EXPECT_FALSE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(ReadFileBytes(file()), QByteArray("[list]\r\n\r\na=b\r\n"));

    const QString target = dir.filePath(QStringLiteral("elsewhere/catalogue.ini"));
    WriteFileBytes(target, "[list]\r\n\r\n\r\nx=y\r\n");
    // The plain catalogue must go first, since QFile::link fails when the name is taken.
    QFile::remove(file());
    ASSERT_TRUE(QFile::link(target, file()));
    CompactCatalogue(file());
    // The target still has its run of empty lines, which shows that compaction was skipped and not
    // carried out behind the link.
    EXPECT_EQ(ReadFileBytes(target), QByteArray("[list]\r\n\r\n\r\nx=y\r\n"));
    EXPECT_TRUE(QFileInfo(file()).isSymLink()); // left alone
    // Nothing is left beside the catalogue but the planted link.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
}
