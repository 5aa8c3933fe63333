// The teacher's view of the records tree: scanning, the table's cells and order, CSV, the HTML
// index, deletion limits and the worker that fills in figures.
#include "ClassRecords.h"
#include "StudentTable.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace teacher;

namespace {

// Exercises the records tree from disk to screen: temporary trees of date, class and student
// folders are scanned into records, turned into table rows, and written out as CSV and HTML.
// Deletion is tested as two steps, a plan that counts or refuses and a delete that checks the plan
// again, since the disk may change in between. The loader tests replace the real analysis with
// small functions, so they can watch threads, order of signals and stopping. Rows are tied to
// figures by their index in the scan's order, which the loader tests rely on.
void Touch(const QString &path)
{
    WriteFileBytes(path, "RIFF");
}

// root/date/class/student/AnswerK.wav for each path "date/class/student".
void MakeStudents(const QString &root, const QStringList &students, int answers = 3)
{
    for (const QString &s : students) {
        // mkpath creates the missing parents too, so one path makes all the levels it needs; with
        // answers set to 0 the student folder would stay empty.
        QDir().mkpath(root + QLatin1Char('/') + s);
        for (int k = 1; k <= answers; ++k)
            Touch(QStringLiteral("%1/%2/Answer%3.wav").arg(root, s).arg(k));
    }
}

// Every answer is present with 30 s of length and 20 s of talk, then the first is overwritten, so
// tests can tell the first answer's columns from the others. The time percentage keeps its
// default, which the table shows as ordinary exam time.
feedback::RecordFigures Figures(double len1, double talk1, double share, int empty)
{
    feedback::RecordFigures f;
    for (auto &a : f.answers) {
        a.present = true;
        a.lengthS = 30;
        a.talkS = 20;
    }
    f.answers[0].lengthS = len1;
    f.answers[0].talkS = talk1;
    f.reading.analysed = true;
    f.reading.share = share;
    f.reading.wordsPerMinute = 100;
    f.dialogue.analysed = true;
    f.dialogue.emptyAnswers = empty;
    f.monologue.analysed = true;
    f.monologue.secondsSpoken = 90;
    return f;
}

// Without figures the row stands for a record not analysed yet, which the table treats differently
// from figures with missing parts. The folder and the answer list are left unset, so tests that
// need them take a record from a scan instead.
StudentRow Row(const QString &date, const QString &cls, const QString &student,
               std::optional<feedback::RecordFigures> figures = std::nullopt)
{
    StudentRow row;
    row.record.date = date;
    row.record.className = cls;
    row.record.student = student;
    row.figures = figures;
    return row;
}

} // namespace

// The dates are day first, so plain text order would be wrong: descending text puts 05_09_2024
// before 01_10_2024, while by calendar October is the newer. Within one date the order is by class
// and student.
TEST(ScanRecords, ThreeLevelsNewestDateFirst)
{
    QTemporaryDir dir;
    MakeStudents(dir.path(), {QStringLiteral("05_09_2024/9А/Иванов Иван"), QStringLiteral("05_09_2024/9А/Петрова Анна"),
                              QStringLiteral("12_01_2025/9Б/Сидоров Пётр"), QStringLiteral("01_10_2024/9А/Орлова Ольга")});
    // A student folder with no recordings is still listed, with an empty answer list, and is not
    // reported as skipped.
    QDir().mkpath(dir.path() + QStringLiteral("/01_10_2024/9А/Пустой Ученик"));
    const ScanResult scan = ScanRecords(dir.path());
    ASSERT_EQ(scan.students.size(), 5u);
    const QStringList expected{QStringLiteral("12_01_2025/9Б/Сидоров Пётр"), QStringLiteral("01_10_2024/9А/Орлова Ольга"),
                               QStringLiteral("01_10_2024/9А/Пустой Ученик"), QStringLiteral("05_09_2024/9А/Иванов Иван"),
                               QStringLiteral("05_09_2024/9А/Петрова Анна")};
    for (std::size_t i = 0; i < scan.students.size(); ++i) {
        const StudentRecord &r = scan.students[i];
        EXPECT_EQ(r.date + "/" + r.className + "/" + r.student, expected[qsizetype(i)]);
        EXPECT_EQ(r.folder, dir.path() + "/" + expected[qsizetype(i)]);
    }
    EXPECT_EQ(scan.students[0].answers.size(), 3);
    EXPECT_TRUE(scan.students[2].answers.isEmpty());
    EXPECT_TRUE(scan.skipped.isEmpty());
}

