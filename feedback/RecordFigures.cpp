/*
 * Turns the three recorded answers of a record folder into figures and keeps them there as JSON,
 * so that a later call can skip the analysis. KeptOrAnalysedFigures first tries the kept file, and
 * otherwise runs AnalyseRecord and stores its result. AnalyseRecord decodes each answer to mono
 * samples with their speech spans, then hands the first to the reading check, the second to the
 * per-window count and the third to the pause and word count. A part that cannot be worked out
 * gets a note and does not hold up the others. ToJson and FromJson are the two halves of the kept
 * format and have to change together.
 */
#include "RecordFigures.h"

#include "AnswerFacts.h"
#include "DurableFile.h"
#include "Reading.h"
#include "SpeechActivity.h"
#include "SpeechRecogniser.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace feedback {
namespace {

// At normal time. AnalyseRecord multiplies it by the time percentage, so 150 percent gives 180
// seconds.
constexpr double kMonologueLimitS = 120.0;
// A task 2 answer window with less speech than this stands out as empty.
constexpr double kEmptyAnswerS = 1.0;
// KeepFigures writes this number and ReadKeptFigures accepts no other, so raising it makes kept
// files of the earlier layout be analysed afresh.
constexpr int kFiguresFormat = 1;
// Checked against the file's size before reading and given again as the limit of the read itself.
constexpr qint64 kMaxFiguresBytes = 4 * 1024 * 1024;
// Also the value stored under "problem" in the kept file. FromJson compares with this exact text,
// so after a change of wording a problem kept earlier is dropped on reading.
const QString kTooLargeProblem = QStringLiteral("слишком большой файл");

// One decoded answer together with where speech was found in it. The samples stay at the file's
// own rate, so the rate has to travel with them.
struct LoadedAnswer {
    std::vector<int16_t> samples; // mono 16-bit at the file's rate
    int sampleRate = 0;
    // Spans in milliseconds from the start of the answer, and their total; being times and not
    // sample indexes, they stay valid after resampling.
    SpeechAnalysis speech;
};

// Decodes one answer and finds its speech. A missing file and an unreadable one both give nullopt;
// `problem` is set only when the file was refused for its size.
std::optional<LoadedAnswer> LoadAnswer(const QString &path, AnswerFigures &figures, QString &problem)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        // Only a regular file of the folder itself, never through a link, and no larger than an
        // answer can be (a folder may come from another account or computer).
        audio::WavInfo info;
        const QByteArray pcm = audio::ReadWavSamples(path, &info, false);
        LoadedAnswer answer;
        answer.samples = ToMono16(pcm, info.format.channels, info.format.bitsPerSample);
        answer.sampleRate = info.format.sampleRate;
        answer.speech = AnalyseSpeech(answer.samples.data(), answer.samples.size(), answer.sampleRate);
        // Filled in only after decoding and speech analysis have succeeded, so an exception from
        // either leaves the answer's figures at their defaults.
        figures.present = true;
        figures.lengthS = double(info.durationMs()) / 1000.0;
        figures.talkS = double(answer.speech.speechMs) / 1000.0;
        return answer;
    } catch (const audio::WavFileError &error) {
        if (error.tooLarge())
            problem = kTooLargeProblem;
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}


// Measures how much speech falls into each of the six answer windows stored with the record.
// Without exactly six windows there is nothing to divide the recording by, and only a note is
// returned.
DialogueFigures AnalyseDialogue(const LoadedAnswer &answer, const std::optional<AnswerFacts> &facts)
{
    DialogueFigures figures;
    if (!facts || facts->task2WindowsMs.size() != 6) {
        figures.note = QStringLiteral("Время шести ответов не сохранено с записью: ответы задания 2 не разделены.");
        return figures;
    }
    for (std::size_t w = 0; w < 6; ++w) {
        const auto [begin, end] = facts->task2WindowsMs[w];
        qint64 spoken = 0;
        // Adds the overlap of each span with the window. For a window of 10000 to 50000 ms and a
        // span of 48000 to 53000 ms it is 50000 - 48000 = 2000 ms. A span outside the window gives
        // a negative difference, which counts as 0, and a span across two windows adds to each
        // only the part inside it.
        for (const SpeechSpan &span : answer.speech.spans)
            spoken += std::max<qint64>(0, std::min(end, span.endMs) - std::max(begin, span.startMs));
        figures.secondsSpoken[w] = double(spoken) / 1000.0;
        // Strictly less: exactly 1.0 second of speech is not an empty answer.
        if (figures.secondsSpoken[w] < kEmptyAnswerS)
            ++figures.emptyAnswers;
    }
    figures.analysed = true;
    return figures;
}

