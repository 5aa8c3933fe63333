#pragma once
// The answer records tree: Records/<dd_mm_yyyy>/<class>/<surname first name>/Answer1..3.wav,
// and the text of an answer's length on the finish page. In the shared folder that the machine's
// settings name, each account has a level of its own above: Records/<login>/<dd_mm_yyyy>/...
#include <QDate>
#include <QString>

// The records root of this account in the data folder `dataDir`, ending with a separator: the
// data folder's "Records/"; in the machine's shared folder (DataFolder of the machine's
// settings) "Records/<login>/", the account's own folder, so that no account ever makes a folder
// in which another account's answers are then kept.
QString AccountRecordsRoot(const QString &dataDir);

// True when `recordsRoot` is the records folder of the machine's shared folder, which holds one
// folder per account (see AccountRecordsRoot).
bool RecordsHaveAccountLevel(const QString &recordsRoot);

// "dd_mm_yyyy", for example 05_09_2024.
QString RecordDateFolderName(const QDate &date);

// A typed text made fit to be one folder name on Linux and on Windows: the characters
// / \ : * ? " < > | and control characters, and a trailing blank or dot, become "_"; a name
// that is then empty, "." or ".." becomes "_"; a device name that Windows reserves ("CON",
// "NUL", "COM1", "LPT9", with any extension as in "nul.txt", in any case) gets a "_" after
// its name part ("CON_", "nul_.txt"). Everything else stays as typed.
QString SafeFolderName(const QString &typed);

// The student's record folder below `recordsRoot`, ending with a separator:
// root + date + "/" + class + "/" + surname + " " + first name + "/", each level made safe.
QString RecordFolderPath(const QString &recordsRoot, const QDate &date, const QString &className,
                         const QString &surname, const QString &firstName);

// True when `path` lies strictly below `recordsRoot`, both as cleaned text and as the places
// they resolve to (links followed), so a link below the root that leads elsewhere is outside.
bool IsInsideRecordsRoot(const QString &recordsRoot, const QString &path);

// Creates `folder` below `recordsRoot` (made when missing) level by level, never through a
// link: a link, or a file, at any level below the root refuses the folder. False, with a
// message for the user in `errorText`, when it cannot be made. Remembers for this program run
// whether the call made the folder itself (its last level).
bool CreateRecordFolder(const QString &recordsRoot, const QString &folder, QString *errorText = nullptr);

// Deletes `folder` with its content only when CreateRecordFolder made it during this program
// run and it is still reached from the root without a link. True when it was deleted.
bool RemoveCreatedRecordFolder(const QString &recordsRoot, const QString &folder);

// Length of an answer in milliseconds as "mm:ss" (whole seconds, the rest dropped).
// Lengths from 100 minutes on show the minutes with as many digits as they need.
QString FormatAnswerLength(qint64 milliseconds);