// The tree may hold links that lead elsewhere, and the scan must not follow them at any level.
// Only the two real student folders of this root may come back.
TEST(ScanRecords, LinksAndOddEntriesAreSkipped)
{
    QTemporaryDir dir, outside;
    const QString root = dir.path();
    MakeStudents(root, {QStringLiteral("05_09_2024/9А/Иванов Иван")});
    MakeStudents(outside.path(), {QStringLiteral("x/y/Чужой Ученик")});
    // A link at each level, a file where a folder belongs, and a linked answer file.
    const struct {
        // The path is where the link is placed, relative to the root; the target is what it points
        // to. The last one points to nothing, which link creation allows.
        const char *path;
        QString target;
    } links[] = {
        {"06_09_2024", outside.path() + "/x"},
        {"05_09_2024/9Б", outside.path() + "/x/y"},
        {"05_09_2024/9А/Ссылка Ученик", outside.path() + "/x/y/Чужой Ученик"},
        {"05_09_2024/9А/Сломанная ссылка", outside.path() + "/nowhere"},
    };
    for (const auto &l : links)
        ASSERT_TRUE(QFile::link(l.target, root + "/" + QString::fromUtf8(l.path))) << l.path;
    // Plain files at the date, class and student levels, where only folders have a meaning.
    Touch(root + "/07_09_2024");
    Touch(root + "/05_09_2024/файл");
    Touch(root + "/05_09_2024/9А/notes.txt");
    QDir().mkpath(root + "/05_09_2024/9А/Петров Пётр");
    // The student folder itself is real, so the student is listed, but the linked recording must
    // not appear among the answers.
    ASSERT_TRUE(QFile::link(outside.path() + "/x/y/Чужой Ученик/Answer1.wav", root + "/05_09_2024/9А/Петров Пётр/Answer1.wav"));

    const ScanResult scan = ScanRecords(root);
    ASSERT_EQ(scan.students.size(), 2u);
    EXPECT_EQ(scan.students[0].student, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(scan.students[1].student, QStringLiteral("Петров Пётр"));
    EXPECT_TRUE(scan.students[1].answers.isEmpty()) << "a linked answer is not taken";
    EXPECT_EQ(scan.skipped.size(), 7) << scan.skipped.join("\n").toStdString();
}

// One closed class folder must not stop the scan: the readable neighbour is still listed and the
// closed path is reported.
TEST(ScanRecords, UnreadableFolderIsSkipped)
{
    // Permission bits don't hold root back, so the folder would be read and the test would fail
    // for no fault of the scan.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    QTemporaryDir dir;
    MakeStudents(dir.path(), {QStringLiteral("05_09_2024/9А/Иванов Иван"), QStringLiteral("05_09_2024/9Б/Петров Пётр")});
    const QString closed = dir.path() + "/05_09_2024/9Б";
    // Write permission alone allows neither listing the folder nor entering it.
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::WriteOwner));
    const ScanResult scan = ScanRecords(dir.path());
    // Put back before the assertions, because a failed ASSERT returns at once and the temporary
    // folder could not then be removed with a closed folder inside.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(scan.students.size(), 1u);
    EXPECT_EQ(scan.skipped, QStringList{closed});
}

TEST(ScanRecords, MissingRootIsAnEmptyTable)
{
    EXPECT_TRUE(ScanRecords(QStringLiteral("/nonexistent/Records")).students.empty());
}

TEST(DefaultRecordsRoot, UnderTheDataFolder)
{
    QTemporaryDir dir;
    EnvOverride profile("ALLUSERSPROFILE", dir.path());
    // The result ends with a slash; the shared-folder test below appends account names directly to
    // it.
    EXPECT_EQ(DefaultRecordsRoot(), dir.path() + QStringLiteral("/OrvikOGEPersonal/Records/"));
}

