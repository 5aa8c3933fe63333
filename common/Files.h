#pragma once
// Deleting a folder tree, and starting a program while the window stays responsive.
#include <QString>
#include <QStringList>
#include <functional>

// Deletes sDir (given without a trailing separator) with everything below it. Read-only files
// are made writable first; a symbolic link is removed as a link, so nothing outside the tree
// is changed. Entries that cannot be deleted stay, and so do the folders above them.
// `onFile` is called with the file's name (without its folder) after every attempt to delete
// a file (the uninstaller's progress list). Always returns true.
bool MyRemoveDir(const QString &sDir, const std::function<void(const QString &)> &onFile = {});

// Starts `program` with the argument vector `arguments` (never through a shell), then keeps the
// event loop running until the program ends or the application is terminating. A program that
// cannot be started shows "Ошибка запуска внешнего процесса". The exit code is not passed on.
void StartAndWaitProcess(const QString &program, const QStringList &arguments);
