#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

QString FreshFolder()
{
    static std::unique_ptr<QTemporaryDir> root;
    static int serial = 0;
    if (!root) {
        // TMPDIR when set (scripts/fuzz.sh sets one it removes afterwards, also after a crash),
        // else a memory file system where there is one: the parsers' writers sync their files,
        // which on a disk would slow a run down to a few inputs a second.
        QString base = QDir::tempPath();
        if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            base = QStringLiteral("/dev/shm");
        root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/orvik-fuzz-XXXXXX"));
        if (!root->isValid())
            Fail("scratch folder", root->errorString());
    }
    const QString previous = root->filePath(QString::number(serial));
    QDir(previous).removeRecursively();
    const QString next = root->filePath(QString::number(++serial));
    if (!QDir().mkpath(next))
        Fail("scratch folder", next);
    return next;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("input file written", path);
}

void Fail(const char *property, const QString &detail)
{
    std::fprintf(stderr, "fuzz property broken: %s\n%s\n", property, detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
