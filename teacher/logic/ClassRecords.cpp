/*
 * Reads the records tree from disk, renders its rows as cells, CSV and HTML, and deletes a date or
 * class folder in two steps. ScanRecords lists the students without figures; once a caller fills
 * those in, CellSortValue picks the number for a column and CellText formats it, so the on-screen
 * table, TableCsv and IndexHtml agree. PlanDeletion must run before DeleteRecords: it records the
 * folder and the identity of each level, and the deletion checks the path again and acts only on
 * those same folders. Scan, plan and deletion all test for links before they trust a folder.
 */
#include "ClassRecords.h"

#include "AnswerFacts.h"

#include "Paths.h"
#include "Records.h"
#include "RemoveTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>

namespace teacher {

namespace {

// Hidden and System bring in dot files and broken links too, so the scan can report them and a
// deletion's file count does not fall short. Without NoDotAndDotDot a folder would list itself and
// its parent.
constexpr QDir::Filters kAllEntries =
    QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// The entries of `folder` that are real folders, by name; the others go to `skipped`.
QList<QFileInfo> RealSubfolders(const QString &folder, QStringList &skipped)
{
    QList<QFileInfo> folders;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(kAllEntries, QDir::Name)) {
        // isDir follows links and is true for a link to a folder, so isSymLink has to be asked as
        // well.
        if (entry.isSymLink() || !entry.isDir()) {
            skipped << entry.filePath();
            continue;
        }
        // Listing a folder needs the read permission and entering it the execute permission;
        // without this test such a folder would look like an empty one instead of being reported.
        if (!entry.isReadable() || !entry.isExecutable()) {
            skipped << entry.filePath();
            continue;
        }
        folders << entry;
    }
    return folders;
}

// One decimal, with a point whatever the system's locale: 12.34 gives "12.3".
QString Seconds(double seconds)
{
    return QString::number(seconds, 'f', 1);
}

// A plain name of one level: not empty, no separator, not "." or "..".
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

// True when every level from below `root` down to `folder` is a real folder (no link).
bool RealFolderChain(const QString &root, const QStringList &levels)
{
    // The root itself is not tested here, only the levels below it; PlanDeletion looks at the root
    // separately. An empty list of levels gives true.
    QString path = QDir::cleanPath(root);
    for (const QString &level : levels) {
        path += QLatin1Char('/') + level;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isDir())
            return false;
    }
    return true;
}

} // namespace

// No separator is put before "Records", so DataFolder() has to end with one.
QString DefaultRecordsRoot()
{
    return DataFolder() + QStringLiteral("Records") + QDir::separator();
}

// The length is tested before parsing, so "5_3_2024" (8 characters) is refused. "31_02_2024" has
// the right length but names no real day, and comes back invalid as well.
QDate DateOfFolderName(const QString &name)
{
    if (name.size() != 10)
        return {};
    return QDate::fromString(name, QStringLiteral("dd_MM_yyyy"));
}

