// Record folder names and the answer length text.
#include "Records.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

TEST(FormatAnswerLength, WholeSecondsAsMinutesAndSeconds)
{
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},     {9999, "00:09"},    {59999, "00:59"},  {60000, "01:00"},
        {125400, "02:05"}, {999, "00:00"},    {599999, "09:59"}, {5999999, "99:59"},
        {6000000, "100:00"}, {-5, "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAnswerLength(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(RecordFolder, DateFolderHasTwoDigitDayAndMonth)
{
    EXPECT_EQ(RecordDateFolderName(QDate(2024, 9, 5)), QStringLiteral("05_09_2024"));
    EXPECT_EQ(RecordDateFolderName(QDate(2025, 12, 31)), QStringLiteral("31_12_2025"));
}

TEST(RecordFolder, OrdinaryNamesStayAsTyped)
{
    const QString root = QStringLiteral("/data/OrvikOGEPersonal/Records/");
    EXPECT_EQ(RecordFolderPath(root, QDate(2024, 9, 5), QStringLiteral("9А"), QStringLiteral("X"),
                               QStringLiteral("Y")),
              QStringLiteral("/data/OrvikOGEPersonal/Records/05_09_2024/9А/X Y/"));
    // Blanks inside, case, Cyrillic, hyphens and apostrophes are kept.
    EXPECT_EQ(RecordFolderPath(root, QDate(2024, 9, 5), QStringLiteral(" 9 Б"),
                               QStringLiteral("Иванова-Петрова"), QStringLiteral("Д'Арья")),
              QStringLiteral("/data/OrvikOGEPersonal/Records/05_09_2024/ 9 Б/Иванова-Петрова Д'Арья/"));
}

TEST(RecordFolder, HostileNamesBecomeSafeFolderNames)
{
    const struct {
        const char *typed;
        const char *folder;
    } cases[] = {
        {"..", "._"},
        {".", "_"},
        {"", "_"},
        {"../..", ".._._"}, // "/" replaced, then the trailing dot
        {"/etc", "_etc"},
        {"a\\b", "a_b"},
        {"C:", "C_"},
        {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"tab\there", "tab_here"},
        {"line\nbreak", "line_break"},
        {"name.", "name_"},
        {"name ", "name_"},
        {" ", "_"},
        {"...", ".._"},
        {"9.А", "9.А"},
        // Device names that Windows reserves, with or without an extension, in any case.
        {"CON", "CON_"},
        {"nul", "nul_"},
        {"nul.txt", "nul_.txt"},
        {"Aux.tar.gz", "Aux_.tar.gz"},
        {"COM1", "COM1_"},
        {"lpt9", "lpt9_"},
        {"COM\u00B9", "COM\u00B9_"},
        {"CON .x", "CON_ .x"},
        {"prn.", "prn_"},
        {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"},
        {"xnul", "xnul"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeFolderName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.folder)) << c.typed;

    // The student folder of empty fields is one blank, which cannot end a name.
    const QString root = QStringLiteral("/r/Records/");
    EXPECT_EQ(RecordFolderPath(root, QDate(2024, 9, 5), QString(), QString(), QString()),
              QStringLiteral("/r/Records/05_09_2024/_/_/"));
    // Whatever the fields hold, the folder stays two levels below the date folder.
    const QString hostile[] = {QStringLiteral(".."), QStringLiteral("../../.."), QStringLiteral("/"),
                               QStringLiteral("\\..\\"), QStringLiteral("a/../../b")};
    for (const QString &cls : hostile) {
        for (const QString &name : hostile) {
            const QString path = RecordFolderPath(root, QDate(2024, 9, 5), cls, name, name);
            EXPECT_TRUE(IsInsideRecordsRoot(root, path)) << path.toStdString();
            EXPECT_EQ(QDir::cleanPath(path).count(QLatin1Char('/')), 5) << path.toStdString();
        }
    }
}

TEST(RecordFolder, InsideRecordsRootCheck)
{
    const QString root = QStringLiteral("/r/Records/");
    EXPECT_TRUE(IsInsideRecordsRoot(root, QStringLiteral("/r/Records/05_09_2024/9/X Y/")));
    EXPECT_FALSE(IsInsideRecordsRoot(root, QStringLiteral("/r/Records/")));
    EXPECT_FALSE(IsInsideRecordsRoot(root, QStringLiteral("/r/Records/../x")));
    EXPECT_FALSE(IsInsideRecordsRoot(root, QStringLiteral("/r/RecordsX/a")));
    EXPECT_FALSE(IsInsideRecordsRoot(root, QStringLiteral("05_09_2024")));
    EXPECT_FALSE(IsInsideRecordsRoot(root, QString()));
}

TEST(RecordFolder, CreatedWithParentsOrReportedAsFailure)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Records/");
    const QString folder = RecordFolderPath(root, QDate(2024, 9, 5), QStringLiteral("9А"),
                                            QStringLiteral("X"), QStringLiteral("Y"));
    QString error;
    ASSERT_TRUE(CreateRecordFolder(root, folder, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/Records/05_09_2024/9А/X Y")).isDir());
    // An existing folder is reused.
    EXPECT_TRUE(CreateRecordFolder(root, folder, &error));

    // A file where the date folder should be: the folder cannot be made, and the caller hears so.
    WriteFileBytes(dir.path() + QStringLiteral("/Blocked/05_09_2024"), "x");
    const QString blocked = RecordFolderPath(dir.path() + QStringLiteral("/Blocked/"), QDate(2024, 9, 5),
                                             QStringLiteral("9"), QStringLiteral("X"), QStringLiteral("Y"));
    error.clear();
    EXPECT_FALSE(CreateRecordFolder(dir.path() + QStringLiteral("/Blocked/"), blocked, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Не удалось создать папку"))) << error.toStdString();

    // A name longer than the file system allows fails the same way.
    const QString tooLong = RecordFolderPath(root, QDate(2024, 9, 5), QStringLiteral("9"),
                                             QString(300, QLatin1Char('a')), QStringLiteral("Y"));
    EXPECT_FALSE(CreateRecordFolder(root, tooLong, &error));
}

namespace {
struct RecordsRootFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/Records/");
    QString outside = dir.path() + QStringLiteral("/outside");
    QString folderFor(const QString &cls, const QString &name) const
    {
        return RecordFolderPath(root, QDate(2024, 9, 5), cls, name, QStringLiteral("Y"));
    }
};
} // namespace

TEST_F(RecordsRootFixture, ALinkAtAnyLevelIsRefused)
{
    QDir().mkpath(outside);
    QDir().mkpath(root + QStringLiteral("05_09_2024"));
    // A class folder that is a link to elsewhere.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("05_09_2024/9A")));
    EXPECT_FALSE(IsInsideRecordsRoot(root, folderFor(QStringLiteral("9A"), QStringLiteral("X"))));
    QString error;
    EXPECT_FALSE(CreateRecordFolder(root, folderFor(QStringLiteral("9A"), QStringLiteral("X")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ссылка"))) << error.toStdString();
    // The student folder itself, and the date folder, as links.
    QDir().mkpath(root + QStringLiteral("05_09_2024/9B"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("05_09_2024/9B/X Y")));
    EXPECT_FALSE(CreateRecordFolder(root, folderFor(QStringLiteral("9B"), QStringLiteral("X")), &error));
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("05_09_2024")));
    EXPECT_FALSE(CreateRecordFolder(root, folderFor(QStringLiteral("9C"), QStringLiteral("X")), &error));
    // Nothing was made outside.
    EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A records root that is itself a link (planted in the data folder) is refused as well:
    // nothing is made in the folder it points to.
    QDir(root).removeRecursively();
    QFile::remove(root + QStringLiteral("05_09_2024"));
    QDir().rmdir(root);
    const QString realRoot = dir.path() + QStringLiteral("/real");
    QDir().mkpath(realRoot);
    ASSERT_TRUE(QFile::link(realRoot, dir.path() + QStringLiteral("/Records")));
    EXPECT_FALSE(CreateRecordFolder(root, folderFor(QStringLiteral("9D"), QStringLiteral("X")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ссылка"))) << error.toStdString();
    EXPECT_TRUE(QDir(realRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(RecordsRootFixture, ACancelDeletesOnlyAFolderThisRunCreated)
{
    // A folder that was there before the run stays.
    const QString earlier = folderFor(QStringLiteral("9"), QStringLiteral("Earlier"));
    WriteFileBytes(earlier + QStringLiteral("Answer1.wav"), "earlier answer");
    ASSERT_TRUE(CreateRecordFolder(root, earlier));
    EXPECT_FALSE(RemoveCreatedRecordFolder(root, earlier));
    EXPECT_EQ(ReadFileBytes(earlier + QStringLiteral("Answer1.wav")), QByteArray("earlier answer"));

    // A folder the run made goes, with its content.
    const QString fresh = folderFor(QStringLiteral("9"), QStringLiteral("Fresh"));
    ASSERT_TRUE(CreateRecordFolder(root, fresh));
    WriteFileBytes(fresh + QStringLiteral("Answer1.wav"), "x");
    EXPECT_TRUE(RemoveCreatedRecordFolder(root, fresh));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("05_09_2024/9")).isDir());

    // A folder of the run whose class folder was swapped for a link meanwhile: the folder of
    // that name outside the root stays.
    const QString swapped = folderFor(QStringLiteral("9S"), QStringLiteral("X"));
    ASSERT_TRUE(CreateRecordFolder(root, swapped));
    WriteFileBytes(outside + QStringLiteral("/X Y/keep.txt"), "keep");
    QDir(root + QStringLiteral("05_09_2024/9S")).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("05_09_2024/9S")));
    EXPECT_FALSE(RemoveCreatedRecordFolder(root, swapped));
    EXPECT_EQ(ReadFileBytes(outside + QStringLiteral("/X Y/keep.txt")), QByteArray("keep"));
}
