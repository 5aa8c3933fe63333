#pragma once
// The records tree as the teacher sees it: Records/<dd_mm_yyyy>/<class>/<student>/Answer1..3.wav.
// Scanning (links never followed, odd entries skipped), the table's columns and cells, the CSV
// and HTML forms of the table, the JSON of orvik-check, and deleting a date or a class.
#include "RecordFigures.h"
#include "RemoveTree.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <QVariant>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace teacher {

// One student folder found by the scan.
struct StudentRecord {
    QString date;      // the date folder's name, as it stands
    QString className; // the class folder's name
    QString student;   // the student folder's name ("Surname First-name")
    QString account;   // in the machine's shared records, the account's folder; else empty
    QString folder;    // full path of the student folder, without a trailing separator
    QStringList answers; // the answer files present ("Answer1.wav"..), in order
};

struct ScanResult {
    QString root;
    std::vector<StudentRecord> students; // newest date first, then class and student by name
    QStringList skipped; // entries passed over: links, files where folders belong, unreadable folders
};

// "<data folder>/OrvikOGEPersonal/Records/" of this machine (ALLUSERSPROFILE or its stand-in).
QString DefaultRecordsRoot();

// The date of a date folder's name ("dd_mm_yyyy"); invalid for any other name.
QDate DateOfFolderName(const QString &name);

// Scans `root` three levels deep. Only real folders are entered: a link (to a folder or not), a
// file where a folder belongs or a folder that cannot be read is listed in `skipped` and passed
// over. A student folder is listed even when it holds no answers. The machine's shared records
// folder (RecordsHaveAccountLevel) is scanned a level deeper, one tree per account, and its
// students are listed as one tree: newest date first, then by class and student. Never throws.
ScanResult ScanRecords(const QString &root);

// A row of the table: the record and its figures once they are known.
struct StudentRow {
    StudentRecord record;
    std::optional<feedback::RecordFigures> figures;
};

// Columns of the table, in order.
enum Column {
    ColDate, ColClass, ColStudent,
    ColLength1, ColTalk1, ColLength2, ColTalk2, ColLength3, ColTalk3,
    ColReadShare, ColReadPace, ColEmptyAnswers, ColMonologue, ColExamTime,
    ColumnCount
};

QString ColumnTitle(int column);
// The text of a cell ("" while the figures are not known, "—" for a figure that does not exist).
QString CellText(const StudentRow &row, int column);
// The value a column sorts by: a number for figures (-1 when not known), else the text.
QVariant CellSortValue(const StudentRow &row, int column);

// The table as CSV: UTF-8 with a byte order mark, every field in double quotes (quotes doubled),
// lines ended by CR LF; a text that a spreadsheet would take for a formula gets a leading "'".
QByteArray TableCsv(const std::vector<StudentRow> &rows);

// One object per student: "date", "class", "student", "folder" and the figures of ToJson
// ("figures": null while not known).
QJsonArray TableJson(const std::vector<StudentRow> &rows);

// The HTML index page of an export: a table of all figures and a player per answer.
// `answerFiles[i][k]` is the file of answer k+1 of row i relative to the page ("" when missing).
// Every name and text is escaped.
QString IndexHtml(const std::vector<StudentRow> &rows,
                  const std::vector<std::array<QString, 3>> &answerFiles, const QString &title);


// Where deleting a date (className empty) or a class of it would act, and what it holds.
struct DeletionPlan {
    QString folder;   // the folder to delete; empty when the request is refused
    QString refusal;  // why not, in Russian, for the box
    int students = 0; // student folders below it
    int files = 0;    // files below it (links counted, not followed)
    // The folders as planned: the root, then the date and (when a class goes) the class. The
    // deletion acts only while every level is still that very folder.
    std::vector<files::FolderId> identities;
};

// Plans the deletion of `root`/`date` or `root`/`date`/`className`. Refused when a name is no
// plain folder name, when any level is a link or no folder, when the folder is not inside
// `root`, or when `root` itself is a link that another account made; always refused in the
// machine's shared records folder, whose accounts' folders only they or the administrator delete.
DeletionPlan PlanDeletion(const QString &root, const QString &date, const QString &className);

// Deletes the planned folder through files::RemoveTreeBelow: each level is reached from the one
// above without following a link and must be the folder the plan saw, else nothing is deleted
// and the folder is reported as left; links below are removed as links, never followed.
// Returns the entries that could not be deleted (empty when all went).
QStringList DeleteRecords(const QString &root, const DeletionPlan &plan);

// Where the figures of a record folder come from: `kept` answers at once (nothing when they
// must be computed), `compute` is slow; both are called on a worker thread. `compute` ends
// early, its figures not analysed, when `stop` (may be null) becomes true.
struct FiguresSource {
    std::function<std::optional<feedback::RecordFigures>(const QString &folder)> kept;
    std::function<feedback::RecordFigures(const QString &folder, const std::atomic<bool> *stop)> compute;
};

// The figures of the answer feedback: kept beside the answers, else analysed and kept.
FiguresSource FeedbackFiguresSource();

// The whole table of `root` as TableJson, every student's figures kept or computed (in turn).
QJsonArray ClassTable(const QString &root, const FiguresSource &source);

} // namespace teacher