// The machine's shared records folder holds a tree per account: the teacher sees one tree, newest
// date first, then by class and student, and deletes nothing there (the accounts' folders are
// theirs).
TEST(ScanRecords, SharedFolderOfTheMachineListsEveryAccountsTree)
{
    QTemporaryDir dir;
    // The machine's settings file names the data folder, and the environment variable points the
    // program to this test copy. Both must be in place before the root is asked for.
    const QString machine = dir.filePath(QStringLiteral("orvik-oge.conf"));
    WriteFileBytes(machine, "[options]\r\nDataFolder=" + QFile::encodeName(dir.path()) + "\r\n");
    EnvOverride machineConf("ORVIK_MACHINE_CONF", machine);
    const QString root = DefaultRecordsRoot();
    // One level more than in a personal tree: the account name stands between the root and the
    // date.
    MakeStudents(root + QStringLiteral("anna"), {QStringLiteral("05_09_2024/9А/Петрова Анна")});
    MakeStudents(root + QStringLiteral("ivan"),
                 {QStringLiteral("05_09_2024/9А/Иванов Иван"), QStringLiteral("06_09_2024/9Б/Сидоров Пётр")});
    Touch(root + QStringLiteral("notes.txt"));

    const ScanResult scan = ScanRecords(root);
    QStringList listed;
    for (const StudentRecord &s : scan.students)
        listed << s.date + u'/' + s.className + u'/' + s.student;
    // The accounts are merged before sorting: Иванов from the second account comes before Петрова
    // from the first, because class and student decide within a date, not the account.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("06_09_2024/9Б/Сидоров Пётр"), QStringLiteral("05_09_2024/9А/Иванов Иван"),
                                   QStringLiteral("05_09_2024/9А/Петрова Анна")}));
    ASSERT_EQ(scan.students.size(), 3u);
    // The account stays part of the folder path, although the date, class and student fields don't
    // show it.
    EXPECT_EQ(scan.students[2].folder, root + QStringLiteral("anna/05_09_2024/9А/Петрова Анна"));
    EXPECT_EQ(scan.students[2].answers.size(), 3);
    StudentRow row;
    row.record = scan.students[2];
    EXPECT_EQ(CellText(row, ColStudent), QStringLiteral("Петрова Анна (anna)")) << "the account tells namesakes apart";
    EXPECT_EQ(scan.skipped, QStringList{root + QStringLiteral("notes.txt")});

    // The refusal text must point to the administrator, as the teacher reads it as the reason why
    // nothing can be deleted here.
    const DeletionPlan plan = PlanDeletion(root, QStringLiteral("05_09_2024"), QStringLiteral("9А"));
    EXPECT_TRUE(plan.refusal.contains(QStringLiteral("администратор"))) << plan.refusal.toStdString();
    EXPECT_TRUE(QFileInfo::exists(scan.students[2].folder));
}

// A dash means that the record was analysed but this part is missing; an empty cell means that no
// figures exist yet. Seconds show one decimal (61.24 becomes 61.2) and the reading share becomes a
// whole percentage (0.874 becomes 87).
TEST(TableCells, FiguresAndMissingValues)
{
    feedback::RecordFigures f = Figures(61.24, 40.04, 0.874, 2);
    // Column three turns to a dash because the answer is absent, although its length of 30 is
    // still stored.
    f.answers[2].present = false;
    f.monologue.analysed = false;
    const StudentRow row = Row("05_09_2024", "9А", "Иванов Иван", f);
    const struct {
        int column;
        const char *text;
    } cases[] = {
        {ColDate, "05_09_2024"}, {ColStudent, "Иванов Иван"}, {ColLength1, "61.2"}, {ColTalk1, "40.0"},
        {ColLength3, "—"}, {ColReadShare, "87"}, {ColReadPace, "100"}, {ColEmptyAnswers, "2"},
        {ColMonologue, "—"}, {ColExamTime, "обычное"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CellText(row, c.column), QString::fromUtf8(c.text)) << c.column;
    // A run with extended time says so.
    f.timePercent = 200;
    // 200 percent of the ordinary time is shown as a factor of two.
    EXPECT_EQ(CellText(Row("05_09_2024", "9А", "Иванов Иван", f), ColExamTime), QStringLiteral("увеличенное ×2"));
    // Before the figures are known the figure cells are empty.
    EXPECT_EQ(CellText(Row("05_09_2024", "9А", "Иванов Иван"), ColLength1), QString());
}

// The proxy sorts and filters what the view shows, while the model keeps its rows as they were
// set. The names А to Г only mark the rows so that their order can be read.
TEST(StudentTable, SortsByFigureAndFiltersByDateAndClass)
{
    StudentTableModel model;
    model.SetRows({Row("05_09_2024", "9А", "Б", Figures(50, 10, 0.5, 0)),
                   Row("05_09_2024", "9А", "А", Figures(9, 5, 0.9, 1)),
                   Row("05_09_2024", "9Б", "В", Figures(100, 80, 0.7, 3)),
                   Row("12_01_2025", "9А", "Г")});
    ClassFilterProxy proxy;
    proxy.setSourceModel(&model);
    // Reads a column through the proxy, top to bottom, so it returns what a view would show after
    // the current sort and filter.
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < proxy.rowCount(); ++r)
            texts << proxy.index(r, c).data().toString();
        return texts;
    };
    proxy.sort(ColLength1, Qt::AscendingOrder);
    // Numbers, not texts: 9 < 50 < 100; a row without figures first.
    EXPECT_EQ(column(ColStudent), (QStringList{"Г", "А", "Б", "В"}));
    proxy.sort(ColDate, Qt::DescendingOrder);
    EXPECT_EQ(column(ColStudent).first(), QStringLiteral("Г"));
    // An empty class in the filter means every class of the date, and an empty date means every
    // date, so the calls below widen the view from 2 rows to 3 and then 4.
    proxy.SetFilter("05_09_2024", "9А");
    proxy.sort(ColStudent, Qt::AscendingOrder);
    EXPECT_EQ(column(ColStudent), (QStringList{"А", "Б"}));
    proxy.SetFilter("05_09_2024", {});
    EXPECT_EQ(proxy.rowCount(), 3);
    proxy.SetFilter({}, {});
    EXPECT_EQ(proxy.rowCount(), 4);
    // Counted over the model's rows; the one is Г, which was given no figures.
    EXPECT_EQ(model.MissingFigures(), 1);
}

