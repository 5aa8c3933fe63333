// The user-interface thread while a 20 MB body downloads from the stand-in vendor server at
// about 2 MB/s: the longest gap between two of its timer events must stay under 100 ms.
//   bench_net_wait [megabytes]   (uses ORVIK_RIG_HTTPS_DIR when set, else starts its own server)
#include "Application.h"
#include "BenchFiles.h"
#include "HttpClient.h"
#include "RequestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvikApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi, which is raised to 1 MB, so the body is never
    // empty.
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    // Bytes per second: the default 20 MB takes about 10 s, long enough for roughly a thousand
    // ticks.
    const int rate = 2 * 1000 * 1000;
    const qint64 budgetMs = 100;

    QTemporaryDir scratch;
    QString rig = qEnvironmentVariable("ORVIK_RIG_HTTPS_DIR");
    const QString script = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/https-rig.sh");
    // Remembered so that only a server started here is stopped at the end; one supplied through
    // the environment keeps running.
    const bool ownRig = rig.isEmpty();
    if (ownRig) {
        rig = scratch.path() + QStringLiteral("/https");
        if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), rig}) != 0) {
            std::fprintf(stderr, "bench_net_wait: the stand-in server did not start\n");
            return 2;
        }
    }
    // Decimal megabytes, to agree with the division by 1e6 in the printed speed.
    const QByteArray body(qsizetype(megabytes) * 1000 * 1000, 'b');
    WriteAll(rig + QStringLiteral("/www/bench.bin"), body);
    WriteAll(rig + QStringLiteral("/mode"), QStringLiteral("slow %1").arg(rate).toUtf8());

    net::HttpClient client;
    client.extraCaFile = rig + QStringLiteral("/ca.crt");
    // The port is read from the rig's folder, and trimmed because a line end would spoil the
    // address.
    const QString url = QStringLiteral("https://localhost:%1/bench.bin")
                            .arg(QString::fromUtf8(ReadAll(rig + QStringLiteral("/port")).trimmed()));
    const QString target = scratch.path() + QStringLiteral("/bench.bin");

    // A 10 ms timer of the user-interface thread: the longest gap between its events.
    QElapsedTimer sinceTick, total;
    qint64 longestGap = 0;
    long ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart() returns the time since the previous event and begins the next gap in one step.
        // If the thread is held up for 130 ms, the next event records a gap of about that length.
        longestGap = std::max(longestGap, sinceTick.restart());
        ++ticks;
    });
    total.start();
    // Must run before the ticker, since the first event already calls restart() on it.
    sinceTick.start();
    ticker.start();
    int result = 0;
    try {
        // The download has to leave this thread's event loop turning, because the ticker's events
        // are delivered there.
        net::RunWhileWindowsWait([&] { client.GetToFile(url, target); });
    } catch (const std::exception &e) {
        // The error is only noted here, so that the clean-up below still runs before the program
        // returns 2.
        std::fprintf(stderr, "bench_net_wait: %s\n", e.what());
        result = 2;
    }
    ticker.stop();
    const qint64 elapsed = total.elapsed();
    // Undone after a failed download too, since a rig from the environment may serve other
    // programs afterwards.
    WriteAll(rig + QStringLiteral("/mode"), "normal");
    QFile::remove(rig + QStringLiteral("/www/bench.bin"));
    if (ownRig)
        QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), rig});
    if (result)
        return result;

    const qint64 size = QFileInfo(target).size();
    std::printf("downloaded %lld bytes in %.1f s (%.2f MB/s)\n", static_cast<long long>(size),
                elapsed / 1000.0, size / 1e6 / (elapsed / 1000.0));
    std::printf("user-interface thread: %ld timer events, longest gap %lld ms (budget %lld ms)\n", ticks,
                static_cast<long long>(longestGap), static_cast<long long>(budgetMs));
    // Checked before the gap, because a timing taken over a partial download says little about the
    // full one.
    if (size != body.size()) {
        std::printf("FAIL: the file is incomplete\n");
        return 1;
    }
    // A gap of exactly 100 ms already fails.
    if (longestGap >= budgetMs) {
        std::printf("FAIL: the user-interface thread was blocked\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
