// Record folders that another account swaps for a link after the scan: the kept figures, the
// answer facts and the answers are neither read from nor written to the folder the link points
// to, and an export whose new folder is swapped for a link midway writes nothing there.
#include "AnswerFacts.h"
#include "ClassExport.h"
#include "ClassRecords.h"
#include "TestSupportCore.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace teacher;

namespace {

QStringList EntriesBelow(const QString &folder)
{
    QStringList names;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        names << entry.fileName();
    return names;
}

void WriteAnswer(const QString &folder, int k)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // One second of a quiet tone: enough to encode and to measure.
    const audio::PcmFormat format = audio::AnswerFormat();
    QByteArray samples(format.sampleRate * format.blockAlign(), '\0');
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2)
        samples[i] = char((i / 2) % 40);
    audio::WriteWavFile(QStringLiteral("%1/Answer%2.wav").arg(folder).arg(k), format, samples);
}

} // namespace

TEST(RecordFolderLinks, StudentFolderSwappedForALinkIsNeitherReadNorWritten)
{
    QTemporaryDir dir, outside;
    const QString root = dir.path();
    const QString student = root + QStringLiteral("/05_09_2024/9А/Иванов Иван");
    WriteAnswer(student, 1);
    // Outside: an answer, its facts and kept figures that would be valid for it.
    WriteAnswer(outside.path(), 3);
    feedback::AnswerFacts facts;
    facts.variant = QStringLiteral("чужой");
    ASSERT_TRUE(feedback::WriteAnswerFacts(outside.path(), facts));
    QThread::msleep(20);
    feedback::RecordFigures foreign;
    foreign.monologue.approxWords = 4242;
    ASSERT_TRUE(feedback::KeepFigures(outside.path(), foreign));
    ASSERT_TRUE(feedback::ReadKeptFigures(outside.path()));
    const QByteArray outsideFigures = ReadFileBytes(outside.path() + QStringLiteral("/Figures.json"));

    const ScanResult scan = ScanRecords(root);
    ASSERT_EQ(scan.students.size(), 1u);
    const QString folder = scan.students[0].folder;
    // After the scan the student folder becomes a link to the outside folder.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".moved")));
    ASSERT_TRUE(QFile::link(outside.path(), folder));

    EXPECT_FALSE(feedback::ReadKeptFigures(folder)) << "figures of the outside folder shown";
    EXPECT_FALSE(feedback::ReadAnswerFacts(folder));
    feedback::RecordFigures mine;
    mine.monologue.approxWords = 7;
    EXPECT_FALSE(feedback::KeepFigures(folder, mine));
    EXPECT_EQ(ReadFileBytes(outside.path() + QStringLiteral("/Figures.json")), outsideFigures);
    const feedback::RecordFigures analysed = feedback::AnalyseRecord(folder);
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(analysed.answers[std::size_t(k)].present) << "answer " << k + 1 << " read through the link";
    EXPECT_EQ(EntriesBelow(outside.path()),
              (QStringList{QStringLiteral("Answer3.wav"), QStringLiteral("Answers.json"), QStringLiteral("Figures.json")}));

    // The folder itself, back in place, is read and kept as before.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".moved"), folder));
    ASSERT_TRUE(feedback::KeepFigures(folder, mine));
    const auto kept = feedback::ReadKeptFigures(folder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->monologue.approxWords, 7);
    EXPECT_TRUE(feedback::AnalyseRecord(folder).answers[0].present);
}

TEST(RecordFolderLinks, ExportFolderSwappedForALinkMidwayWritesNothingOutside)
{
    QTemporaryDir dir, outside;
    const QString root = dir.path() + QStringLiteral("/Records");
    WriteAnswer(root + QStringLiteral("/05_09_2024/9А/Иванов Иван"), 1);
    WriteAnswer(root + QStringLiteral("/05_09_2024/9А/Петрова Анна"), 1);
    WriteAnswer(root + QStringLiteral("/05_09_2024/9А/Петрова Анна"), 2);
    const ScanResult scan = ScanRecords(root);
    ASSERT_EQ(scan.students.size(), 2u);
    std::vector<StudentRow> rows;
    for (const StudentRecord &record : scan.students)
        rows.push_back(StudentRow{record, std::nullopt});
    const QString parent = dir.path() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(parent));
    const QString made = parent + QStringLiteral("/Класс 9А");

    bool swapped = false;
    const QString page = ExportClass(rows, parent, QStringLiteral("Класс 9А"), [&](int done, int total) {
        EXPECT_EQ(total, 3);
        if (done != 1)
            return;
        // After the first answer another account moves the new folder away and links it outside.
        swapped = QDir().rename(made, made + QStringLiteral(".moved")) && QFile::link(outside.path(), made);
    });
    ASSERT_TRUE(swapped);
    EXPECT_EQ(page, made + QStringLiteral("/index.html"));
    EXPECT_TRUE(EntriesBelow(outside.path()).isEmpty()) << EntriesBelow(outside.path()).join(", ").toStdString();
    // Everything went into the folder the export made.
    const QString real = made + QStringLiteral(".moved");
    EXPECT_EQ(EntriesBelow(real).size(), 3) << EntriesBelow(real).join(", ").toStdString();
    EXPECT_TRUE(QFileInfo(real + QStringLiteral("/index.html")).isFile());
    EXPECT_TRUE(QFileInfo(real + QStringLiteral("/05_09_2024 9А Петрова Анна/Answer2.opus")).size() > 0);
    EXPECT_TRUE(QFileInfo(real + QStringLiteral("/05_09_2024 9А Иванов Иван/Answer1.opus")).size() > 0);
}