ScanResult ScanRecords(const QString &root)
{
    ScanResult result;
    // cleanPath drops a trailing separator, so a root given with or without one yields the same
    // paths.
    result.root = QDir::cleanPath(root);
    const QFileInfo rootInfo(result.root);
    // A missing root is no error: the result is simply empty, with only `root` set.
    if (!rootInfo.isDir())
        return result;
    // Newest date first; folders not named as a date after them, by name.
    const auto newestFirst = [](const QString &a, const QString &b) {
        const QDate da = DateOfFolderName(a), db = DateOfFolderName(b);
        if (da.isValid() != db.isValid())
            return da.isValid();
        // Two names that are not dates compare as equal here; their order by name comes from the
        // stable sort below, or from the explicit name comparison in the merged sort.
        return da.isValid() && da > db;
    };
    const auto scanTree = [&](const QString &base, const QString &account) {
        QList<QFileInfo> dates = RealSubfolders(base, result.skipped);
        // RealSubfolders already returned the folders by name, and the sort has to be stable to
        // keep that order among those which newestFirst holds equal.
        std::stable_sort(dates.begin(), dates.end(), [&](const QFileInfo &a, const QFileInfo &b) {
            return newestFirst(a.fileName(), b.fileName());
        });
        for (const QFileInfo &date : dates) {
            for (const QFileInfo &cls : RealSubfolders(date.filePath(), result.skipped)) {
                for (const QFileInfo &student : RealSubfolders(cls.filePath(), result.skipped)) {
                    StudentRecord record;
                    record.date = date.fileName();
                    record.className = cls.fileName();
                    record.student = student.fileName();
                    record.account = account;
                    record.folder = student.filePath();
                    // Just these three names are looked for; other files in the folder are neither
                    // listed nor put in `skipped`. With answers 1 and 3 present the list has two
                    // entries, so a position in it is not the answer's number.
                    for (int k = 1; k <= 3; ++k) {
                        const QString name = QStringLiteral("Answer%1.wav").arg(k);
                        const QFileInfo answer(QDir(record.folder).filePath(name));
                        if (answer.isFile() && !answer.isSymLink())
                            record.answers << name;
                    }
                    result.students.push_back(std::move(record));
                }
            }
        }
    };
    // Without the account level the tree is already in its final order, so it returns without the
    // second sort.
    if (!RecordsHaveAccountLevel(result.root)) {
        scanTree(result.root, {});
        return result;
    }
    // The machine's shared records: a tree per account, shown as one (by date, class, student).
    for (const QFileInfo &account : RealSubfolders(result.root, result.skipped))
        scanTree(account.filePath(), account.fileName());
    // Each account's tree was sorted on its own, so the joined list needs sorting as a whole.
    // Students with equal date, class and name stay in the order of their accounts, because the
    // sort is stable.
    std::stable_sort(result.students.begin(), result.students.end(), [&](const StudentRecord &a, const StudentRecord &b) {
        if (a.date != b.date)
            return newestFirst(a.date, b.date) || (!newestFirst(b.date, a.date) && a.date < b.date);
        if (a.className != b.className)
            return a.className < b.className;
        return a.student < b.student;
    });
    return result;
}

// The one source of the headings for the table, the CSV and the HTML page. A column added to the
// enum needs a case here, or its heading stays empty.
QString ColumnTitle(int column)
{
    switch (column) {
    case ColDate: return QStringLiteral("Дата");
    case ColClass: return QStringLiteral("Класс");
    case ColStudent: return QStringLiteral("Ученик");
    case ColLength1: return QStringLiteral("Ответ 1, с");
    case ColTalk1: return QStringLiteral("Речь 1, с");
    case ColLength2: return QStringLiteral("Ответ 2, с");
    case ColTalk2: return QStringLiteral("Речь 2, с");
    case ColLength3: return QStringLiteral("Ответ 3, с");
    case ColTalk3: return QStringLiteral("Речь 3, с");
    case ColReadShare: return QStringLiteral("Прочитано, %");
    case ColReadPace: return QStringLiteral("Слов в минуту");
    case ColEmptyAnswers: return QStringLiteral("Пустых ответов (задание 2)");
    case ColMonologue: return QStringLiteral("Монолог, с");
    case ColExamTime: return QStringLiteral("Время экзамена");
    default: return {};
    }
}