// Student names come from folder names, so a spreadsheet could take one for a formula. A text that
// begins with = or - gets an apostrophe in front, and a quote inside a field is doubled.
TEST(TableCsv, BomQuotedFieldsAndNoFormulas)
{
    const QByteArray csv = TableCsv({Row("05_09_2024", "9\"А\"", "=HYPERLINK(\"x\") Иван", Figures(61.24, 40, 0.5, 1)),
                                     Row("05_09_2024", "9А", "-1 Ученик, второй")});
    // The byte order mark tells spreadsheet programs that the file is UTF-8; without it Cyrillic
    // text may be read in a local code page. It takes three bytes, which are cut off before the
    // lines are compared.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
    // Header, two rows and the empty piece after the last line end: the final row is terminated
    // too.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"Дата\",\"Класс\",\"Ученик\",\"Ответ 1, с\"")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"05_09_2024\",\"9\"\"А\"\"\",\"'=HYPERLINK(\"\"x\"\") Иван\",\"61.2\",\"40.0\"")))
        << lines[1].toStdString();
    // Unknown figures are empty fields.
    EXPECT_EQ(lines[2], QStringLiteral("\"05_09_2024\",\"9А\",\"'-1 Ученик, второй\"") + QString(",\"\"").repeated(ColumnCount - 3));
}

// Text and links need different treatment: names are HTML-escaped, while an audio path is
// percent-encoded and keeps its slashes as separators.
TEST(IndexHtml, EveryTextEscapedAndPathsEncoded)
{
    const QString hostile = QStringLiteral("<script>alert(1)</script>&\"'");
    // The same hostile string is used for the class, the student and the last argument, so a
    // single place left unescaped would put a script tag into the page.
    const QString html = IndexHtml({Row("05_09_2024", hostile, hostile, Figures(10, 5, 0.5, 0))},
                                   {{QStringLiteral("a\"b <c>/Answer1.opus"), QString(), QString()}}, hostile);
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"a%22b%20%3Cc%3E/Answer1.opus\"")));
    // Only one of the row's three paths is filled in, and an empty path must give no player.
    EXPECT_EQ(html.count(QStringLiteral("<audio")), 1);
}

