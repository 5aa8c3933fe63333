// Downloading five 3 MB variant archives from the stand-in vendor server on loopback, the way
// the download step fetches them (one request per archive into a file, on a worker while the UI
// thread waits), against curl fetching the same five files one request each with the same trust
// store (the system's roots and the test CA). Budget: at most 1.2 times curl's time. Also shown:
// curl fetching all five over one reused connection.
//   bench_pack_download [rounds]
#include "Application.h"
#include "BenchFiles.h"
#include "HttpClient.h"
#include "RequestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kFiles = 5;
constexpr qsizetype kSize = 3 * 1000 * 1000;

qint64 Median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvikApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir scratch;
    const QString rig = scratch.path() + QStringLiteral("/https");
    const QString script = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/https-rig.sh");
    if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), rig}) != 0) {
        std::fprintf(stderr, "bench_pack_download: the stand-in server did not start\n");
        return 2;
    }
    const QString base = QStringLiteral("https://localhost:%1/OrvikEGEOGE/OGE/Pack12/")
                             .arg(QString::fromUtf8(ReadAll(rig + QStringLiteral("/port")).trimmed()));
    QStringList urls;
    for (int k = 1; k <= kFiles; ++k) {
        QByteArray body(kSize, Qt::Uninitialized);
        QRandomGenerator gen(k);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(gen.generate() & 0xff); // archives do not compress further
        QDir().mkpath(rig + QStringLiteral("/www/OrvikEGEOGE/OGE/Pack12"));
        WriteAll(rig + QStringLiteral("/www/OrvikEGEOGE/OGE/Pack12/%1.ovf").arg(k), body);
        urls << base + QStringLiteral("%1.ovf").arg(k);
    }
    WriteAll(rig + QStringLiteral("/mode"), "normal");
    const QString caFile = rig + QStringLiteral("/ca.crt");
    const QString out = scratch.path() + QStringLiteral("/out");
    QDir().mkpath(out);

    net::HttpClient client;
    client.extraCaFile = caFile;
    // The trust store our client builds: the system's roots followed by the extra certificates.
    const QString bundle = scratch.path() + QStringLiteral("/roots.pem");
    WriteAll(bundle, ReadAll(QStringLiteral("/etc/ssl/certs/ca-certificates.crt")) + ReadAll(caFile));
    std::vector<qint64> ours, curls, reused;
    int result = 0;
    for (int r = 0; r < rounds && result == 0; ++r) {
        QElapsedTimer t;
        t.start();
        try {
            for (int k = 0; k < kFiles; ++k) {
                const QString target = out + QStringLiteral("/%1.ovf").arg(k + 1);
                net::RunWhileWindowsWait([&] { client.GetToFile(urls[k], target, [](qint64, qint64) { return true; }); });
                if (QFileInfo(target).size() != kSize)
                    throw std::runtime_error("incomplete file");
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "bench_pack_download: %s\n", e.what());
            result = 2;
            break;
        }
        ours.push_back(t.nsecsElapsed() / 1000);

        const QStringList common{QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("--cacert"), bundle};
        t.restart();
        for (int k = 0; k < kFiles && result == 0; ++k) {
            if (QProcess::execute(QStringLiteral("curl"), common + QStringList{QStringLiteral("-o"),
                                  out + QStringLiteral("/curl%1.ovf").arg(k + 1), urls[k]}) != 0)
                result = 2;
        }
        curls.push_back(t.nsecsElapsed() / 1000);
        QStringList all = common;
        for (int k = 0; k < kFiles; ++k)
            all << QStringLiteral("-o") << out + QStringLiteral("/curl%1.ovf").arg(k + 1) << urls[k];
        t.restart();
        if (QProcess::execute(QStringLiteral("curl"), all) != 0)
            result = 2;
        reused.push_back(t.nsecsElapsed() / 1000);
        if (result)
            std::fprintf(stderr, "bench_pack_download: curl failed\n");
    }
    QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), rig});
    if (result)
        return result;

    const double o = Median(ours) / 1000.0, c = Median(curls) / 1000.0, r = Median(reused) / 1000.0;
    std::printf("five 3 MB archives, median of %d rounds: ours %.1f ms, curl one request each %.1f ms, "
                "ratio %.2f (budget 1.20)\n", rounds, o, c, o / c);
    std::printf("curl over one reused connection: %.1f ms (ours %.2f times that)\n", r, o / r);
    std::printf("(the download step adds only its random 0-499 ms wait before each archive)\n");
    if (o > 1.2 * c) {
        std::printf("FAIL\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