QVariant CellSortValue(const StudentRow &row, int column)
{
    switch (column) {
    case ColDate: {
        // Dates sort by the day they name; other names after every date.
        const QDate date = DateOfFolderName(row.record.date);
        return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("~") + row.record.date;
    }
    case ColClass: return row.record.className;
    // Sorts by the text shown, account included, so students of the same name order by account.
    case ColStudent: return CellText(row, column);
    default: break;
    }
    // -1 stands for "no value" in the figure columns; CellText turns any negative number into a
    // dash, so a real figure must not be negative.
    if (!row.figures)
        return -1.0;
    const feedback::RecordFigures &f = *row.figures;
    switch (column) {
    case ColLength1: case ColLength2: case ColLength3: {
        // Length and talk columns alternate, hence the step of two: ColLength3 is 7 and ColLength1
        // is 3, so (7 - 3) / 2 = 2, the third answer. The talk columns below count the same way
        // from ColTalk1. Reordering the enum breaks this.
        const auto &a = f.answers[std::size_t((column - ColLength1) / 2)];
        return a.present ? a.lengthS : -1.0;
    }
    case ColTalk1: case ColTalk2: case ColTalk3: {
        const auto &a = f.answers[std::size_t((column - ColTalk1) / 2)];
        return a.present ? a.talkS : -1.0;
    }
    // The share is held as a fraction and shown as a percentage: 0.85 becomes 85.
    case ColReadShare: return f.reading.analysed ? f.reading.share * 100 : -1.0;
    case ColReadPace: return f.reading.analysed ? f.reading.wordsPerMinute : -1.0;
    case ColEmptyAnswers: return f.dialogue.analysed ? double(f.dialogue.emptyAnswers) : -1.0;
    case ColMonologue: return f.monologue.analysed ? f.monologue.secondsSpoken : -1.0;
    case ColExamTime: return double(f.timePercent);
    default: return {};
    }
}

QString CellText(const StudentRow &row, int column)
{
    if (column == ColDate || column == ColClass || column == ColStudent) {
        if (column != ColStudent)
            return column == ColDate ? row.record.date : row.record.className;
        // In the shared records two accounts may hold students of the same name: the account says which.
        return row.record.account.isEmpty() ? row.record.student
                                            : QStringLiteral("%1 (%2)").arg(row.record.student, row.record.account);
    }
    // An empty cell means "not known yet", while the dash further down means the figures are known
    // but this one does not exist.
    if (!row.figures)
        return {};
    if (column == ColLength1 || column == ColLength2 || column == ColLength3) {
        // A problem with an answer takes the place of its length in the cell, whatever the number
        // is. CellSortValue does not look at problems, so such a row still sorts by its length.
        const QString &problem = row.figures->answerProblems[std::size_t((column - ColLength1) / 2)];
        if (!problem.isEmpty())
            return problem;
    }
    const double value = CellSortValue(row, column).toDouble();
    if (value < 0)
        return QStringLiteral("—");
    switch (column) {
    case ColReadShare: case ColReadPace: return QString::number(value, 'f', 0);
    case ColEmptyAnswers: return QString::number(int(value));
    case ColExamTime: return feedback::ExamTimeText(int(value));
    default: return Seconds(value);
    }
}