// Takes the timing figures from the speech spans first and the word count from the recogniser
// last. When recognition fails, the result therefore still counts as analysed and keeps its
// timing, with `failed` and a note telling why the words are missing.
MonologueFigures AnalyseMonologue(const LoadedAnswer &answer, const std::atomic<bool> *stop, double limitS)
{
    MonologueFigures figures;
    figures.analysed = true;
    const auto &spans = answer.speech.spans;
    figures.secondsSpoken = double(answer.speech.speechMs) / 1000.0;
    // A pause is the gap between two neighbouring spans, so silence before the first span or after
    // the last is not counted. With fewer than two spans the loop does not run. The spans must be
    // in time order.
    for (std::size_t i = 1; i < spans.size(); ++i)
        figures.longestPauseS = std::max(figures.longestPauseS, double(spans[i].startMs - spans[i - 1].endMs) / 1000.0);
    // Judged by the end of the last speech, not by the length of the file, with half a second of
    // grace: at a limit of 120 s, speech ending at 120.5 s is in time and at 120.6 s is not. No
    // speech at all counts as within time.
    figures.withinTime = spans.empty() || double(spans.back().endMs) / 1000.0 <= limitS + 0.5;
    if (spans.empty())
        return figures;
    // Free recognition with the model's general English language model: an approximate count.
    QString why;
    speech::Recogniser *recogniser = Recogniser(&why);
    if (!recogniser) {
        figures.note = why;
        figures.failed = true;
        return figures;
    }
    // fromRawData does not copy: the byte array points into answer.samples, which must stay
    // unchanged during the call. The size is doubled because it is counted in bytes and a sample
    // has two.
    const std::vector<int16_t> audio = To16kMono(
        QByteArray::fromRawData(reinterpret_cast<const char *>(answer.samples.data()), qsizetype(answer.samples.size() * 2)),
        answer.sampleRate, 1, 16);
    // The count passed is that of the resampled audio, because the stretches index into `audio`
    // and not into the samples at the file's rate.
    const auto stretches = RecognitionStretches(spans, audio.size());
    speech::Models models;
    models.acousticModel = QFile::encodeName(AcousticModelFolder()).toStdString();
    const speech::Recognition heard = recogniser->Recognise(models, audio.data(), audio.size(), stretches, stop);
    if (!heard.ok) {
        figures.note = QStringLiteral("Слова не подсчитаны: распознавание речи не удалось (%1).")
                           .arg(QString::fromStdString(heard.error));
        figures.failed = true;
        return figures;
    }
    figures.approxWords = int(heard.words.size());
    // The rate is over the seconds spoken, pauses left out: 150 words in 75 s of speech give 120
    // words per minute, even if the answer lasted 100 s. The test avoids dividing by zero.
    figures.approxWordsPerMinute = figures.secondsSpoken > 0 ? figures.approxWords * 60.0 / figures.secondsSpoken : 0;
    return figures;
}

QJsonArray ToJsonArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &s : list)
        array.append(s);
    return array;
}

// These names are stored in the kept file and FromJson looks for them, so both places must use the
// same spelling.
QString MarkName(TextWord::Mark mark)
{
    switch (mark) {
    case TextWord::Read: return QStringLiteral("read");
    case TextWord::Skipped: return QStringLiteral("skipped");
    case TextWord::NotScored: return QStringLiteral("not_scored");
    }
    return {};
}

} // namespace

