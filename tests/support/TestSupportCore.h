#pragma once
// Helpers shared by every test, windows or not (Qt Core only).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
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

// Per-account mode while the object lives: no shared folder (ALLUSERSPROFILE unset), the data
// folder under XDG_DATA_HOME = `dataHome`.
class PerAccountMode {
public:
    explicit PerAccountMode(const QString &dataHome)
        : m_profile("ALLUSERSPROFILE", QByteArray()), m_data("XDG_DATA_HOME", dataHome)
    {
    }

private:
    EnvOverride m_profile, m_data;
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
