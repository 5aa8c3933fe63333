// orvik-check class RECORDS_FOLDER: the teacher's table as JSON, from a records tree of
// synthetic answers; kept figures are taken as kept, the others computed and kept.
#include "../../gui/teacher/TeacherTestSupport.h"
#include "RecordFigures.h"
#include "TestSupportCore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using teacher_test::WriteStudent;

namespace {

// The code stays -1 when the program did not finish in time, could not be started or crashed, so
// none of these passes for an exit code the tests expect.
struct CheckRun {
    int exitCode = -1;
    QByteArray out, err;
};

CheckRun Check(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(ORVIK_BINARY_DIR "/bin/orvik-check"), args);
    CheckRun run;
    if (!process.waitForFinished(120000))
        return run;
    // After a crash QProcess's exit code means nothing, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

TEST(CheckClass, OneObjectPerStudentWithTheFiguresOfEachAnswer)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Records");
    WriteStudent(root, "05_09_2024", "9А", "Иванов Иван", {{{4, 2}, {6, 3}, {3, 1.5}}});
    // Each pair gives seconds of length and seconds of speech, as the checks below read them back:
    // {3, 1} is three seconds with one of speech, {0, 0} is no answer, and {5, 0} is five seconds
    // of silence.
    WriteStudent(root, "05_09_2024", "9Б", "Петрова Анна", {{{3, 1}, {0, 0}, {5, 0}}});
    // Kept figures (newer than the answers) are printed as kept, not measured again.
    QThread::msleep(20);
    feedback::RecordFigures kept;
    // The kept 3.75 seconds of speech differ on purpose from the 2 seconds written into the
    // answer, so a fresh measurement could not pass for the kept figure.
    kept.answers[0] = {true, 4, 3.75};
    ASSERT_TRUE(feedback::KeepFigures(root + "/05_09_2024/9А/Иванов Иван", kept));
    // A linked student folder and a file where a class belongs are not listed.
    QTemporaryDir outside;
    WriteStudent(outside.path(), "x", "y", "Чужой Ученик", {{{1, 0.5}, {0, 0}, {0, 0}}});
    ASSERT_TRUE(QFile::link(outside.path() + "/x/y/Чужой Ученик", root + "/05_09_2024/9Б/Чужой Ученик"));
    WriteFileBytes(root + "/05_09_2024/notes.txt", "x");

    const CheckRun run = Check({"class", root});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
    ASSERT_TRUE(json.isArray()) << error.errorString().toStdString() << run.out.toStdString();
    const QJsonArray students = json.array();
    // The count is what proves that the linked folder and the stray file were left out. It also
    // guards the indexing below, which relies on class 9А coming before 9Б.
    ASSERT_EQ(students.size(), 2);

    const QJsonObject ivanov = students[0].toObject();
    EXPECT_EQ(ivanov["date"].toString(), QStringLiteral("05_09_2024"));
    EXPECT_EQ(ivanov["class"].toString(), QStringLiteral("9А"));
    EXPECT_EQ(ivanov["student"].toString(), QStringLiteral("Иванов Иван"));
    EXPECT_DOUBLE_EQ(ivanov["answers"][0]["talk_s"].toDouble(), 3.75) << "the kept figure";

    const QJsonObject petrova = students[1].toObject();
    EXPECT_EQ(petrova["class"].toString(), QStringLiteral("9Б"));
    EXPECT_EQ(petrova["student"].toString(), QStringLiteral("Петрова Анна"));
    const QJsonArray answers = petrova["answers"].toArray();
    ASSERT_EQ(answers.size(), 3);
    EXPECT_NEAR(answers[0]["length_s"].toDouble(), 3.0, 0.01);
    // Length is checked to a hundredth of a second, while speech gets a wide margin because it is
    // measured from the sound.
    EXPECT_NEAR(answers[0]["talk_s"].toDouble(), 1.0, 0.5);
    EXPECT_EQ(answers[1]["length_s"].toDouble(), 0.0) << "no second answer";
    EXPECT_NEAR(answers[2]["length_s"].toDouble(), 5.0, 0.01);
    EXPECT_NEAR(answers[2]["talk_s"].toDouble(), 0.0, 0.3);
    for (const char *task : {"reading", "dialogue", "monologue"})
        EXPECT_TRUE(petrova[task].isObject()) << task;
    // The computed figures are kept beside the answers for the next time.
    EXPECT_TRUE(feedback::ReadKeptFigures(root + "/05_09_2024/9Б/Петрова Анна").has_value());
}

// Each bad call must end with code 2, a message on the error stream and nothing on standard
// output, so that a reader of the JSON never receives part of a table.
TEST(CheckClass, BadFoldersEndWithAMessage)
{
    QTemporaryDir dir;
    WriteFileBytes(dir.path() + "/file", "x");
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"class", dir.path() + "/missing"}, "no such folder"},
        {{"class", dir.path() + "/file"}, "not a readable folder"},
        {{"class"}, "usage"},
    };
    for (const auto &c : cases) {
        const CheckRun run = Check(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // An empty records folder is an empty table.
    const CheckRun run = Check({"class", dir.path()});
    EXPECT_EQ(run.exitCode, 0);
    // An empty folder is a success with an empty array, unlike a missing one. The output is
    // trimmed so that a line end after the array does not matter.
    EXPECT_EQ(run.out.trimmed(), QByteArray("[]"));
}