RecordFigures AnalyseRecord(const QString &recordFolder) { return AnalyseRecord(recordFolder, nullptr); }

// Loads whatever answers can be read and fills each of the three parts with figures or with a
// note. `stop` reaches only the reading check and the monologue's recognition; loading and the
// dialogue run regardless. A stopped result may be incomplete, and the caller has to check `stop`
// before keeping it.
RecordFigures AnalyseRecord(const QString &recordFolder, const std::atomic<bool> *stop)
{
    RecordFigures figures;
    const std::optional<AnswerFacts> facts = ReadAnswerFacts(recordFolder);
    if (facts)
        figures.timePercent = facts->timePercent;
    // 100 gives 1.0 and 150 gives 1.5, which makes the reading limit 180 s instead of 120 s.
    const double timeScale = figures.timePercent / 100.0;
    std::array<std::optional<LoadedAnswer>, 3> loaded;
    // The answers are read through the record folder itself (a folder that is, or becomes, a
    // link gives no answers), each a regular file of it.
    std::optional<files::FolderHandle> folder;
    // If the folder cannot be opened, `folder` stays empty, the loop below loads nothing and each
    // part gets its note about a missing answer.
    try {
        folder.emplace(recordFolder);
    } catch (const files::DurableFileError &) {
    }
    for (int k = 0; k < 3; ++k)
        if (folder)
            loaded[std::size_t(k)] = LoadAnswer(folder->PathOf(QStringLiteral("Answer%1.wav").arg(k + 1)),
                                                 figures.answers[std::size_t(k)], figures.answerProblems[std::size_t(k)]);

    // The missing recording is tested before the missing text, so when both are absent the note
    // speaks of the recording.
    if (!loaded[0])
        figures.reading.note = QStringLiteral("Ответа 1 нет или его файл не читается.");
    else if (!facts || facts->readingText.trimmed().isEmpty())
        figures.reading.note = QStringLiteral("Текст задания 1 не сохранён с ответами: чтение не разобрано.");
    else
        figures.reading = AnalyseReading(loaded[0]->samples, loaded[0]->sampleRate, facts->readingText, stop,
                                         kReadingLimitS * timeScale);

    if (!loaded[1])
        figures.dialogue.note = QStringLiteral("Ответа 2 нет или его файл не читается.");
    else
        figures.dialogue = AnalyseDialogue(*loaded[1], facts);

    if (!loaded[2])
        figures.monologue.note = QStringLiteral("Ответа 3 нет или его файл не читается.");
    else
        figures.monologue = AnalyseMonologue(*loaded[2], stop, kMonologueLimitS * timeScale);
    // A missing recogniser is explained once, with the reading.
    if (!figures.monologue.note.isEmpty() && figures.monologue.note == figures.reading.note)
        figures.monologue.note = QStringLiteral("Слова не подсчитаны: распознавание речи недоступно (см. ответ 1).");
    return figures;
}

// Returns the kept figures only if they are present, within the size limit, newer than their
// sources and of the current format. In every other case it gives nullopt, which
// KeptOrAnalysedFigures takes as the signal to analyse again.
std::optional<RecordFigures> ReadKeptFigures(const QString &recordFolder)
{
    const QString keptName = QStringLiteral("Figures.json");
    QByteArray bytes;
    try {
        // Through the record folder itself (never a link): a folder swapped for a link to another
        // folder after the scan shows nothing of that folder.
        const files::FolderHandle folder(recordFolder);
        const std::optional<files::FolderHandle::Facts> kept = folder.FileFacts(keptName);
        if (!kept || kept->size > kMaxFiguresBytes)
            return std::nullopt;
        // Valid only when newer than everything it was computed from.
        QStringList sources{AnswerFactsName()};
        for (int k = 0; k < 3; ++k)
            sources << QStringLiteral("Answer%1.wav").arg(k + 1);
        // An equal time counts as out of date, since a source written in the same millisecond may
        // have come after the figures. A source that does not exist sets no condition.
        for (const QString &name : sources) {
            const std::optional<files::FolderHandle::Facts> source = folder.FileFacts(name);
            if (source && source->modifiedMs >= kept->modifiedMs)
                return std::nullopt;
        }
        bytes = folder.ReadWholeFile(keptName, kMaxFiguresBytes); // a regular file, never through a link
    } catch (const files::DurableFileError &) {
        return std::nullopt;
    }
    // Broken JSON gives a null document, which is not an object. A missing or non-numeric format
    // reads as 0 and so fails the comparison too.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject() || document.object().value(QLatin1String("format")).toInt() != kFiguresFormat)
        return std::nullopt;
    return FromJson(document.object());
}

