// Seeding the data folder from the package's resource folder: a fresh folder gets the settings'
// defaults, the pack 0 archive and its catalogue entries; whatever a data folder already holds
// (settings, catalogue entries of other packs, an archive, records, a link planted where a new
// file goes) stays as it was. The resource root: the setting, then the package, then the data
// folder.
#include "Ansi.h"
#include "Catalogue.h"
#include "Installation.h"
#include "TestSupportCore.h"
#include "Tolmira.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The tests compare these bytes exactly with what lands in the data folder. The space after \x06
// ends the hex escape, which would otherwise swallow a hex digit standing there.
const QByteArray kArchive = QByteArrayLiteral("PK\x05\x06 the package's pack 0");

// Each test gets its own scratch tree with a small package folder in it. The data folder is only
// named here, not made, so a test first puts into it what it needs, then calls SeedDataFolder and
// compares the files and the result's flags.
class Seeding : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = env.root() + QStringLiteral("/usr/share/orvik-oge/");
        data = env.dataFolder();
        WriteFileBytes(package + QStringLiteral("Sound/Task1.wav"), "RIFF");
        WriteFileBytes(package + QStringLiteral("Variants/OGE/Pack0/0.ovfp"), kArchive);
    }
    QString DataFile(const QString &name) const { return QDir(data).filePath(name); }
    QString Settings() const { return DataFile(QStringLiteral("setting.ini")); }
    QString Catalogue() const { return DataFile(QStringLiteral("Variants.ini")); }
    QString Archive() const { return DataFile(QStringLiteral("Variants/OGE/Pack0/0.ovfp")); }

    ScratchEnvironment env;
    QString package, data;
};

TEST_F(Seeding, AFreshDataFolderGetsSettingsPack0AndItsCatalogueEntries)
{
    // SetUp must not have made the folder, or the test would not show that seeding creates it.
    ASSERT_FALSE(QFileInfo::exists(data));
    const installation::SeedResult result = installation::SeedDataFolder(package, data);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.settingsCreated && result.pack0Stored && result.catalogueEntries);

    // Raw bytes are compared, so the CRLF line ends and the absence of further keys are part of
    // the expectation.
    EXPECT_EQ(ReadFileBytes(Settings()), QByteArrayLiteral("[options]\r\nDefineUpdate=10\r\n"));
    EXPECT_EQ(ReadFileBytes(Archive()), kArchive);
    EXPECT_EQ(CataloguePackSections(Catalogue()), QStringList{QStringLiteral("OrvikOGEVarPack0")});
    // The catalogue holds the path relative to the data folder and with backslashes, while the
    // file itself is reached with forward slashes in Archive().
    EXPECT_EQ(IniReadString(Catalogue(), QStringLiteral("OrvikOGEVarPack0"), QStringLiteral("Вариант 0"), {}),
              QStringLiteral("Variants\\OGE\\Pack0\\0.ovfp"));
    // The stored archive may be replaced by every account (the shared data folder's rule).
    EXPECT_TRUE(QFileInfo(Archive()).permissions().testFlag(QFileDevice::WriteOther));

    // A second start changes nothing.
    const QByteArray catalogue = ReadFileBytes(Catalogue());
    const installation::SeedResult again = installation::SeedDataFolder(package, data);
    // The flags tell what this call did, not what the folder holds: with everything in place all
    // three are false, and that is no failure.
    EXPECT_FALSE(again.settingsCreated || again.pack0Stored || again.catalogueEntries);
    EXPECT_EQ(ReadFileBytes(Catalogue()), catalogue);
}