// The counts are what the teacher confirms before deleting. Three students with 3 files and one
// with 1 make 10 for the date; the class 9Б alone has 3 + 1 = 4.
TEST(Deletion, PlanCountsStudentsAndFiles)
{
    QTemporaryDir dir;
    MakeStudents(dir.path(), {"05_09_2024/9А/Иванов Иван", "05_09_2024/9А/Петрова Анна",
                              "05_09_2024/9Б/Сидоров Пётр"});
    MakeStudents(dir.path(), {"05_09_2024/9Б/Орлова Ольга"}, 1);
    const struct {
        const char *date, *cls;
        int students, files;
    } cases[] = {{"05_09_2024", "", 4, 10}, {"05_09_2024", "9А", 2, 6}, {"05_09_2024", "9Б", 2, 4}};
    for (const auto &c : cases) {
        const DeletionPlan plan = PlanDeletion(dir.path(), QString::fromUtf8(c.date), QString::fromUtf8(c.cls));
        EXPECT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
        EXPECT_EQ(plan.students, c.students) << c.cls;
        EXPECT_EQ(plan.files, c.files) << c.cls;
    }
    const DeletionPlan plan = PlanDeletion(dir.path(), "05_09_2024", "9А");
    // The delete returns the folders it had to leave, so an empty list means that all of the plan
    // is gone.
    EXPECT_TRUE(DeleteRecords(dir.path(), plan).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/05_09_2024/9А"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/05_09_2024/9Б/Орлова Ольга/Answer1.wav"));
}

// A records root given as a relative path (orvik-oge-teacher Records) is the same root.
TEST(Deletion, RelativeRootIsTheSameRoot)
{
    QTemporaryDir dir;
    MakeStudents(dir.path(), {"05_09_2024/9А/Иванов Иван"});
    const QString before = QDir::currentPath();
    // The working folder belongs to the whole process. Only EXPECT checks stand between this
    // change and its restoration, so a failed check can't leave later tests in the wrong folder.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(dir.path()).absolutePath()));
    const QString relative = QFileInfo(dir.path()).fileName();
    const DeletionPlan plan = PlanDeletion(relative, "05_09_2024", "9А");
    EXPECT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
    EXPECT_EQ(plan.students, 1);
    EXPECT_TRUE(DeleteRecords(relative, plan).isEmpty());
    QDir::setCurrent(before);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/05_09_2024/9А"));
}

// Date and class must each name one real folder directly below its parent. The refused cases are
// links at either level, "..", a name holding a slash, an empty date, a plain file and a folder
// that doesn't exist.
TEST(Deletion, RefusedOutsideTheRootAndThroughLinks)
{
    QTemporaryDir dir, outside;
    const QString root = dir.path();
    MakeStudents(outside.path(), {"x/y/Чужой Ученик"});
    MakeStudents(root, {"05_09_2024/9А/Иванов Иван"});
    ASSERT_TRUE(QFile::link(outside.path() + "/x", root + "/06_09_2024"));
    ASSERT_TRUE(QFile::link(outside.path() + "/x/y", root + "/05_09_2024/9Л"));
    Touch(root + "/07_09_2024");
    const struct {
        const char *date, *cls;
    } refused[] = {{"06_09_2024", ""}, {"06_09_2024", "y"}, {"05_09_2024", "9Л"}, {"..", ""},
                   {"05_09_2024", ".."}, {"05_09_2024/9А", ""}, {"", ""}, {"07_09_2024", ""}, {"08_09_2024", ""}};
    for (const auto &c : refused) {
        const DeletionPlan plan = PlanDeletion(root, QString::fromUtf8(c.date), QString::fromUtf8(c.cls));
        EXPECT_TRUE(plan.folder.isEmpty()) << c.date << " " << c.cls;
        EXPECT_FALSE(plan.refusal.isEmpty());
        // A refused plan has no folder, so deleting with it does nothing and reports nothing as
        // left.
        EXPECT_TRUE(DeleteRecords(root, plan).isEmpty());
    }
    // A plan whose folder was replaced by a link after the confirmation is refused too.
    DeletionPlan plan = PlanDeletion(root, "05_09_2024", "9А");
    ASSERT_FALSE(plan.folder.isEmpty());
    // The swap happens between plan and delete, so the check made while planning is out of date by
    // now. The delete has to look again, or it would empty the folder that the link points to.
    QDir(plan.folder).removeRecursively();
    ASSERT_TRUE(QFile::link(outside.path() + "/x/y", plan.folder));
    EXPECT_FALSE(DeleteRecords(root, plan).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/x/y/Чужой Ученик/Answer1.wav"));
}

// A level replaced by another real folder of the same name after the plan: nothing of it goes,
// and the folder is reported as left.
TEST(Deletion, LevelReplacedByAnotherFolderIsNotDeleted)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    MakeStudents(root, {"05_09_2024/9А/Иванов Иван", "05_09_2024/9Б/Петрова Анна"});
    const struct {
        // In the first case the class folder itself is swapped; in the second its parent is, so
        // the path of the plan stays valid while it leads into another tree.
        const char *date, *cls, *replaced;
    } cases[] = {{"05_09_2024", "9А", "05_09_2024/9А"}, {"05_09_2024", "9Б", "05_09_2024"}};
    for (const auto &c : cases) {
        const DeletionPlan plan = PlanDeletion(root, QString::fromUtf8(c.date), QString::fromUtf8(c.cls));
        ASSERT_FALSE(plan.folder.isEmpty()) << plan.refusal.toStdString();
        const QString replaced = root + QLatin1Char('/') + QString::fromUtf8(c.replaced);
        // The old folder is moved aside, not deleted, so it still exists beside the new one and
        // the two are distinct folders on disk.
        ASSERT_TRUE(QDir().rename(replaced, replaced + QStringLiteral(".old")));
        MakeStudents(root, {QString::fromUtf8(c.date) + QLatin1Char('/') + QString::fromUtf8(c.cls) + "/Другой Ученик"});
        // The path is the same as in the plan, so comparing names would not notice the swap. The
        // answer lists the folder in the form shown to the user, with native separators.
        EXPECT_EQ(DeleteRecords(root, plan), QStringList{QDir::toNativeSeparators(plan.folder)}) << c.replaced;
        EXPECT_TRUE(QFileInfo::exists(plan.folder + "/Другой Ученик/Answer1.wav")) << c.replaced;
        // Planned again, the folder that stands there now goes.
        EXPECT_TRUE(DeleteRecords(root, PlanDeletion(root, QString::fromUtf8(c.date), QString::fromUtf8(c.cls))).isEmpty());
        // Clears the replaced class before the next case, which plans in the same root.
        EXPECT_FALSE(QFileInfo::exists(plan.folder)) << c.replaced;
    }
}

