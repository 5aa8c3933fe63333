#pragma once
// The answer records tree: Records/<dd_mm_yyyy>/<class>/<surname first name>/Answer1..3.wav,
// and the text of an answer's length on the finish page.
#include <QDate>
#include <QString>

// "dd_mm_yyyy", for example 05_09_2024.
QString RecordDateFolderName(const QDate &date);

// A typed text made fit to be one folder name on Linux and on Windows: the characters
// / \ : * ? " < > | and control characters, and a trailing blank or dot, become "_"; a name
// that is then empty, "." or ".." becomes "_". Everything else stays as typed.
QString SafeFolderName(const QString &typed);

// The student's record folder below `recordsRoot`, ending with a separator:
// root + date + "/" + class + "/" + surname + " " + first name + "/", each level made safe.
QString RecordFolderPath(const QString &recordsRoot, const QDate &date, const QString &className,
                         const QString &surname, const QString &firstName);

// True when `path` lies strictly below `recordsRoot` (compared after cleaning both).
bool IsInsideRecordsRoot(const QString &recordsRoot, const QString &path);

// Creates `folder` with all missing parents. False, with a message for the user in
// `errorText`, when it cannot be made or is not a folder afterwards.
bool CreateRecordFolder(const QString &folder, QString *errorText = nullptr);

// Length of an answer in milliseconds as "mm:ss" (whole seconds, the rest dropped).
// Lengths from 100 minutes on show the minutes with as many digits as they need.
QString FormatAnswerLength(qint64 milliseconds);