bool KeepFigures(const QString &recordFolder, const RecordFigures &figures)
{
    // ToJson does not write the format number itself; without the insertion below, ReadKeptFigures
    // would reject the file.
    QJsonObject object = ToJson(figures);
    object.insert(QLatin1String("format"), kFiguresFormat);
    try {
        // A fresh file made in the record folder itself and renamed into place there.
        files::FolderHandle(recordFolder)
            .ReplaceFile(QStringLiteral("Figures.json"), QJsonDocument(object).toJson(QJsonDocument::Indented));
    } catch (const files::DurableFileError &) {
        return false;
    }
    return true;
}

RecordFigures KeptOrAnalysedFigures(const QString &recordFolder)
{
    return KeptOrAnalysedFigures(recordFolder, nullptr);
}

// The kept figures if they are still valid, otherwise a new analysis, which is then stored. A
// failure to store is ignored: the figures are returned all the same and the next call analyses
// again.
RecordFigures KeptOrAnalysedFigures(const QString &recordFolder, const std::atomic<bool> *stop)
{
    if (std::optional<RecordFigures> kept = ReadKeptFigures(recordFolder))
        return *kept;
    RecordFigures figures = AnalyseRecord(recordFolder, stop);
    // A stopped or failed analysis must not be stored: its file would be newer than the answers,
    // so later calls would return the incomplete figures instead of trying again. `stop` is read
    // after the analysis so that a stop during it is seen.
    if ((!stop || !stop->load()) && !FailedOnThisComputer(figures))
        KeepFigures(recordFolder, figures);
    return figures;
}

// True when speech recognition failed in either part that uses it. The `failed` flags are not
// written to JSON, so they have a meaning only for figures fresh from AnalyseRecord.
bool FailedOnThisComputer(const RecordFigures &figures) { return figures.reading.failed || figures.monologue.failed; }

// `withWords` adds the full list of text words with their marks; ToJson asks for it because
// FromJson rebuilds the marked text from that list. The skipped words are written either way.
QJsonObject ReadingToJson(const ReadingFigures &r, bool withWords)
{
    QJsonObject o;
    o.insert(QLatin1String("analysed"), r.analysed);
    o.insert(QLatin1String("note"), r.note);
    o.insert(QLatin1String("words_in_text"), r.wordsInText);
    o.insert(QLatin1String("words_read"), r.wordsRead);
    o.insert(QLatin1String("share"), r.share);
    o.insert(QLatin1String("words_per_minute"), r.wordsPerMinute);
    o.insert(QLatin1String("seconds_spoken"), r.secondsSpoken);
    o.insert(QLatin1String("within_time"), r.withinTime);
    o.insert(QLatin1String("skipped"), ToJsonArray(r.skipped));
    if (withWords) {
        QJsonArray words;
        for (const TextWord &w : r.words)
            words.append(QJsonObject{{QLatin1String("text"), w.text}, {QLatin1String("mark"), MarkName(w.mark)}});
        o.insert(QLatin1String("words"), words);
    }
    return o;
}