QByteArray TableCsv(const std::vector<StudentRow> &rows)
{
    // Quotes are doubled after the apostrophe is added and before the outer quotes go on; any
    // other order would double the outer ones too. The text =1+1 ends up as "'=1+1", and a"b as
    // "a""b".
    auto field = [](QString text) {
        // A leading = + - @ (or a tab or CR) makes a spreadsheet read the cell as a formula.
        static const QString formulaStart = QStringLiteral("=+-@\t\r");
        if (!text.isEmpty() && formulaStart.contains(text.front()))
            text.prepend(QLatin1Char('\''));
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    QStringList lines;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c)
        header << field(ColumnTitle(c));
    lines << header.join(QLatin1Char(','));
    for (const StudentRow &row : rows) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c) {
            QString text = CellText(row, c);
            // A missing figure becomes an empty field, so a column of numbers holds no dash. The
            // first three columns are names from the disk and stay as they are, even if a folder
            // is called by a dash.
            if (c > ColStudent && text == QStringLiteral("—"))
                text.clear();
            cells << field(text);
        }
        lines << cells.join(QLatin1Char(','));
    }
    // The byte order mark lets spreadsheets recognise UTF-8, which the Russian headings need. join
    // puts line ends only between lines, so the last one is added by hand.
    return QByteArray("\xEF\xBB\xBF") + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString IndexHtml(const std::vector<StudentRow> &rows,
                  const std::vector<std::array<QString, 3>> &answerFiles, const QString &title)
{
    QString html;
    // The single arg call fills both places of %1, the title and the heading, so the text is
    // escaped once for both.
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                           "td,th{border:1px solid #999;padding:4px 6px}audio{width:220px}</style>\n"
                           "</head>\n<body>\n<h1>%1</h1>\n<table>\n<tr>")
                .arg(title.toHtmlEscaped());
    for (int c = 0; c < ColumnCount; ++c)
        html += QStringLiteral("<th>%1</th>").arg(ColumnTitle(c).toHtmlEscaped());
    for (int k = 1; k <= 3; ++k)
        html += QStringLiteral("<th>Запись %1</th>").arg(k);
    html += QStringLiteral("</tr>\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < ColumnCount; ++c)
            html += QStringLiteral("<td>%1</td>").arg(CellText(rows[i], c).toHtmlEscaped());
        for (int k = 0; k < 3; ++k) {
            // `answerFiles` may be shorter than `rows`; the rows beyond its end get dashes instead
            // of players.
            const QString file = i < answerFiles.size() ? answerFiles[i][std::size_t(k)] : QString();
            if (file.isEmpty()) {
                html += QStringLiteral("<td>—</td>");
                continue;
            }
            // Each path segment percent-encoded, so that no name can leave the attribute.
            QStringList segments = file.split(QLatin1Char('/'));
            for (QString &segment : segments)
                segment = QString::fromUtf8(QUrl::toPercentEncoding(segment));
            // preload="none" keeps a page with many players from loading the recordings before one
            // is played.
            html += QStringLiteral("<td><audio controls preload=\"none\" src=\"%1\"></audio></td>")
                        .arg(segments.join(QLatin1Char('/')).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html;
}

DeletionPlan PlanDeletion(const QString &root, const QString &date, const QString &className)
{
    DeletionPlan plan;
    // The shared folder is refused before any name is looked at, so nothing in it is ever planned
    // from here.
    if (RecordsHaveAccountLevel(root)) {
        plan.refusal = QStringLiteral("В общей папке записей ответы каждой учётной записи лежат в её собственной папке; "
                                      "удалить их может только эта учётная запись или администратор компьютера.");
        return plan;
    }
    // The date is in the list even when empty, and IsPlainName then refuses it, so the root itself
    // cannot become the folder to delete.
    QStringList levels{date};
    if (!className.isEmpty())
        levels << className;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath()); // a relative root too
    const QFileInfo rootInfo(cleanRoot);
    // Worked out here but reported only below; until then it keeps names such as ".." from being
    // looked up on disk.
    bool plain = std::all_of(levels.begin(), levels.end(), IsPlainName);
    if (files::IsForeignLink(ToPath(cleanRoot))) {
        plan.refusal = QStringLiteral("Папка записей \"%1\" является ссылкой, созданной другой учётной записью; "
                                      "удалять через неё нельзя.")
                           .arg(QDir::toNativeSeparators(cleanRoot));
        return plan;
    }
    // The identity of every level as it stands now: the deletion checks them again.
    std::vector<files::FolderId> identities;
    if (const std::optional<files::FolderId> rootId = files::IdentifyFolder(ToPath(cleanRoot), true))
        identities.push_back(*rootId);
    QString levelPath = cleanRoot;
    for (const QString &level : levels) {
        levelPath += QLatin1Char('/') + level;
        if (const std::optional<files::FolderId> id = plain ? files::IdentifyFolder(ToPath(levelPath)) : std::nullopt)
            identities.push_back(*id);
    }
    // The root and every level must each have given an identity: two for a date, three for a
    // class. If one could not be identified the count falls short and the plan is refused, so
    // identities always match their levels by position.
    if (!plain || !rootInfo.isDir() || !RealFolderChain(cleanRoot, levels)
        || identities.size() != size_t(levels.size()) + 1) {
        plan.refusal = QStringLiteral("Папка записей \"%1\" не найдена или является ссылкой; удалять нечего.")
                           .arg(QDir::toNativeSeparators(cleanRoot + QLatin1Char('/') + levels.join(QLatin1Char('/'))));
        return plan;
    }
    const QString folder = cleanRoot + QLatin1Char('/') + levels.join(QLatin1Char('/'));
    if (!IsInsideRecordsRoot(cleanRoot, folder)) {
        plan.refusal = QStringLiteral("Папка \"%1\" лежит вне папки записей; она не будет удалена.")
                           .arg(QDir::toNativeSeparators(folder));
        return plan;
    }
    // `folder` is set only once every check has passed; DeleteRecords takes an empty one as a
    // refused plan and does nothing.
    plan.folder = folder;
    plan.identities = std::move(identities);
    // Students: folders at the student level (below each class when a whole date goes).
    QStringList ignored;
    // For a whole date the students of all its classes are added up; for a single class the folder
    // itself is the one class. Entries that RealSubfolders passes over are not counted as
    // students, though links and files among them still count as files.
    const QList<QFileInfo> classes = className.isEmpty() ? RealSubfolders(folder, ignored)
                                                         : QList<QFileInfo>{QFileInfo(folder)};
    for (const QFileInfo &cls : classes)
        plan.students += int(RealSubfolders(cls.filePath(), ignored).size());
    // Files: every entry that is not a folder, links included and never followed.
    QDirIterator it(folder, kAllEntries, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isDir())
            ++plan.files;
    }
    return plan;
}

