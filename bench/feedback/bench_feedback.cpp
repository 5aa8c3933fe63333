// The reading check of a 2-minute answer (espeak-ng reads the built-in variant's text, twice
// over): CPU time of the analysing thread against the answer's length; then the finish page
// with that answer, its analysis on the worker, and the longest gap between 10 ms timer ticks
// on the UI thread meanwhile.
#include "AnswerFacts.h"
#include "AnswerFeedback.h"
#include "Application.h"
#include "Main.h"
#include "MessageBox.h"
#include "Reading.h"
#include "WavFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString ReadingText()
{
    QFile file(QStringLiteral(ORVIK_SOURCE_DIR "/resources/variant/VariantText.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString source = QString::fromUtf8(file.readAll());
    const qsizetype begin = source.indexOf(QStringLiteral("<Text>\n")) + 7;
    return source.mid(begin, source.indexOf(QStringLiteral("<EndText")) - begin).trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    OrvikApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("ALLUSERSPROFILE", dir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    const QString text = ReadingText();
    const QString records = dir.path() + QStringLiteral("/answers/");
    QDir().mkpath(records);
    const QString once = dir.path() + QStringLiteral("/once.wav");
    if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"),
                                                        QStringLiteral("-w"), once, text}) != 0) {
        std::printf("espeak-ng is needed\n");
        return 1;
    }
    audio::WavInfo info;
    QByteArray samples = audio::ReadWavSamples(once, &info);
    // About two minutes: the text read twice with a pause of a second between.
    samples = samples + QByteArray(info.format.sampleRate * 2, '\0') + samples;
    samples.truncate(std::min<qsizetype>(samples.size(), qsizetype(info.format.sampleRate) * 2 * 120));
    audio::WriteWavFile(records + QStringLiteral("Answer1.wav"), info.format, samples);
    const double answerS = double(samples.size()) / 2 / info.format.sampleRate;

    const std::vector<int16_t> mono = feedback::ToMono16(samples, 1, 16);
    const double cpuStart = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const feedback::ReadingFigures reading = feedback::AnalyseReading(mono, info.format.sampleRate, text);
    const double cpu = ThreadCpuSeconds() - cpuStart;
    std::printf("reading check of %.0f s: share %.2f, %.1f s CPU (%.1f s wall): %.3f times real time (budget 0.25)%s\n",
                answerS, reading.share, cpu, double(wall.elapsed()) / 1000, cpu / answerS,
                reading.analysed ? "" : qPrintable(QStringLiteral(" — not analysed: ") + reading.note));

    // The finish page: the UI thread while the worker analyses.
    feedback::WriteAnswerFacts(records, {QStringLiteral("Вариант 0"), text, {}});
    SetMessageBoxHandler([](const MessageBoxRequest &box) {
        std::printf("message box: %s\n", box.text.toUtf8().constData());
        return MsgResult::Ok;
    });
    TForm1 form;
    form.RecDir = records;
    qint64 longest = 0, longestAt = 0;
    std::vector<qint64> gaps;
    QElapsedTimer gap, since;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 g = gap.restart();
        gaps.push_back(g);
        if (g > longest) {
            longest = g;
            longestAt = since.elapsed();
        }
    });
    QElapsedTimer shown;
    shown.start();
    form.ShowFinishPage();
    const qint64 showMs = shown.elapsed();
    gap.start();
    since.start();
    ticker.start();
    while (form.Feedback->Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    std::sort(gaps.begin(), gaps.end());
    const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    std::printf("finish page shown in %lld ms; analysis on the worker %.1f s; longest UI thread gap %lld ms "
                "at %lld ms, 99th percentile %lld ms (budget 100 ms, ticks every 10 ms)\n",
                static_cast<long long>(showMs), double(shown.elapsed()) / 1000, static_cast<long long>(longest),
                static_cast<long long>(longestAt), static_cast<long long>(p99));
    return 0;
}
