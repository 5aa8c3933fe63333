/*
 * Writes a copy of the chosen students' answers as Ogg Opus files, one folder per student, with an
 * HTML page that lists them. ExportClass first makes a new folder under a free name, then encodes
 * the answers student by student while noting their relative paths, and writes the page last from
 * those paths. Lower-level file errors are turned into OrvikError with a message for the teacher,
 * and a failure after the folder is made removes that folder.
 */
#include "ClassExport.h"

#include "DurableFile.h"
#include "Errors.h"
#include "OggOpus.h"
#include "Paths.h"
#include "Records.h"
#include "RemoveTree.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace teacher {

namespace {

// A name that no entry of `dir` (file, folder or link) carries yet: `name`, "name (2)", ...
QString FreeName(const QDir &dir, const QString &name, const QSet<QString> &taken = {})
{
    // If "X" and "X (2)" exist, the result is "X (3)".
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n);
        const QFileInfo info(dir.filePath(candidate));
        // exists() follows links and is false for a broken one, so links are tested separately.
        // Names in `taken` must be in lower case already.
        if (!info.exists() && !info.isSymLink() && !taken.contains(candidate.toLower()))
            return candidate;
    }
    throw OrvikError(QStringLiteral("Не удалось подобрать имя в папке \"%1\".").arg(dir.path()));
}

} // namespace

QString IndexPageName()
{
    return QStringLiteral("index.html");
}

QString ExportClass(const std::vector<StudentRow> &rows, const QString &parentFolder, const QString &name,
                    const std::function<void(int, int)> &progress)
{
    const QDir parent(parentFolder);
    if (!QFileInfo(parentFolder).isDir())
        throw OrvikError(QStringLiteral("Папка \"%1\" не найдена.").arg(parentFolder));
    const QString folderName = FreeName(parent, SafeFolderName(name));
    // mkdir fails if the name has been taken since FreeName looked, so past this point the folder
    // is known to be new. That is what allows the handler below to remove it whole.
    if (!parent.mkdir(folderName))
        throw OrvikError(QStringLiteral("Не удалось создать папку \"%1\".").arg(parent.filePath(folderName)));
    const QString folder = parent.filePath(folderName);
    // The folder handles are locals of this block, so they are closed before the handler removes
    // the tree.
    try {
        // Everything is written through the new folder held open (never a link): a folder
        // swapped for a link meanwhile takes no file elsewhere.
        std::optional<files::FolderHandle> exportFolder;
        try {
            exportFolder.emplace(folder);
        } catch (const files::DurableFileError &error) {
            throw OrvikError(QStringLiteral("Не удалось открыть папку \"%1\": %2").arg(folder, error.message()));
        }
        // Counted beforehand so that the total stays fixed: students with 3 and 2 answers give
        // steps 1 of 5 to 5 of 5.
        int total = 0;
        for (const StudentRow &row : rows)
            total += int(row.record.answers.size());
        int done = 0;
        // Runs parallel to `rows`: files[i][k - 1] is answer k of student i, and an empty string
        // means there is none.
        std::vector<std::array<QString, 3>> files(rows.size());
        QSet<QString> taken;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const StudentRecord &record = rows[i].record;
            // Two students with the same date, class and name get separate folders, the second
            // with " (2)".
            const QString studentFolder =
                FreeName(QDir(folder), SafeFolderName(record.date + QLatin1Char(' ') + record.className
                                                      + QLatin1Char(' ') + record.student), taken);
            // Names differing only in case are one folder on Windows.
            taken.insert(studentFolder.toLower());
            std::optional<files::FolderHandle> student;
            try {
                student.emplace(exportFolder->CreateFolder(studentFolder));
            } catch (const files::DurableFileError &error) {
                throw OrvikError(QStringLiteral("Не удалось создать папку \"%1\": %2")
                                     .arg(QDir(folder).filePath(studentFolder), error.message()));
            }
            // The answers are read through the student's record folder itself (never a link).
            std::optional<files::FolderHandle> source;
            try {
                source.emplace(record.folder);
            } catch (const files::DurableFileError &error) {
                throw OrvikError(QStringLiteral("Не удалось открыть папку \"%1\": %2").arg(record.folder, error.message()));
            }
            for (int k = 1; k <= 3; ++k) {
                const QString wavName = QStringLiteral("Answer%1.wav").arg(k);
                if (!record.answers.contains(wavName))
                    continue;
                const QString opusName = QStringLiteral("Answer%1.opus").arg(k);
                EncodeOggOpus(source->PathOf(wavName), student->PathOf(opusName),
                              QStringLiteral("%1, %2, ответ %3").arg(record.student, record.className).arg(k));
                // Relative to the export folder, where the page lies too, and with "/" as a link
                // needs.
                files[i][std::size_t(k - 1)] = studentFolder + QLatin1Char('/') + opusName;
                if (progress)
                    progress(++done, total);
            }
        }
        const QString page = QDir(folder).filePath(IndexPageName());
        try {
            exportFolder->ReplaceFile(IndexPageName(), IndexHtml(rows, files, name).toUtf8());
        } catch (const files::DurableFileError &error) {
            throw OrvikError(QStringLiteral("Не удалось записать страницу \"%1\": %2").arg(page, error.message()));
        }
        return page;
    } catch (...) {
        // Only what this export made: the folder was new.
        files::RemoveTree(ToPath(folder));
        // The original error goes on to the caller after the cleanup.
        throw;
    }
}

} // namespace teacher
