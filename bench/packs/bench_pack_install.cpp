// Installing one downloaded variant archive (extract, re-pack at level 9) against `unzip` plus
// `zip -9 -j` of the same members, side by side, best of several rounds. Budget: at most 1.0
// times the tools' time. Prints the figures and fails when the budget is exceeded.
//   bench_pack_install ARCHIVE [rounds]
// ARCHIVE: a variant archive, e.g. one built by resources/variant/build-variant.sh.
#include "PackInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_pack_install ARCHIVE [rounds]\n");
        return 2;
    }
    const QString archive = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    qint64 ours = -1, tools = -1;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir dir;
        const QString pack = dir.filePath(QStringLiteral("Pack1"));
        QDir().mkpath(pack);
        QFile::copy(archive, pack + QStringLiteral("/1.ovf"));
        QElapsedTimer t;
        t.start();
        InstallVariantArchive(pack + QStringLiteral("/1.ovf"), pack + QStringLiteral("/1.ovfp"),
                              pack + QStringLiteral("/PackOGE"));
        const qint64 a = t.nsecsElapsed();
        ours = ours < 0 ? a : std::min(ours, a);

        const QString work = dir.filePath(QStringLiteral("tools"));
        QDir().mkpath(work);
        t.restart();
        QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive,
                                                    QStringLiteral("-d"), work});
        QStringList zipArgs{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-9"), QStringLiteral("-j"),
                            dir.filePath(QStringLiteral("tools.zip"))};
        for (const QString &m : StoredArchiveMembers())
            zipArgs << QDir(work).filePath(m);
        QProcess::execute(QStringLiteral("zip"), zipArgs);
        const qint64 b = t.nsecsElapsed();
        tools = tools < 0 ? b : std::min(tools, b);
    }
    const double ratio = double(ours) / double(tools);
    std::printf("install %.1f ms, unzip + zip -9 %.1f ms, ratio %.2f (budget 1.00)\n", ours / 1e6, tools / 1e6, ratio);
    return ratio <= 1.0 ? 0 : 1;
}
