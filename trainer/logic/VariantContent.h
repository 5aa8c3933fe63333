#pragma once
// One examination variant: the archive members and the texts of "VariantText.xml".
#include "Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct VariantContent {
    QString Task1Wording;
    QString ReadingText;
    QString Task2Wording;
    QString Task3Wording;
    QStringList Task3Questions;
};

// "VariantText.xml" is missing, cannot be read, or ends before one of its marker lines.
class VariantTextError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

// Names of the members of a variant archive.
inline const QString VariantTextName = QStringLiteral("VariantText.xml");
inline const QString TapescriptName = QStringLiteral("Taskscript.rtf");
// "1.mp3" .. "8.mp3".
QString VariantSoundName(int number);
// The ten members, in the order in which a stored archive holds them.
QStringList VariantMemberNames();

// Sane bounds of a variant's text (a real one is a few KB with a handful of plan points).
// Anything beyond is refused rather than shown, so a hostile file cannot freeze the window.
constexpr qsizetype kMaxVariantTextBytes = 1024 * 1024;
constexpr qsizetype kMaxTask3Questions = 1000;

// Reads the line format of "VariantText.xml" (Windows-1251). Throws VariantTextError when the
// text ends before a marker line or holds more than kMaxTask3Questions question lines; nothing
// after "<EndQuestions" is looked at.
VariantContent ParseVariantText(const QByteArray &bytes);
// Reads the file; VariantTextError when it cannot be opened, is incomplete or is larger than
// kMaxVariantTextBytes.
VariantContent ReadVariantTextFile(const QString &fileName);

// Unpacks every member of the archive into targetDir (a folder path, with or without its final
// separator) and reads its "VariantText.xml". Archive and text errors are raised as exceptions.
// The files an earlier load unpacked into the same folder are deleted first; the names this
// load unpacks are remembered (also when it fails) for DeleteUnpackedFiles.
VariantContent LoadVariantContent(const QString &ArchivePath, const QString &TargetDir);
// The names that loads into targetDir unpacked and that are not deleted yet.
QStringList UnpackedFiles(const QString &TargetDir);
// Deletes every file that loads unpacked into targetDir, whatever its name; the folder stays.
void DeleteUnpackedFiles(const QString &TargetDir);
