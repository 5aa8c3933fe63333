// First the reading check's cost when a variant's text is far longer than a task holds: a 1 MB
// text against the words of a 4.3-minute answer, through the text's preparation (split and cut,
// the dictionary, the language model) and the alignment, in time and peak memory (budgets 2 s
// and 100 MB); the alignment also over the whole text, as if it were not cut.
// Then the reading check of a 2-minute answer (espeak-ng reads the built-in variant's text, twice
// over): CPU time of the analysing thread against the answer's length; then the finish page
// with that answer, its analysis on the worker, and the longest gap between 10 ms timer ticks
// on the UI thread meanwhile.
#include "AnswerFacts.h"
#include "AnswerFeedback.h"
#include "Application.h"
#include "Main.h"
#include "MessageBox.h"
#include "Reading.h"
#include "SpeechRecogniser.h"
#include "WavFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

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

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A text of about `bytes` made of the reading text over and over, and the words a reader of its
// start would be heard saying in 4.3 minutes (600 words, with a slip every 25th).
void LongTextAgainstALongAnswer(const QString &readingText, qsizetype bytes)
{
    const double startMb = PeakMegabytes(); // the text itself counts
    const QString piece = readingText + u' ';
    const qsizetype pieceBytes = std::max<qsizetype>(1, piece.toUtf8().size());
    const QString text = piece.repeated((bytes + pieceBytes - 1) / pieceBytes);
    QElapsedTimer timer;
    timer.start();
    feedback::TextToRead words = feedback::SplitText(text);
    const double splitS = double(timer.nsecsElapsed()) / 1e9;
    const QString dictionaryPath = feedback::GeneralDictionary();
    const bool haveDictionary = QFile::exists(dictionaryPath);
    QByteArray dictionary;
    if (haveDictionary)
        dictionary = feedback::LookUpWords(words, dictionaryPath);
    const double lookUpS = double(timer.nsecsElapsed()) / 1e9 - splitS;
    std::vector<std::vector<QString>> sentences;
    for (std::size_t i = 0; i < words.keys.size(); ++i) {
        if (words.keys[i].isEmpty())
            continue;
        sentences.resize(std::max(sentences.size(), std::size_t(words.sentence[i]) + 1));
        sentences[std::size_t(words.sentence[i])].push_back(words.keys[i]);
    }
    const QByteArray arpa = feedback::BigramArpa(sentences, feedback::PhoneWords(), 0.3);
    const double modelS = double(timer.nsecsElapsed()) / 1e9 - splitS - lookUpS;

    std::vector<QString> heard;
    for (std::size_t i = 0; heard.size() < 600 && i < words.keys.size(); ++i)
        heard.push_back(i % 25 == 24 ? QStringLiteral("ph_ah") : words.keys[i]);
    timer.restart();
    const std::vector<bool> read = feedback::AlignWithText(words.keys, heard, feedback::kReadingMinRun);
    const double alignS = double(timer.nsecsElapsed()) / 1e9;
    const double peakMb = PeakMegabytes() - startMb;
    const auto readCount = std::count(read.begin(), read.end(), true);
    std::printf("a %.1f MB text: %zu words kept (cut: %s) in %.3f s, dictionary %s %.3f s, model of %.0f KB %.3f s; "
                "aligned with %zu heard words in %.3f s (%lld read); total %.3f s (budget 2 s), peak memory "
                "+%.1f MB (budget 100 MB)\n",
                double(text.toUtf8().size()) / 1e6, words.words.size(), words.cut ? "yes" : "no", splitS,
                haveDictionary ? "looked up in" : "absent, skipped:", lookUpS, double(arpa.size()) / 1024, modelS,
                heard.size(), alignS, static_cast<long long>(readCount), splitS + lookUpS + modelS + alignS, peakMb);

    // The alignment alone over every word of the text: memory that grows with the words only.
    const feedback::TextToRead whole = feedback::SplitText(text, std::size_t(-1));
    const double beforeMb = PeakMegabytes();
    timer.restart();
    const std::vector<bool> wholeRead = feedback::AlignWithText(whole.keys, heard, feedback::kReadingMinRun);
    std::printf("the whole text of %zu words aligned with %zu heard words in %.3f s, peak memory +%.1f MB "
                "(a table of every pair would take %.0f MB)\n",
                whole.keys.size(), heard.size(), double(timer.nsecsElapsed()) / 1e9, PeakMegabytes() - beforeMb,
                double(whole.keys.size() + 1) * double(heard.size() + 1) * sizeof(int) / 1e6);
    (void)wholeRead;
}

} // namespace

int main(int argc, char *argv[])
{
    OrvikApplication app(argc, argv);
    LongTextAgainstALongAnswer(ReadingText(), 1024 * 1024);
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