QStringList DeleteRecords(const QString &root, const DeletionPlan &plan)
{
    if (plan.folder.isEmpty())
        return {};
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath()); // a relative root too
    // The levels are worked out again from the planned path, for example "17_05_2024/9A" gives
    // two. A folder outside the root starts with ".." and the root itself gives ".", and
    // IsPlainName refuses both.
    const QString relative = QDir(cleanRoot).relativeFilePath(plan.folder);
    const QStringList levels = relative.split(QLatin1Char('/'));
    // Checked again: the tree may have changed since the confirmation.
    if (levels.isEmpty() || levels.size() > 2 || !std::all_of(levels.begin(), levels.end(), IsPlainName)
        || !RealFolderChain(cleanRoot, levels) || !IsInsideRecordsRoot(cleanRoot, plan.folder))
        return {QDir::toNativeSeparators(plan.folder)};
    // `names` leaves out the root, while `plan.identities` starts with it, so the identity of
    // names[i] is identities[i + 1].
    std::vector<std::filesystem::path> names;
    for (const QString &level : levels)
        names.push_back(ToPath(level));
    // Through folder descriptors from the root down: a level swapped for a link, or for another
    // folder, since the plan deletes nothing.
    const files::RemoveBelowResult result = files::RemoveTreeBelow(ToPath(cleanRoot), names, plan.identities);
    if (result == files::RemoveBelowResult::Changed)
        return {QDir::toNativeSeparators(plan.folder)};
    QStringList left;
    if (result == files::RemoveBelowResult::Partly) {
        // An iterator started on a link would list the link's target, and files outside the
        // records would be reported as left.
        if (QFileInfo(plan.folder).isSymLink())
            return {QDir::toNativeSeparators(plan.folder)};
        QDirIterator it(plan.folder, kAllEntries, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << QDir::toNativeSeparators(it.next());
        // An empty list means that everything went, so when nothing can be listed below, the
        // folder itself is named.
        if (left.isEmpty())
            left << QDir::toNativeSeparators(plan.folder);
    }
    return left;
}

} // namespace teacher