// Writes the layout FromJson reads, so a key renamed here must be renamed there. "file" and
// "approximate" are for other readers of the JSON: FromJson does not look at them.
QJsonObject ToJson(const RecordFigures &figures)
{
    QJsonObject o;
    QJsonArray answers;
    for (int k = 0; k < 3; ++k) {
        const AnswerFigures &a = figures.answers[std::size_t(k)];
        QJsonObject answer{{QLatin1String("file"), QStringLiteral("Answer%1.wav").arg(k + 1)},
                           {QLatin1String("present"), a.present},
                           {QLatin1String("length_s"), a.lengthS},
                           {QLatin1String("talk_s"), a.talkS}};
        // The key is left out when there is no problem; FromJson then reads an empty string, which
        // does not match the known problem.
        if (!figures.answerProblems[std::size_t(k)].isEmpty())
            answer.insert(QLatin1String("problem"), figures.answerProblems[std::size_t(k)]);
        answers.append(answer);
    }
    o.insert(QLatin1String("answers"), answers);
    o.insert(QLatin1String("time_percent"), figures.timePercent);
    o.insert(QLatin1String("reading"), ReadingToJson(figures.reading, true));
    const DialogueFigures &d = figures.dialogue;
    QJsonArray seconds;
    for (double s : d.secondsSpoken)
        seconds.append(s);
    o.insert(QLatin1String("dialogue"), QJsonObject{{QLatin1String("analysed"), d.analysed},
                                                    {QLatin1String("note"), d.note},
                                                    {QLatin1String("seconds_spoken"), seconds},
                                                    {QLatin1String("empty_answers"), d.emptyAnswers}});
    const MonologueFigures &m = figures.monologue;
    o.insert(QLatin1String("monologue"),
             QJsonObject{{QLatin1String("analysed"), m.analysed},
                         {QLatin1String("note"), m.note},
                         {QLatin1String("seconds_spoken"), m.secondsSpoken},
                         {QLatin1String("longest_pause_s"), m.longestPauseS},
                         {QLatin1String("within_time"), m.withinTime},
                         {QLatin1String("approximate"), true},
                         {QLatin1String("approx_words"), m.approxWords},
                         {QLatin1String("approx_words_per_minute"), m.approxWordsPerMinute}});
    return o;
}

namespace {

// A kept file may come from another computer: every figure is brought into its range.
double Seconds(const QJsonValue &value, double limit = 24 * 3600.0)
{
    const double s = value.toDouble();
    // The finite test comes first because clamp would let a NaN through. With the default limit,
    // -3 becomes 0 and 90000 becomes 86400. Shares and words per minute pass through here too,
    // with limits of their own.
    return std::isfinite(s) ? std::clamp(s, 0.0, limit) : 0.0;
}

// toInt gives 0 for anything that is not a whole number in int range, so 12.5 becomes 0, while
// 2000000 is cut to 1000000.
int Count(const QJsonValue &value) { return std::clamp(value.toInt(), 0, 1000000); }

// Applies separately to the skipped words and to the marked words; entries beyond it are dropped
// and the rest of the file is still used.
constexpr qsizetype kMaxKeptWords = 100000;

} // namespace