// A records root that is a link: taken when this account made it, refused when another one did.
TEST(Deletion, RootLinkOfAnotherAccountIsRefused)
{
    QTemporaryDir dir;
    MakeStudents(dir.path(), {"real/05_09_2024/9А/Иванов Иван"});
    const QString link = dir.path() + "/link";
    ASSERT_TRUE(QFile::link(dir.path() + "/real", link));
    // The link was just made by the account that runs the test, so the root is accepted and the
    // plan gets a folder.
    const DeletionPlan own = PlanDeletion(link, "05_09_2024", "9А");
    EXPECT_FALSE(own.folder.isEmpty()) << own.refusal.toStdString();
    // The first half of the test has already run at this point; only the foreign link needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another account (lchown); CI runs as root";
    // lchown changes the owner of the link itself; chown would follow it and change the real
    // folder, and the case would not be tested.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    const DeletionPlan plan = PlanDeletion(link, "05_09_2024", "9А");
    EXPECT_TRUE(plan.folder.isEmpty());
    EXPECT_TRUE(plan.refusal.contains(QStringLiteral("другой учётной записью"))) << plan.refusal.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/real/05_09_2024/9А/Иванов Иван/Answer1.wav"));
}

// Links are allowed inside a student's folder, unlike on the way to it: the delete removes the
// link and leaves its target alone.
TEST(Deletion, LinksInsideAreRemovedNotFollowed)
{
    QTemporaryDir dir, outside;
    const QString root = dir.path();
    MakeStudents(outside.path(), {"x/y/Чужой Ученик"});
    MakeStudents(root, {"05_09_2024/9А/Иванов Иван"});
    ASSERT_TRUE(QFile::link(outside.path() + "/x", root + "/05_09_2024/9А/Иванов Иван/planted"));
    ASSERT_TRUE(QFile::link(outside.path() + "/x/y/Чужой Ученик/Answer1.wav", root + "/05_09_2024/9А/Иванов Иван/Answer4.wav"));
    // An empty class plans the whole date, so the date folder goes as well, but the root above it
    // stays.
    const DeletionPlan plan = PlanDeletion(root, "05_09_2024", {});
    EXPECT_EQ(plan.students, 1);
    // Three recordings plus two links. The link to a folder counts as one, since entering it would
    // add files that aren't part of this tree.
    EXPECT_EQ(plan.files, 5) << "links counted as files, never entered";
    EXPECT_TRUE(DeleteRecords(root, plan).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root + "/05_09_2024"));
    EXPECT_TRUE(QFileInfo::exists(root));
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(QFileInfo::exists(outside.path() + QStringLiteral("/x/y/Чужой Ученик/Answer%1.wav").arg(k)));
}