TEST_F(Seeding, WhatTheDataFolderHoldsStays)
{
    // A data folder used before: own settings, a catalogue with pack 3 and without pack 0, a
    // record of a student.
    const QByteArray settings = QByteArrayLiteral("[options]\r\nDefineUpdate=7\r\nMusic=2\r\nRootDir=/opt/own\r\n");
    // DefineUpdate is 7, not the default 10, and two more keys follow, so both a rewrite with the
    // defaults and a merge of them would change the bytes.
    WriteFileBytes(Settings(), settings);
    // The Cyrillic key goes through EncodeAnsi because the catalogue is kept in the ANSI encoding;
    // written straight into the literal it would have the source file's encoding.
    const QByteArray pack3 = QByteArrayLiteral("[list]\r\nOrvikOGEVarPack3=Pack3\r\n[OrvikOGEVarPack3]\r\n")
        + EncodeAnsi(QStringLiteral("Вариант 31")) + QByteArrayLiteral("=Variants\\OGE\\Pack3\\31.ovfp\r\n");
    WriteFileBytes(Catalogue(), pack3);
    const QString answer = DataFile(QStringLiteral("Records/16_12_2026/9А/Иванов Иван/Answer1.wav"));
    WriteFileBytes(answer, "RIFF an answer");

    const installation::SeedResult result = installation::SeedDataFolder(package, data);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(result.settingsCreated);
    EXPECT_EQ(ReadFileBytes(Settings()), settings);
    EXPECT_EQ(ReadFileBytes(answer), QByteArrayLiteral("RIFF an answer"));
    // Pack 0 is added beside pack 3, whose entries stay.
    EXPECT_TRUE(result.pack0Stored && result.catalogueEntries);
    // Order matters in this comparison: the new section comes after the one already there. The
    // parentheses around the list keep the comma inside its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(CataloguePackSections(Catalogue()),
              (QStringList{QStringLiteral("OrvikOGEVarPack3"), QStringLiteral("OrvikOGEVarPack0")}));
    EXPECT_EQ(IniReadString(Catalogue(), QStringLiteral("OrvikOGEVarPack3"), QStringLiteral("Вариант 31"), {}),
              QStringLiteral("Variants\\OGE\\Pack3\\31.ovfp"));
}

TEST_F(Seeding, AStoredPack0AndItsEntriesAreNotReplaced)
{
    // The content differs from kArchive on purpose, so that copying the package's archive over it
    // would show.
    WriteFileBytes(Archive(), "a pack 0 downloaded before");
    const QByteArray catalogue = QByteArrayLiteral("[list]\r\nOrvikOGEVarPack0=Pack0\r\n[OrvikOGEVarPack0]\r\n")
        + EncodeAnsi(QStringLiteral("Вариант 0")) + QByteArrayLiteral("=Variants\\OGE\\Pack0\\0.ovfp\r\n");
    WriteFileBytes(Catalogue(), catalogue);

    const installation::SeedResult result = installation::SeedDataFolder(package, data);
    EXPECT_FALSE(result.pack0Stored || result.catalogueEntries);
    EXPECT_EQ(ReadFileBytes(Archive()), QByteArrayLiteral("a pack 0 downloaded before"));
    EXPECT_EQ(ReadFileBytes(Catalogue()), catalogue);
}

TEST_F(Seeding, NothingIsWrittenThroughALinkWhereANewFileGoes)
{
    // Links planted in the shared data folder where the settings and the archive would go.
    const QString victim = env.root() + QStringLiteral("/victim.txt");
    WriteFileBytes(victim, "keep");
    // QFile::link makes no folders, so the archive's folder has to exist first. Making it also
    // makes the data folder, which the settings link needs.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Archive()).path()));
    ASSERT_TRUE(QFile::link(victim, Settings()));
    // This link's target does not exist. QFileInfo::exists follows links and reports such a name
    // as absent, so a check by that alone would go on to create the file, and an ordinary open for
    // writing would make it at the target.
    ASSERT_TRUE(QFile::link(env.root() + QStringLiteral("/nowhere"), Archive()));

    const installation::SeedResult result = installation::SeedDataFolder(package, data);
    EXPECT_FALSE(result.settingsCreated || result.pack0Stored);
    EXPECT_EQ(ReadFileBytes(victim), QByteArrayLiteral("keep"));
    // Shows that the dangling link was not written through, which would have created its target.
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/nowhere")));
    EXPECT_TRUE(QFileInfo(Settings()).isSymLink());
    EXPECT_TRUE(QFileInfo(Archive()).isSymLink());
    // No fresh file of the attempt is left beside them.
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{QStringLiteral("setting.ini")});
}