// Rebuilds the figures from JSON. Only a wrong outer shape, meaning not three answers or a part
// that is not an object, rejects the whole; a missing or mistyped value inside becomes 0, false or
// empty.
std::optional<RecordFigures> FromJson(const QJsonObject &o)
{
    const QJsonArray answers = o.value(QLatin1String("answers")).toArray();
    const QJsonValue reading = o.value(QLatin1String("reading")), dialogue = o.value(QLatin1String("dialogue")),
                     monologue = o.value(QLatin1String("monologue"));
    if (answers.size() != 3 || !reading.isObject() || !dialogue.isObject() || !monologue.isObject())
        return std::nullopt;
    RecordFigures f;
    for (int k = 0; k < 3; ++k) {
        const QJsonObject a = answers.at(k).toObject();
        // Filled by position: the order must match that of the fields in AnswerFigures, where
        // swapping the two durations would still compile.
        f.answers[std::size_t(k)] = {a.value(QLatin1String("present")).toBool(),
                                     Seconds(a.value(QLatin1String("length_s"))),
                                     Seconds(a.value(QLatin1String("talk_s")))};
        // Only the problems this program names are taken from a kept file.
        if (a.value(QLatin1String("problem")).toString() == kTooLargeProblem)
            f.answerProblems[std::size_t(k)] = kTooLargeProblem;
    }
    const QJsonObject r = reading.toObject();
    f.reading.analysed = r.value(QLatin1String("analysed")).toBool();
    f.reading.note = r.value(QLatin1String("note")).toString();
    f.reading.wordsInText = Count(r.value(QLatin1String("words_in_text")));
    // Needs wordsInText to be set already. The words read can't exceed the words in the text: 300
    // of 250 becomes 250.
    f.reading.wordsRead = std::min(Count(r.value(QLatin1String("words_read"))), f.reading.wordsInText);
    f.reading.share = Seconds(r.value(QLatin1String("share")), 1.0);
    f.reading.wordsPerMinute = Seconds(r.value(QLatin1String("words_per_minute")), 10000.0);
    f.reading.secondsSpoken = Seconds(r.value(QLatin1String("seconds_spoken")));
    f.reading.withinTime = r.value(QLatin1String("within_time")).toBool();
    for (const QJsonValue &s : r.value(QLatin1String("skipped")).toArray())
        if (f.reading.skipped.size() < kMaxKeptWords)
            f.reading.skipped << s.toString();
    for (const QJsonValue &w : r.value(QLatin1String("words")).toArray()) {
        if (qsizetype(f.reading.words.size()) >= kMaxKeptWords)
            break;
        const QJsonObject word = w.toObject();
        // A mark that is neither "read" nor "not_scored", including a missing one, is taken as
        // skipped.
        const QString mark = word.value(QLatin1String("mark")).toString();
        f.reading.words.push_back({word.value(QLatin1String("text")).toString(),
                                   mark == QLatin1String("read")         ? TextWord::Read
                                   : mark == QLatin1String("not_scored") ? TextWord::NotScored
                                                                         : TextWord::Skipped});
    }
    const QJsonObject d = dialogue.toObject();
    f.dialogue.analysed = d.value(QLatin1String("analysed")).toBool();
    f.dialogue.note = d.value(QLatin1String("note")).toString();
    const QJsonArray seconds = d.value(QLatin1String("seconds_spoken")).toArray();
    // Fewer than six values leave the remaining windows at their default, and values past the
    // sixth are ignored.
    for (int w = 0; w < 6 && w < seconds.size(); ++w)
        f.dialogue.secondsSpoken[std::size_t(w)] = Seconds(seconds.at(w));
    // There are six windows, so no more than six can be empty.
    f.dialogue.emptyAnswers = std::min(Count(d.value(QLatin1String("empty_answers"))), 6);
    const QJsonObject m = monologue.toObject();
    f.monologue.analysed = m.value(QLatin1String("analysed")).toBool();
    f.monologue.note = m.value(QLatin1String("note")).toString();
    f.monologue.secondsSpoken = Seconds(m.value(QLatin1String("seconds_spoken")));
    f.monologue.longestPauseS = Seconds(m.value(QLatin1String("longest_pause_s")));
    f.monologue.withinTime = m.value(QLatin1String("within_time")).toBool();
    f.monologue.approxWords = Count(m.value(QLatin1String("approx_words")));
    f.monologue.approxWordsPerMinute = Seconds(m.value(QLatin1String("approx_words_per_minute")), 10000.0);
    // A missing percentage means normal time. Only 150 and 200 are accepted as extended time; any
    // other value, such as 125, becomes 100.
    const int percent = o.value(QLatin1String("time_percent")).toInt(100);
    f.timePercent = percent == 150 || percent == 200 ? percent : 100;
    return f;
}

} // namespace feedback
