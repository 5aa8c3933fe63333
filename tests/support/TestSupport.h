#pragma once
// Helpers shared by the tests.
#include "MessageBox.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <iosfwd>
#include <vector>

// Shows a QString in GoogleTest's messages as quoted UTF-8.
QT_BEGIN_NAMESPACE
void PrintTo(const QString &text, std::ostream *out);
QT_END_NAMESPACE

// Sets an environment variable while the object lives (a null value removes it), then puts
// back what was there before, or removes it when it was not set.
class EnvOverride {
public:
    EnvOverride(const char *name, const QByteArray &value);
    EnvOverride(const char *name, const QString &value);
    ~EnvOverride();
    EnvOverride(const EnvOverride &) = delete;
    EnvOverride &operator=(const EnvOverride &) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
};

// Answers message boxes without a user and remembers them. Installed for the object's lifetime.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    std::vector<MessageBoxRequest> boxes;
    // Answers for Yes/No boxes, taken in order; Yes when the list runs out.
    std::vector<MsgResult> answers;
    // Called with each box as it shows, before it is answered (what a user might do meanwhile).
    std::function<void(const MessageBoxRequest &)> onShow;
    QString texts() const; // all texts, one per line
    // Installs the recorder again (after a test let real boxes show with SetMessageBoxHandler({})).
    void install();
};

// A window manager (openbox) on the test's display for the object's lifetime; it keeps
// _NET_CLIENT_LIST_STACKING and gives the focus back to a window when a box over it closes.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    bool started = false;

private:
    std::unique_ptr<QProcess> m_process;
};

// A temporary folder that stands in for ALLUSERSPROFILE, the registry, the system's temporary
// folder (TMPDIR) and the user's runtime folder (XDG_RUNTIME_DIR, under which the user's own
// temporary folder goes) while the object lives.
class ScratchEnvironment {
public:
    ScratchEnvironment();
    ~ScratchEnvironment();
    QString root() const { return m_dir.path(); }
    QString dataFolder() const; // root + "/OrvikOGEPersonal/"
private:
    QTemporaryDir m_dir;
    EnvOverride m_profile, m_registry, m_tmp, m_runtime;
};

// The desktop opener for a test: a script named xdg-open in `folder`/bin, found first on PATH
// while the object lives, that appends each argument it gets as a line to log().
class LoggingOpener {
public:
    explicit LoggingOpener(const QString &folder);
    // Waits up to 5 s for `expected` lines and returns the lines logged so far.
    QStringList Lines(int expected) const;

private:
    QString m_log;
    EnvOverride m_path;
};

QString SourceDir();
// Writes bytes to a file, creating its folder.
void WriteFileBytes(const QString &path, const QByteArray &bytes);
QByteArray ReadFileBytes(const QString &path);
// Root mean square of 16-bit signed samples, 0..1 (0 for no samples).
double Rms(const QByteArray &samples);
