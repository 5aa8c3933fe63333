#pragma once
// Opening a web address, a folder or a document with the desktop's default handler
// (browser, file browser, help viewer).
#include "Errors.h"

#include <QString>
#include <QUrl>

namespace shell {

// Raised when the desktop's handler cannot be started at all. What the handler reports
// itself (a missing file, a page that does not load) is its own business.
class ShellError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

// Opens `url` (http, https, file) with the desktop's default handler; does not wait.
void OpenUrl(const QUrl &url);
// Opens a local file or folder; the path need not exist (the handler reports that).
void OpenPath(const QString &path);
// Starts a program the user has downloaded (the shell's "open" of an executable file), without
// arguments and without waiting. On Linux the file (a regular file of this user, reached
// without following a link) is made executable for its owner alone and started directly, never
// through a shell, detached from this process.
void OpenProgram(const QString &path);

} // namespace shell