// The first function of the source looks up figures already kept, the second computes them. Here
// nothing is kept, and the folder name doubles as the first answer's length, so each result can be
// matched to its job.
TEST(FiguresLoader, RowsArriveOnTheCallersThreadInTurn)
{
    QThread *uiThread = QThread::currentThread();
    // Atomic because the compute function sets it from the worker thread while the test's thread
    // reads it.
    std::atomic<bool> offUiThread{true};
    FiguresSource source{
        [](const QString &) { return std::optional<feedback::RecordFigures>(); },
        [&](const QString &folder, const std::atomic<bool> *) {
            if (QThread::currentThread() == uiThread)
                offUiThread = false;
            // An exception must not end the batch: row 7 still arrives, with a first length of 0,
            // and the job after it is computed.
            if (folder == "bad")
                throw std::runtime_error("damaged");
            return Figures(folder.toDouble(), 1, 0.5, 0);
        }};
    FiguresLoader loader(source);
    std::vector<std::pair<int, double>> got;
    // Connected without a receiver object, so the function runs in whichever thread emits the
    // signal. The thread check inside therefore proves that the loader moves results to the
    // caller's thread before it emits them.
    QObject::connect(&loader, &FiguresLoader::figuresReady, [&](int row, const feedback::RecordFigures &f) {
        EXPECT_EQ(QThread::currentThread(), uiThread);
        got.emplace_back(row, f.answers[0].lengthS);
    });
    // The spies are set up before Start, so a signal sent early isn't missed.
    QSignalSpy finished(&loader, &FiguresLoader::finished);
    QSignalSpy progress(&loader, &FiguresLoader::progress);
    loader.Start({{4, "10"}, {7, "bad"}, {2, "30"}});
    // Waiting runs the event loop, which results need to cross over from the worker.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(offUiThread);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(4, 10.0));
    EXPECT_EQ(got[1], std::make_pair(7, 0.0)) << "a damaged record comes back without answers";
    EXPECT_EQ(got[2], std::make_pair(2, 30.0));
    // The first argument counts finished jobs, and the damaged record is one of them.
    EXPECT_EQ(progress.last().at(0).toInt(), 3);
}

