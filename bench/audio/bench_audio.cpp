// Costs of answer recording, with their budgets:
//   latency  from StartAnswerRecording to the first sample in the answer file: under 150 ms, for
//            the first trial (on a freshly started server when the benchmark starts its own) and
//            for the later ones
//   cpu      one core's CPU while an answer records, the melody plays and the level meter runs,
//            against parecord and paplay doing the same work in the same run: under 1.5 times
//   memory   resident memory during a long recording (default six minutes) stays flat:
//            less than 4 MB of growth after the first half minute
// bench_audio [latency|cpu|memory|all] [seconds]. Needs a sound server; starts the test rig's own
// when PULSE_SERVER is unset (then the latency's first trial runs on that freshly started server). Prints the figures; the exit code is 1 when a budget is exceeded.
#include "Application.h"
#include "LevelMeter.h"
#include "Main.h"
#include "MediaPlayer.h"
#include "Tolmira.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Runs the event loop for `ms` milliseconds (no polling of its own, so that it costs nothing).
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 FileSize(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_size : -1;
}

struct Fixture {
    QTemporaryDir dir;
    TForm1 *form = nullptr;
    Fixture()
    {
        qputenv("ALLUSERSPROFILE", QFile::encodeName(dir.path()));
        form = new TForm1();
        form->RootDir = QStringLiteral(ORVIK_SOURCE_DIR "/resources/");
        form->RecDir = dir.path() + QStringLiteral("/rec/");
        QDir().mkpath(form->RecDir);
        QDir().mkpath(form->DataDir());
        IniWriteString(form->SettingsFile(), QStringLiteral("options"), QStringLiteral("Music"), QStringLiteral("1"));
    }
    ~Fixture() { delete form; }
};

