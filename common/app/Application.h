#pragma once
// The application object of both programs: no exception crosses the event loop.
#include <QApplication>

class OrvikApplication : public QApplication {
public:
    OrvikApplication(int &argc, char **argv);
    // Runs the handler; an exception that escapes it is shown in the standard error box
    // and ends only that handler.
    bool notify(QObject *receiver, QEvent *event) override;
};

// Ends the process with `code` after flushing the standard streams, without exit-time
// destructors of the libraries (used once the program's own objects are gone).
[[noreturn]] int EndProcess(int code);

// Asks the application to end once the current handler has returned.
void RequestApplicationTerminate();
// True once RequestApplicationTerminate was called or the application is quitting.
bool ApplicationTerminating();
// Clears the flag (tests that run several scenarios in one process).
void ResetApplicationTerminating();
