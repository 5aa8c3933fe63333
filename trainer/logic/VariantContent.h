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

// Reads the line format of "VariantText.xml" (Windows-1251). Throws VariantTextError when the
// text ends before a marker line; nothing after "<EndQuestions" is looked at.
VariantContent ParseVariantText(const QByteArray &bytes);
// Reads the file; VariantTextError when it cannot be opened or is incomplete.
VariantContent ReadVariantTextFile(const QString &fileName);

// Unpacks every member of the archive into targetDir (a folder path, with or without its final
// separator) and reads its "VariantText.xml". Archive and text errors are raised as exceptions.
VariantContent LoadVariantContent(const QString &ArchivePath, const QString &TargetDir);
