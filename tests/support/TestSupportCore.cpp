/*
 * Gives tests a private environment and small file and sample helpers. EnvOverride is the base of
 * it: it saves a variable, changes it and restores it on destruction. ScratchEnvironment and
 * LoggingOpener hold such overrides as members, so the order of their members decides when
 * variables change and change back.
 */
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

EnvOverride::EnvOverride(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
{
    // Null and empty differ here: a null array removes the variable, an empty one leaves it set to
    // nothing.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvOverride::EnvOverride(const char *name, const QString &value)
    : EnvOverride(name, value.isNull() ? QByteArray() : value.toUtf8())
{
}

EnvOverride::~EnvOverride()
{
    // qgetenv() gives a null array for an unset variable, so that state comes back too, not an
    // empty value.
    if (m_old.isNull())
        qunsetenv(m_name.constData());
    else
        qputenv(m_name.constData(), m_old);
}

namespace {

// A folder made below `root`, with owner rights only when `privateFolder`.
QString MadeFolder(const QTemporaryDir &root, const char *name, bool privateFolder)
{
    const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(folder);
    if (privateFolder)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

// m_dir is declared first, so the folder exists before the variables point into it, and they are
// restored before it is deleted.
ScratchEnvironment::ScratchEnvironment()
    : m_profile("ALLUSERSPROFILE", m_dir.path()),
      m_registry("ORVIK_REGISTRY_DIR", m_dir.path() + QStringLiteral("/registry")),
      m_tmp("TMPDIR", MadeFolder(m_dir, "tmp", false)),
      m_runtime("XDG_RUNTIME_DIR", MadeFolder(m_dir, "runtime", true))
{
}

ScratchEnvironment::~ScratchEnvironment() = default;

QString ScratchEnvironment::dataFolder() const { return root() + QStringLiteral("/OrvikOGEPersonal/"); }

QString SourceDir() { return QStringLiteral(ORVIK_SOURCE_DIR); }

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double Rms(const QByteArray &samples)
{
    const auto *s = reinterpret_cast<const qint16 *>(samples.constData());
    // An odd last byte is dropped. A run of -32768 gives exactly 1.0.
    const qsizetype n = samples.size() / 2;
    if (n == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(n)) / 32768.0;
}

namespace {
QString OpenerBin(const QString &folder)
{
    const QString bin = folder + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString opener = bin + QStringLiteral("/xdg-open");
    // $0 is the script's own path, so the log lands beside it as xdg-open.log, the path kept in
    // m_log.
    WriteFileBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.log\"\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return bin;
}
} // namespace

LoggingOpener::LoggingOpener(const QString &folder)
    : m_log(OpenerBin(folder) + QStringLiteral("/xdg-open.log")),
      m_path("PATH", QFile::encodeName(folder + QStringLiteral("/bin")) + ':' + qgetenv("PATH"))
{
}

QStringList LoggingOpener::Lines(int expected) const
{
    QStringList lines;
    (void)QTest::qWaitFor([&] {
        // The whole log is read again on each poll; after a timeout the caller gets the lines that
        // did arrive.
        lines = QString::fromUtf8(ReadFileBytes(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.size() >= expected;
    }, 5000);
    return lines;
}
