#pragma once
// Writing a file so that nothing planted where it goes can redirect the write: the data goes
// into a fresh file of a random name in the same folder (created exclusively, never through a
// link) and is then renamed over the target. A link standing at the target is replaced as a
// link; the file it points to is never opened.
#include <QByteArray>
#include <QString>

enum class ReplaceMode {
    RenameOnly,
    // When no new file can be made in the folder (a writable file in a folder we may not
    // write), the existing regular file is rewritten in place. A link, a file with other hard
    // links, or anything but a regular file is never written in place.
    RenameOrInPlace,
};

// Replaces (or creates) `path` with `data`. An existing file keeps its permission bits; a new
// file in a folder that only its owner may enter is made 0600.
// False, with a short reason in `error`, when nothing could be written; the target is then
// unchanged (a partial temporary file is removed).
bool ReplaceFileContents(const QString &path, const QByteArray &data,
                         ReplaceMode mode = ReplaceMode::RenameOnly, QString *error = nullptr);