TEST_F(Seeding, WithoutAPackageFolderNothingHappens)
{
    // An empty package path ends the work before the data folder is even made.
    const installation::SeedResult result = installation::SeedDataFolder(QString(), data);
    EXPECT_FALSE(result.settingsCreated || result.pack0Stored || result.catalogueEntries);
    EXPECT_FALSE(QFileInfo::exists(data));
}

TEST_F(Seeding, AnUnwritableDataFolderIsReportedNotThrown)
{
    // A file where the data folder should be.
    WriteFileBytes(env.root() + QStringLiteral("/blocked"), "a file");
    // The path runs through a regular file, so creating the folder fails for every account, the
    // super-user included; taking away write permission would not stop the super-user.
    const installation::SeedResult result =
        installation::SeedDataFolder(package, env.root() + QStringLiteral("/blocked/OrvikOGEPersonal/"));
    // Exactly one failure is expected: without the folder, the later steps do not add messages of
    // their own. The assertion stops the test here because front() on an empty list is undefined.
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.front().contains(QStringLiteral("папку данных")));
}

TEST(ResourceFolders, ThePackageFolderIsFoundBesideTheProgramsPrivateFolder)
{
    ScratchEnvironment env;
    const QString program = env.root() + QStringLiteral("/usr/lib/orvik-oge");
    ASSERT_TRUE(QDir().mkpath(program));
    // The program's folder alone is not enough: until the share folder exists the answer is an
    // empty path, the same value that makes SeedDataFolder do nothing.
    EXPECT_EQ(installation::PackageResourceFolder(program), QString()) << "no share folder yet";
    WriteFileBytes(env.root() + QStringLiteral("/usr/share/orvik-oge/Sound/Task1.wav"), "RIFF");
    // The expected path leads from usr/lib/orvik-oge to usr/share/orvik-oge under the same root
    // and ends in a slash, so file names can be appended directly.
    EXPECT_EQ(installation::PackageResourceFolder(program), env.root() + QStringLiteral("/usr/share/orvik-oge/"));
}

TEST(ResourceFolders, TheSettingWinsThenThePackageThenTheDataFolder)
{
    ScratchEnvironment env;
    const QString settings = env.dataFolder() + QStringLiteral("setting.ini");
    struct Case {
        // A null pointer leaves the key out of the file, while an empty text writes the key with
        // no value. Both are expected to fall through to the package.
        const char *rootDir; // nullptr: no key
        QString package;
        QString expected;
    } cases[] = {
        {nullptr, QString(), env.dataFolder()},
        {nullptr, QStringLiteral("/usr/share/orvik-oge/"), QStringLiteral("/usr/share/orvik-oge/")},
        {"/opt/own", QStringLiteral("/usr/share/orvik-oge/"), QStringLiteral("/opt/own/")},
        {"/opt/own/", QString(), QStringLiteral("/opt/own/")},
        {"", QStringLiteral("/usr/share/orvik-oge"), QStringLiteral("/usr/share/orvik-oge/")},
    };
    for (const Case &c : cases) {
        // Each case starts from a file with only the section header, so a RootDir written for the
        // case before cannot decide this one.
        QFile::remove(settings);
        WriteFileBytes(settings, "[options]\r\n");
        if (c.rootDir)
            IniWriteString(settings, QStringLiteral("options"), QStringLiteral("RootDir"), QString::fromUtf8(c.rootDir));
        // The expected roots end in exactly one slash, whether or not the input had it: /opt/own
        // and /opt/own/ both give /opt/own/.
        EXPECT_EQ(installation::ResourceRoot(settings, env.dataFolder(), c.package), c.expected)
            << "RootDir " << (c.rootDir ? c.rootDir : "(none)") << ", package " << c.package.toStdString();
    }
}

} // namespace
