#pragma once
// Starting a program while the windows stay responsive (the application layer).
#include <QString>
#include <QStringList>

// Starts `program` with the argument vector `arguments` (never through a shell), then keeps the
// event loop running until the program ends or the application is terminating. The program's
// standard input is the null device. A program that
// cannot be started shows "Ошибка запуска внешнего процесса". The exit code is not passed on.
void StartAndWaitProcess(const QString &program, const QStringList &arguments);