bool Latency(bool freshServer)
{
    Fixture f;
    std::vector<qint64> times;
    qint64 first = 0;
    for (int trial = 0; trial < 11; ++trial) {
        const QString answer = f.form->RecDir + QStringLiteral("Answer1.wav");
        QElapsedTimer t;
        t.start();
        f.form->Exam.StartAnswerRecording(answer);
        while (FileSize(answer) <= 44 && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (trial == 0)
            first = t.elapsed();
        else
            times.push_back(t.elapsed());
        f.form->Exam.FinishAnswerRecording();
        Pump(200);
    }
    std::sort(times.begin(), times.end());
    std::printf("latency to the first sample on disk, first trial %s: %lld ms (budget 150 ms)\n",
                freshServer ? "on a freshly started server" : "of this process", static_cast<long long>(first));
    std::printf("latency to the first sample on disk, trials 2 to 11: min %lld ms, median %lld ms, max %lld ms "
                "(budget 150 ms)\n",
                static_cast<long long>(times.front()), static_cast<long long>(times[times.size() / 2]),
                static_cast<long long>(times.back()));
    return first < 150 && times.back() < 150;
}

bool Cpu(int seconds)
{
    double ours = 0;
    {
        Fixture f;
        audio::LevelMeter meter([](const std::uint8_t *, std::size_t) {});
        // Warm up: the first stream of each kind loads the media back end's libraries, which
        // is start-up work, not the steady cost measured here.
        f.form->Exam.StartAnswerRecording(f.form->RecDir + QStringLiteral("Answer1.wav"));
        f.form->Playback.StartMelody();
        Pump(1000);
        f.form->Exam.FinishAnswerRecording();
        f.form->Playback.StopMelody();
        const double before = CpuSeconds(RUSAGE_SELF);
        const QByteArray parts = qgetenv("BENCH_PARTS"); // to look at one part alone
        if (parts.isEmpty() || parts.contains('m'))
            meter.Start();
        if (parts.isEmpty() || parts.contains('r'))
            f.form->Exam.StartAnswerRecording(f.form->RecDir + QStringLiteral("Answer1.wav"));
        if (parts.isEmpty() || parts.contains('p'))
            f.form->Playback.StartMelody();
        Pump(seconds * 1000);
        f.form->Exam.FinishAnswerRecording();
        f.form->Playback.StopMelody();
        meter.Stop();
        ours = CpuSeconds(RUSAGE_SELF) - before;
    }
    // The same work by the sound server's own tools: the answer, the meter's stream, the melody.
    QTemporaryDir dir;
    const double childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
    QProcess answer, meterStream, melody;
    answer.start(QStringLiteral("parecord"), {QStringLiteral("--rate=22050"), QStringLiteral("--channels=1"),
                                              QStringLiteral("--format=s16le"), QStringLiteral("--file-format=wav"),
                                              dir.filePath(QStringLiteral("answer.wav"))});
    meterStream.start(QStringLiteral("parecord"), {QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                                                   QStringLiteral("--format=u8"), QStringLiteral("--raw"),
                                                   QStringLiteral("/dev/null")});
    melody.start(QStringLiteral("paplay"), {QStringLiteral(ORVIK_SOURCE_DIR "/resources/Music/1.mp3")});
    QThread::sleep(seconds);
    for (QProcess *p : {&answer, &meterStream, &melody}) {
        p->terminate();
        p->waitForFinished(5000);
    }
    const double theirs = CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    const double ratio = theirs > 0 ? ours / theirs : 0;
    std::printf("cpu over %d s: ours %.3f s (%.1f%% of a core), parecord+paplay %.3f s (%.1f%%), ratio %.2f (budget 1.5)\n",
                seconds, ours, 100 * ours / seconds, theirs, 100 * theirs / seconds, ratio);
    return theirs > 0 && ratio < 1.5;
}

bool Memory(int seconds)
{
    Fixture f;
    const QString answer = f.form->RecDir + QStringLiteral("Answer1.wav");
    f.form->Exam.StartAnswerRecording(answer);
    long atHalfMinute = 0, peak = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000LL) {
        Pump(1000);
        const long rss = ResidentKb();
        peak = std::max(peak, rss);
        if (atHalfMinute == 0 && t.elapsed() >= std::min(30000, seconds * 500))
            atHalfMinute = rss;
        if (t.elapsed() / 1000 % 60 == 0)
            std::printf("  %3lld s: %ld kB resident, file %lld bytes\n", static_cast<long long>(t.elapsed() / 1000),
                        rss, static_cast<long long>(FileSize(answer)));
    }
    const long end = ResidentKb();
    f.form->Exam.FinishAnswerRecording();
    std::printf("memory over %d s of recording: %ld kB after the first half minute, %ld kB at the end, peak %ld kB, "
                "answer %lld bytes (budget: growth under 4096 kB)\n",
                seconds, atHalfMinute, end, peak, static_cast<long long>(FileSize(answer)));
    return peak - atHalfMinute < 4096;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QTemporaryDir rigDir;
    const bool ownRig = qEnvironmentVariableIsEmpty("PULSE_SERVER");
    const QString rigScript = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/pulse-rig.sh");
    if (ownRig) {
        QProcess::execute(QStringLiteral("bash"), {rigScript, QStringLiteral("start"), rigDir.path()});
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + rigDir.path() + QStringLiteral("/native")));
    }
    OrvikApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 0;
    bool ok = true;
    if (what == QLatin1String("latency") || what == QLatin1String("all"))
        ok = Latency(ownRig) && ok;
    if (what == QLatin1String("cpu") || what == QLatin1String("all"))
        ok = Cpu(seconds ? seconds : 20) && ok;
    if (what == QLatin1String("memory") || what == QLatin1String("all"))
        ok = Memory(seconds ? seconds : 360) && ok;
    if (ownRig)
        QProcess::execute(QStringLiteral("bash"), {rigScript, QStringLiteral("stop"), rigDir.path()});
    std::printf(ok ? "within budget\n" : "OVER BUDGET\n");
    return ok ? 0 : 1;
}