// A hundred jobs of 20 ms need about two seconds, so after 50 ms the batch is surely unfinished.
// No events are processed until after Stop, so results computed by then are still waiting and must
// be dropped.
TEST(FiguresLoader, StopDropsTheRest)
{
    std::atomic<int> computed{0};
    FiguresSource source{{}, [&](const QString &, const std::atomic<bool> *) {
                             ++computed;
                             QThread::msleep(20);
                             return feedback::RecordFigures{};
                         }};
    int delivered = 0;
    {
        // The loader lives in an inner block so that events left behind by its destruction can be
        // checked as well; the counters are outside because the functions refer to them.
        FiguresLoader loader(source);
        QObject::connect(&loader, &FiguresLoader::figuresReady, [&] { ++delivered; });
        std::vector<std::pair<int, QString>> jobs;
        for (int i = 0; i < 100; ++i)
            jobs.emplace_back(i, QString());
        loader.Start(jobs);
        QThread::msleep(50);
        loader.Stop();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_LT(computed.load(), 100);
    EXPECT_EQ(delivered, 0) << "results of a stopped batch are not delivered";
}

// Stopping between records isn't enough when one takes long: the flag passed to the compute
// function must be raised while it runs, and Stop must wait until it has returned.
TEST(FiguresLoader, StopReachesTheRecordBeingComputed)
{
    std::atomic<bool> entered{false}, sawStop{false};
    FiguresSource source{{}, [&](const QString &, const std::atomic<bool> *stop) {
                             entered = true;
                             // A long analysis that looks at its stop flag, as the recogniser does.
                             for (int i = 0; i < 1000 && !(stop && stop->load()); ++i)
                                 QThread::msleep(10);
                             // Tells an early stop from running out: without the flag the loop
                             // would end by itself after about ten seconds and this would stay
                             // false.
                             sawStop = stop && stop->load();
                             return feedback::RecordFigures{};
                         }};
    int delivered = 0;
    FiguresLoader loader(source);
    QObject::connect(&loader, &FiguresLoader::figuresReady, [&] { ++delivered; });
    loader.Start({{0, "slow"}});
    // Waits up to five seconds for the analysis to begin. Stopping earlier could cancel the job
    // before it started, and the flag would not be tested.
    for (int i = 0; i < 500 && !entered; ++i)
        QThread::msleep(10);
    ASSERT_TRUE(entered.load());
    loader.Stop();
    EXPECT_TRUE(sawStop.load()) << "Stop returned only after the analysis ran to its end";
    // The worker has ended by the time Stop returns, so the local variables used by the compute
    // function can go out of scope.
    EXPECT_FALSE(loader.isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0) << "a stopped analysis is not a result";
}

// Opening a root goes in stages, so the table fills quickly: the rows first, then figures kept
// from before, then a summary with the number still to do, and at last the slow computing for the
// others.
TEST(FiguresLoader, OpenListsTheTreeThenKeptFiguresThenComputesTheRest)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    MakeStudents(root, {"05_09_2024/9А/Иванов Иван", "05_09_2024/9А/Петрова Анна", "12_01_2025/9Б/Орлова Ольга"});
    feedback::RecordFigures kept = Figures(12, 6, 0.5, 1);
    // Word lists are given to the kept figures on purpose: the loader must strip them before it
    // hands the batch over, while lengths and other numbers come through.
    kept.reading.words = {{"The", feedback::TextWord::Read}, {"castle", feedback::TextWord::Skipped}};
    kept.reading.skipped = QStringList{"castle"};
    FiguresSource source{
        [&](const QString &folder) -> std::optional<feedback::RecordFigures> {
            if (folder.endsWith("Петрова Анна"))
                return kept;
            return std::nullopt;
        },
        [](const QString &folder, const std::atomic<bool> *) {
            return Figures(folder.endsWith("Орлова Ольга") ? 3 : 4, 1, 0.5, 0);
        }};
    FiguresLoader loader(source);
    std::vector<StudentRecord> rows;
    std::vector<std::pair<int, feedback::RecordFigures>> keptFound;
    QStringList order;
    int listedToCompute = -1;
    std::vector<int> computedRows;
    QObject::connect(&loader, &FiguresLoader::rowsFound, [&](const std::vector<StudentRecord> &batch) {
        order << "rows";
        // Batches are appended, not assigned, and a row's number in the later signals is its place
        // in this joined list.
        rows.insert(rows.end(), batch.begin(), batch.end());
    });
    QObject::connect(&loader, &FiguresLoader::keptFound, [&](const auto &batch) {
        order << "kept";
        keptFound.insert(keptFound.end(), batch.begin(), batch.end());
    });
    QObject::connect(&loader, &FiguresLoader::listed, [&](const QStringList &, int toCompute) {
        order << "listed";
        listedToCompute = toCompute;
    });
    QObject::connect(&loader, &FiguresLoader::figuresReady, [&](int row, const feedback::RecordFigures &) {
        order << "computed";
        computedRows.push_back(row);
    });
    QSignalSpy finished(&loader, &FiguresLoader::finished);
    loader.Open(root);
    ASSERT_TRUE(finished.wait(5000));
    // With three students, each of the first stages comes as a single batch; a changed batch size
    // could alter this list.
    EXPECT_EQ(order, (QStringList{"rows", "kept", "listed", "computed", "computed"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].student, QStringLiteral("Орлова Ольга")) << "newest date first, as the scan lists";
    ASSERT_EQ(keptFound.size(), 1u);
    // In scan order Орлова is 0, Иванов 1 and Петрова 2, and only Петрова has kept figures. That
    // leaves rows 0 and 1 to compute, in that order.
    EXPECT_EQ(keptFound[0].first, 2);
    EXPECT_EQ(keptFound[0].second.answers[0].lengthS, 12);
    EXPECT_TRUE(keptFound[0].second.reading.words.empty()) << "the table keeps no words of the text";
    EXPECT_TRUE(keptFound[0].second.reading.skipped.isEmpty());
    EXPECT_EQ(listedToCompute, 2);
    EXPECT_EQ(computedRows, (std::vector<int>{0, 1}));
}
