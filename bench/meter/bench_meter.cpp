// The microphone level meter's cost: the work per 1024-byte block (the real handler of the
// main window, gauge included) with no allocation per block, and the share of one core that a
// running meter takes. Prints the figures and fails when a budget is exceeded.
//   bench_meter [seconds]   (needs a sound server; starts the rig's own when PULSE_SERVER is unset)
#include "Application.h"
#include "LevelMeter.h"
#include "Main.h"
#include "SoundLevels.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Speech-like blocks: a varying waveform, so the peak search cannot stop early.
std::vector<char> TestStream(std::size_t blocks)
{
    std::vector<char> stream(blocks * audio::LevelMeter::kBlockBytes);
    unsigned seed = 12345;
    for (char &c : stream) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(96 + (seed >> 16) % 64);
    }
    return stream;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

    QTemporaryDir rigDir;
    bool ownRig = false;
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        const QString script = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/pulse-rig.sh");
        if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), rigDir.path()}) != 0) {
            std::fprintf(stderr, "bench_meter: the sound rig did not start\n");
            return 2;
        }
        qputenv("PULSE_SERVER", ("unix:" + rigDir.path() + "/native").toUtf8());
        ownRig = true;
    }
    int failures = 0;
    {
        OrvikApplication app(argc, argv);
        TForm1 form;

        // 1. Work per block: the meter's block assembly and the window's handler (level rule
        //    and gauge), fed from memory.
        audio::LevelMeter meter(
            [&form](const std::uint8_t *data, std::size_t size) { form.Sound.OnWaveIn(data, size); });
        const std::size_t blocks = 2000;
        const std::vector<char> stream = TestStream(blocks);
        for (std::size_t i = 0; i < 100; ++i) // warm-up
            meter.Feed(stream.data() + i * 1024, 1024);
        app.processEvents();
        const int rounds = 50;
        // On the sound page (Gauge1) and on the task-2 answer page (Gauge15).
        for (int page : {1, 13}) {
            form.ui.PageControl1->setCurrentIndex(page);
            meter.Feed(stream.data(), 1024); // the page's gauge is looked up once, here
            const long allocationsBefore = g_allocations.load();
            const auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < rounds; ++r) {
                // Pieces as the device hands them over: the blocks arrive in 512-byte halves.
                for (std::size_t at = 0; at < stream.size(); at += 512)
                    meter.Feed(stream.data() + at, 512);
            }
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const long allocations = g_allocations.load() - allocationsBefore;
            const double perBlockUs =
                std::chrono::duration<double, std::micro>(elapsed).count() / double(blocks * rounds);
            std::printf("page %d: work per 1024-byte block: %.3f us (budget 5 us), allocations per block: %.4f (budget 0)\n",
                        page, perBlockUs, double(allocations) / double(blocks * rounds));
            if (perBlockUs >= 5.0 || allocations != 0)
                ++failures;
        }
        std::printf("gauge shows %d\n", form.Sound.form.Gauge1->value());
        form.ui.PageControl1->setCurrentIndex(1);

        // 2. Share of one core while the meter runs on the default microphone.
        long delivered = 0;
        audio::LevelMeter live([&](const std::uint8_t *data, std::size_t size) {
            ++delivered;
            form.Sound.OnWaveIn(data, size);
        });
        if (!live.Start()) {
            std::fprintf(stderr, "bench_meter: the meter did not start on the default microphone\n");
            ++failures;
        } else {
            // Let the stream settle, then measure.
            QTimer::singleShot(1000, &app, &QCoreApplication::quit);
            app.exec();
            const long deliveredBefore = delivered;
            const double cpuBefore = CpuSeconds();
            QElapsedTimer wall;
            wall.start();
            QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
            app.exec();
            const double wallSeconds = wall.elapsed() / 1000.0;
            const double share = (CpuSeconds() - cpuBefore) / wallSeconds * 100.0;
            const long got = delivered - deliveredBefore;
            live.Stop();
            if (qEnvironmentVariableIsSet("BENCH_THREADS")) {
                QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                    QStringLiteral("for t in /proc/%1/task/*; do echo \"$(cat $t/comm) $(cut -d' ' -f14,15 $t/stat)\"; done").arg(QCoreApplication::applicationPid())});
            }
            std::printf("running meter: %.3f %% of one core over %.1f s (budget 1 %%), %ld blocks (%.1f per second)\n",
                        share, wallSeconds, got, got / wallSeconds);
            if (share >= 1.0 || got < long(wallSeconds * 6))
                ++failures;
        }
    }
    if (ownRig)
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/pulse-rig.sh"), QStringLiteral("stop"), rigDir.path()});
    std::printf("%s\n", failures == 0 ? "bench_meter: within budget" : "bench_meter: OVER BUDGET");
    return failures == 0 ? 0 : 1;
}
