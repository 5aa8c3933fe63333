#include "Reading.h"

#include "Paths.h"
#include "SpeechActivity.h"
#include "SpeechRecogniser.h"
#include "WavFile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace feedback {

TextToRead SplitText(const QString &text, std::size_t maxWords)
{
    TextToRead result;
    int sentence = 0;
    bool sentenceHasWords = false;
    QString word;
    const auto endWord = [&] {
        // Hyphens and apostrophes belong to a word only between letters.
        while (!word.isEmpty() && (word.back() == u'-' || word.back() == u'\''))
            word.chop(1);
        if (word.isEmpty())
            return;
        if (result.words.size() >= maxWords) {
            result.cut = true;
            return;
        }
        result.words.push_back({word, TextWord::Read});
        result.keys.push_back(word.toLower());
        result.sentence.push_back(sentence);
        sentenceHasWords = true;
        word.clear();
    };
    for (const QChar c : text) {
        if (result.cut)
            return result;
        if (c.isLetterOrNumber() || ((c == u'\'' || c == u'-' || c == u'\u2019') && !word.isEmpty())) {
            word += c == u'\u2019' ? QChar(u'\'') : c;
            continue;
        }
        endWord();
        if ((c == u'.' || c == u'!' || c == u'?') && sentenceHasWords) {
            ++sentence;
            sentenceHasWords = false;
        }
    }
    endWord();
    return result;
}

namespace {

// American spellings of British endings that the dictionary may know instead.
QStringList SpellingVariants(const QString &key)
{
    QStringList variants;
    if (key.endsWith(QLatin1String("re")) && key.size() > 3)
        variants << key.left(key.size() - 2) + QStringLiteral("er");
    if (key.contains(QLatin1String("our")))
        variants << QString(key).replace(QLatin1String("our"), QLatin1String("or"));
    if (key.contains(QLatin1String("ise")))
        variants << QString(key).replace(QLatin1String("ise"), QLatin1String("ize"));
    if (key.contains(QLatin1String("yse")))
        variants << QString(key).replace(QLatin1String("yse"), QLatin1String("yze"));
    return variants;
}

} // namespace

QByteArray LookUpWords(TextToRead &text, const QString &dictionaryPath)
{
    // The wanted spellings (each key and its variants); the dictionary file is read once.
    QSet<QByteArray> wanted;
    for (const QString &key : text.keys) {
        wanted.insert(key.toUtf8());
        for (const QString &variant : SpellingVariants(key))
            wanted.insert(variant.toUtf8());
    }
    QHash<QByteArray, QList<QByteArray>> pronunciations; // spelling -> its phone strings
    QFile file(dictionaryPath);
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            const qsizetype space = line.indexOf(' ');
            if (space <= 0)
                continue;
            QByteArray head = line.left(space);
            const qsizetype paren = head.indexOf('(');
            if (paren > 0)
                head.truncate(paren);
            if (wanted.contains(head))
                pronunciations[head].append(line.mid(space + 1).trimmed());
        }
    }
    QByteArray dictionary;
    QSet<QString> written;
    for (std::size_t i = 0; i < text.keys.size(); ++i) {
        QList<QByteArray> phones = pronunciations.value(text.keys[i].toUtf8());
        for (const QString &variant : SpellingVariants(text.keys[i]))
            if (phones.isEmpty())
                phones = pronunciations.value(variant.toUtf8());
        if (phones.isEmpty()) {
            text.keys[i].clear();
            text.words[i].mark = TextWord::NotScored;
            continue;
        }
        if (written.contains(text.keys[i]))
            continue;
        written.insert(text.keys[i]);
        const QByteArray key = text.keys[i].toUtf8();
        for (qsizetype n = 0; n < phones.size(); ++n)
            dictionary += (n == 0 ? key : key + '(' + QByteArray::number(n + 1) + ')') + ' ' + phones[n] + '\n';
    }
    return dictionary;
}

const std::vector<QString> &PhoneWords()
{
    static const std::vector<QString> words = [] {
        std::vector<QString> list;
        for (const char *phone : {"aa", "ae", "ah", "ao", "aw", "ay", "b",  "ch", "d",  "dh", "eh", "er", "ey",
                                  "f",  "g",  "hh", "ih", "iy", "jh", "k",  "l",  "m",  "n",  "ng", "ow", "oy",
                                  "p",  "r",  "s",  "sh", "t",  "th", "uh", "uw", "v",  "w",  "y",  "z",  "zh"})
            list.push_back(QStringLiteral("ph_") + QLatin1String(phone));
        return list;
    }();
    return words;
}

QByteArray PhoneWordsDictionary()
{
    QByteArray lines;
    for (const QString &word : PhoneWords())
        lines += word.toUtf8() + ' ' + word.mid(3).toUpper().toUtf8() + '\n';
    return lines;
}

QByteArray BigramArpa(const std::vector<std::vector<QString>> &sentences, const std::vector<QString> &phoneWords,
                      double phoneMass)
{
    // The mass a seen successor gives up for back-off: a word seen once leaves 5% to every
    // other continuation (a skip, a repeat, a phone word).
    constexpr double kDiscount = 0.05;
    const QString start = QStringLiteral("<s>"), end = QStringLiteral("</s>");
    std::map<QString, double> unigramCount;
    std::map<QString, std::map<QString, double>> bigramCount;
    double tokens = 0;
    for (const auto &sentence : sentences) {
        if (sentence.empty())
            continue;
        QString previous = start;
        unigramCount[start] += 1;
        for (std::size_t i = 0; i <= sentence.size(); ++i) {
            const QString &word = i < sentence.size() ? sentence[i] : end;
            unigramCount[word] += 1;
            bigramCount[previous][word] += 1;
            tokens += 1;
            previous = word;
        }
    }
    // Unigrams: add-half smoothing over the words that can follow (every word but <s>).
    const double vocabulary = double(unigramCount.size()) - (unigramCount.count(start) ? 1 : 0);
    std::map<QString, double> unigram;
    for (const auto &[word, count] : unigramCount)
        if (word != start)
            unigram[word] = (count + 0.5) / (tokens + 0.5 * vocabulary) * (phoneWords.empty() ? 1.0 : 1.0 - phoneMass);
    for (const QString &word : phoneWords) {
        unigramCount[word] = 0;
        unigram[word] = phoneMass / double(phoneWords.size());
    }
    const auto log10p = [](double p) { return QString::number(std::log10(std::max(p, 1e-99)), 'f', 6); };

    QByteArray unigrams, bigrams;
    int bigramTotal = 0;
    for (const auto &[word, count] : unigramCount) {
        const QString probability = word == start ? QStringLiteral("-99") : log10p(unigram[word]);
        QString line = probability + u'\t' + word;
        const auto followers = bigramCount.find(word);
        if (followers != bigramCount.end()) {
            const double history = std::accumulate(followers->second.begin(), followers->second.end(), 0.0,
                                                   [](double sum, const auto &entry) { return sum + entry.second; });
            double seenUnigramMass = 0;
            for (const auto &[next, n] : followers->second) {
                bigrams += (log10p((n - kDiscount) / history) + u'\t' + word + u' ' + next + u'\n').toUtf8();
                seenUnigramMass += unigram[next];
                ++bigramTotal;
            }
            const double left = kDiscount * double(followers->second.size()) / history;
            const double backoff = left / std::max(1e-9, 1.0 - seenUnigramMass);
            line += u'\t' + log10p(backoff);
        }
        unigrams += (line + u'\n').toUtf8();
    }
    QByteArray arpa = "\\data\\\nngram 1=" + QByteArray::number(qsizetype(unigramCount.size())) + "\nngram 2="
        + QByteArray::number(bigramTotal) + "\n\n\\1-grams:\n" + unigrams + "\n\\2-grams:\n" + bigrams + "\n\\end\\\n";
    return arpa;
}

namespace {

// The in-order alignment of the text words with the heard words: the longest common
// subsequence (edit distance where a substitution costs a deletion and an insertion), and the
// one path of it found by going back from the end and preferring, at each cell, a match, then
// skipping a text word, then skipping a heard word. L[i][j] is the length of the longest common
// subsequence of the first i text words and the first j heard words; L[i][0] = 0.
//
// The path is found in memory linear in the words: a table is kept only for blocks of rows
// small enough; above them the rows are halved, the row in the middle is computed forwards, the
// lower half is followed first (it says in which column the path enters the middle row), then
// the upper half from there. Every decision looks at the very L values a whole table would hold,
// so the path is the same; the rows waiting for their upper half are kept as one bit per column
// (L grows by 0 or 1 from one column to the next).
class Alignment {
public:
    Alignment(const std::vector<QString> &text, const std::vector<QString> &heard)
        : m_text(text), m_heard(heard), m_matchedTo(text.size(), -1)
    {
    }

    std::vector<int> Run() &&
    {
        if (!m_text.empty() && !m_heard.empty())
            Trace(0, m_text.size(), m_heard.size(), Packed(std::vector<int>(m_heard.size() + 1, 0), m_heard.size()));
        return std::move(m_matchedTo);
    }

private:
    // A table of at most this many cells is followed directly.
    static constexpr std::size_t kBlockCells = std::size_t(1) << 16;

    using PackedRow = std::vector<uint64_t>; // bit j-1: L[j] - L[j-1]

    bool Same(std::size_t i, std::size_t j) const { return !m_text[i].isEmpty() && m_text[i] == m_heard[j]; }

    static PackedRow Packed(const std::vector<int> &row, std::size_t columns)
    {
        PackedRow bits((columns + 63) / 64, 0);
        for (std::size_t j = 1; j <= columns; ++j)
            if (row[j] != row[j - 1])
                bits[(j - 1) / 64] |= uint64_t(1) << ((j - 1) % 64);
        return bits;
    }

    static void Unpack(const PackedRow &bits, std::size_t columns, int *row)
    {
        row[0] = 0;
        for (std::size_t j = 1; j <= columns; ++j)
            row[j] = row[j - 1] + int((bits[(j - 1) / 64] >> ((j - 1) % 64)) & 1);
    }

    // Row i (of text words 0..i-1) from row i-1, columns 0..columns.
    void NextRow(const int *previous, std::size_t i, std::size_t columns, int *row) const
    {
        row[0] = 0;
        for (std::size_t j = 1; j <= columns; ++j)
            row[j] = Same(i - 1, j - 1) ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
    }

    // Follows the path back from cell (bottom, last), the first it visits in row `bottom`, to
    // the first cell it visits in row `top`, and returns that cell's column. `rowTop` is
    // L[top][0..last]. A path that reaches column 0 has no more matches: it returns 0.
    std::size_t Trace(std::size_t top, std::size_t bottom, std::size_t last, const PackedRow &rowTop)
    {
        if (last == 0)
            return 0;
        const std::size_t rows = bottom - top + 1, columns = last + 1;
        if (rows == 2 || rows * columns <= kBlockCells) {
            std::vector<int> table(rows * columns);
            const auto at = [&](std::size_t i, std::size_t j) -> int & { return table[(i - top) * columns + j]; };
            Unpack(rowTop, last, &at(top, 0));
            for (std::size_t i = top + 1; i <= bottom; ++i)
                NextRow(&at(i - 1, 0), i, last, &at(i, 0));
            std::size_t i = bottom, j = last;
            while (i > top && j > 0) {
                if (Same(i - 1, j - 1)) {
                    m_matchedTo[i - 1] = int(j - 1);
                    --i, --j;
                } else if (at(i - 1, j) == at(i, j)) {
                    --i;
                } else {
                    --j;
                }
            }
            return j;
        }
        const std::size_t middle = top + (bottom - top) / 2;
        PackedRow rowMiddle;
        {
            std::vector<int> previous(columns), row(columns);
            Unpack(rowTop, last, previous.data());
            for (std::size_t i = top + 1; i <= middle; ++i) {
                NextRow(previous.data(), i, last, row.data());
                std::swap(previous, row);
            }
            rowMiddle = Packed(previous, last);
        }
        const std::size_t entry = Trace(middle, bottom, last, rowMiddle);
        rowMiddle = {};
        return Trace(top, middle, entry, rowTop);
    }

    const std::vector<QString> &m_text;
    const std::vector<QString> &m_heard;
    std::vector<int> m_matchedTo;
};

} // namespace

std::vector<int> AlignedWords(const std::vector<QString> &textKeys, const std::vector<QString> &heard)
{
    return Alignment(textKeys, heard).Run();
}

std::vector<bool> AlignWithText(const std::vector<QString> &textKeys, const std::vector<QString> &heard, int minRun)
{
    const std::size_t n = textKeys.size();
    const std::vector<int> matchedTo = AlignedWords(textKeys, heard);
    // A match counts inside a run of text words matched to consecutive heard words that is
    // long enough: a lone word or a common pair recognised somewhere in a different text is chance.
    const std::size_t shortest = std::size_t(std::max(2, minRun));
    std::vector<bool> read(n, false);
    for (std::size_t i = 0; i < n;) {
        if (matchedTo[i] < 0) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && matchedTo[end] >= 0 && matchedTo[end] == matchedTo[end - 1] + 1)
            ++end;
        if (end - i >= shortest)
            std::fill(read.begin() + std::ptrdiff_t(i), read.begin() + std::ptrdiff_t(end), true);
        i = end;
    }
    return read;
}

std::vector<int16_t> ToMono16(const QByteArray &pcm, int channels, int bitsPerSample)
{
    const int bytesPerSample = bitsPerSample / 8;
    const int frame = std::max(1, channels * bytesPerSample);
    const std::size_t frames = std::size_t(pcm.size()) / std::size_t(frame);
    std::vector<int16_t> mono(frames);
    const auto *bytes = reinterpret_cast<const unsigned char *>(pcm.constData());
    for (std::size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            const unsigned char *p = bytes + f * std::size_t(frame) + std::size_t(c * bytesPerSample);
            sum += bytesPerSample == 2 ? int(int16_t(uint16_t(p[0] | (p[1] << 8)))) : (int(p[0]) - 128) * 256;
        }
        mono[f] = int16_t(sum / std::max(1, channels));
    }
    return mono;
}

namespace {

// Resamples to 16 kHz by windowed-sinc interpolation, low-passed below the lower Nyquist
// frequency.
std::vector<int16_t> Resample(const std::vector<int16_t> &in, int rate)
{
    if (rate == 16000 || in.empty() || rate <= 0)
        return in;
    constexpr int kTaps = 16;
    const double cutoff = 0.95 * std::min(1.0, 16000.0 / rate); // of the input's Nyquist frequency
    // Output i stands at t = i * p / q input samples (p / q = rate / 16000 reduced): its taps'
    // weights depend only on the phase (i * p) mod q, so they are computed once per phase.
    const long divisor = std::gcd(long(rate), 16000L);
    const long p = rate / divisor, q = 16000 / divisor;
    const auto weight = [cutoff](double x) {
        const double arg = M_PI * cutoff * x;
        const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(arg) / arg;
        return sinc * (0.5 + 0.5 * std::cos(M_PI * x / kTaps));
    };
    constexpr long kMaxPhases = 8000; // any common rate has far fewer
    std::vector<double> table;
    if (q <= kMaxPhases) {
        table.resize(std::size_t(q * 2 * kTaps));
        for (long r = 0; r < q; ++r)
            for (int j = 0; j < 2 * kTaps; ++j) // tap k = centre - kTaps + 1 + j
                table[std::size_t(r * 2 * kTaps + j)] = weight(double(r) / double(q) + double(kTaps - 1 - j));
    }
    const std::size_t outCount = std::size_t((unsigned long long)(in.size()) * std::size_t(q) / std::size_t(p));
    std::vector<int16_t> out(outCount);
    const long size = long(in.size());
    for (std::size_t i = 0; i < outCount; ++i) {
        const long long position = (long long)i * p;
        const long centre = long(position / q), phase = long(position % q);
        double sum = 0, weights = 0;
        for (int j = 0; j < 2 * kTaps; ++j) {
            const long k = centre - kTaps + 1 + j;
            if (k < 0 || k >= size)
                continue;
            const double w = table.empty() ? weight(double(phase) / double(q) + double(kTaps - 1 - j))
                                           : table[std::size_t(phase * 2 * kTaps + j)];
            sum += w * in[std::size_t(k)];
            weights += w;
        }
        out[i] = int16_t(std::clamp(std::lround(weights != 0 ? sum / weights : 0), -32768L, 32767L));
    }
    return out;
}

} // namespace

std::vector<int16_t> To16kMono(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample)
{
    return Resample(ToMono16(pcm, channels, bitsPerSample), sampleRate);
}

ReadingFigures AnalyseReading(const std::vector<int16_t> &samples, int sampleRate, const QString &text,
                              const std::atomic<bool> *stop, double limitS)
{
    ReadingFigures figures;
    TextToRead words = SplitText(text);
    if (words.words.empty()) {
        figures.note = QStringLiteral("В тексте задания 1 нет слов: чтение не разобрано.");
        return figures;
    }
    QString why;
    speech::Recogniser *recogniser = Recogniser(&why);
    if (!recogniser) {
        figures.note = why;
        figures.failed = true;
        return figures;
    }
    const QByteArray dictionary = LookUpWords(words, GeneralDictionary());
    std::vector<std::vector<QString>> sentences;
    for (std::size_t i = 0; i < words.keys.size(); ++i) {
        if (words.keys[i].isEmpty())
            continue;
        if (sentences.empty() || std::size_t(words.sentence[i]) >= sentences.size())
            sentences.resize(std::size_t(words.sentence[i]) + 1);
        sentences[std::size_t(words.sentence[i])].push_back(words.keys[i]);
    }
    if (sentences.empty()) {
        figures.note = QStringLiteral("Ни одного слова текста задания 1 нет в словаре произношений: чтение не разобрано.");
        return figures;
    }
    // The model and the dictionary are written to the user's temporary folder and removed after.
    QTemporaryFile lmFile, dictFile;
    try {
        const QString folder = UserTempFolder();
        lmFile.setFileTemplate(folder + QStringLiteral("reading-XXXXXX.lm"));
        dictFile.setFileTemplate(folder + QStringLiteral("reading-XXXXXX.dict"));
    } catch (const std::exception &error) {
        figures.note = QStringLiteral("Чтение не разобрано: %1").arg(QString::fromUtf8(error.what()));
        figures.failed = true;
        return figures;
    }
    // The phone words take 30% of the unigram mass: enough to draw in speech that is not the
    // text, too little to take words of a reading of it.
    constexpr double kPhoneMass = 0.3;
    if (!lmFile.open() || !dictFile.open() || lmFile.write(BigramArpa(sentences, PhoneWords(), kPhoneMass)) < 0
        || dictFile.write(dictionary + PhoneWordsDictionary()) < 0 || !lmFile.flush() || !dictFile.flush()) {
        figures.note = QStringLiteral("Чтение не разобрано: не удалось записать временный файл (%1).")
                           .arg(lmFile.errorString());
        figures.failed = true;
        return figures;
    }

    // Only the spoken stretches are recognised: silence costs nothing and cannot be misheard.
    const SpeechAnalysis speech = AnalyseSpeech(samples.data(), samples.size(), sampleRate);
    std::vector<int16_t> audio = Resample(samples, sampleRate);
    const auto stretches = RecognitionStretches(speech.spans, audio.size());
    AddNoiseFloor(audio, stretches);
    speech::Models models;
    models.acousticModel = QFile::encodeName(AcousticModelFolder()).toStdString();
    models.languageModel = QFile::encodeName(lmFile.fileName()).toStdString();
    models.dictionary = QFile::encodeName(dictFile.fileName()).toStdString();
    const speech::Recognition heard = recogniser->Recognise(models, audio.data(), audio.size(), stretches, stop);
    if (!heard.ok) {
        figures.note = QStringLiteral("Чтение не разобрано: распознавание речи не удалось (%1).")
                           .arg(QString::fromStdString(heard.error));
        figures.failed = true;
        return figures;
    }
    std::vector<QString> heardKeys;
    for (const auto &word : heard.words)
        heardKeys.push_back(QString::fromStdString(word.text));
    const std::vector<bool> read = AlignWithText(words.keys, heardKeys, kReadingMinRun);

    figures.analysed = true;
    figures.secondsSpoken = double(speech.speechMs) / 1000.0;
    int lastRead = -1, lastScored = -1;
    QStringList stretch;
    const auto endStretch = [&] {
        if (!stretch.isEmpty())
            figures.skipped << stretch.join(u' ');
        stretch.clear();
    };
    for (std::size_t i = 0; i < words.words.size(); ++i) {
        TextWord word = words.words[i];
        if (word.mark != TextWord::NotScored) {
            ++figures.wordsInText;
            lastScored = int(i);
            word.mark = read[i] ? TextWord::Read : TextWord::Skipped;
            if (read[i]) {
                ++figures.wordsRead;
                lastRead = int(i);
                endStretch();
            } else {
                stretch << word.text;
            }
        } else if (!stretch.isEmpty()) {
            stretch << word.text; // inside a skipped stretch, shown with it
        }
        figures.words.push_back(word);
    }
    endStretch();
    figures.share = figures.wordsInText > 0 ? double(figures.wordsRead) / figures.wordsInText : 0;
    figures.wordsPerMinute = figures.secondsSpoken > 0 ? figures.wordsRead * 60.0 / figures.secondsSpoken : 0;
    const double lastSpeechS = speech.spans.empty() ? 0 : double(speech.spans.back().endMs) / 1000.0;
    // Ended within the time: the end of the text was reached, and the speech stopped by 2 minutes.
    figures.withinTime = lastRead >= 0 && lastRead >= lastScored - 3 && lastSpeechS <= limitS + 0.5;
    if (words.cut)
        figures.note = QStringLiteral("Текст задания 1 длиннее %1 слов: проверены только первые %1.")
                           .arg(kMaxReadingWords);
    return figures;
}

ReadingFigures AnalyseReadingFile(const QString &wavPath, const QString &text)
{
    try {
        audio::WavInfo info;
        const QByteArray pcm = audio::ReadWavSamples(wavPath, &info);
        return AnalyseReading(ToMono16(pcm, info.format.channels, info.format.bitsPerSample),
                              info.format.sampleRate, text);
    } catch (const std::exception &error) {
        ReadingFigures figures;
        figures.note = QString::fromUtf8(error.what());
        return figures;
    }
}

std::vector<std::pair<std::size_t, std::size_t>> RecognitionStretches(const std::vector<SpeechSpan> &spans,
                                                                      std::size_t sampleCount)
{
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (const SpeechSpan &span : spans) {
        const std::size_t begin = std::size_t(std::max<qint64>(0, span.startMs - 200) * 16);
        const std::size_t end = std::min(sampleCount, std::size_t((span.endMs + 200) * 16));
        if (!stretches.empty() && begin <= stretches.back().second)
            stretches.back().second = std::max(stretches.back().second, end);
        else if (begin < end)
            stretches.emplace_back(begin, end);
    }
    return stretches;
}

void AddNoiseFloor(std::vector<int16_t> &samples, const std::vector<std::pair<std::size_t, std::size_t>> &stretches)
{
    double energy = 0;
    std::size_t count = 0;
    for (const auto &[begin, end] : stretches)
        for (std::size_t i = begin; i < std::min(end, samples.size()); ++i, ++count)
            energy += double(samples[i]) * double(samples[i]);
    if (count == 0)
        return;
    // Uniform noise of RMS 0.035 times the speech's (-29 dB): amplitude sqrt(3) times the RMS.
    const int amplitude = int(std::lround(0.035 * std::sqrt(energy / double(count)) * std::sqrt(3.0)));
    if (amplitude < 1)
        return;
    uint32_t state = 1;
    for (int16_t &sample : samples) {
        state = state * 1664525u + 1013904223u;
        const int noise = int((state >> 8) % uint32_t(2 * amplitude + 1)) - amplitude;
        sample = int16_t(std::clamp(int(sample) + noise, -32768, 32767));
    }
}

QString MarkedTextHtml(const ReadingFigures &reading)
{
    if (!reading.analysed)
        return QStringLiteral("<p><i>%1</i></p>").arg(reading.note.toHtmlEscaped());
    QString html = QStringLiteral("<p style=\"font-size: 12pt; line-height: 150%;\">");
    for (const TextWord &word : reading.words) {
        const QString text = word.text.toHtmlEscaped();
        switch (word.mark) {
        case TextWord::Read: html += text; break;
        case TextWord::Skipped:
            html += QStringLiteral("<span style=\"background:#ffd6d6; color:#900000;\"><s>%1</s></span>").arg(text);
            break;
        case TextWord::NotScored:
            html += QStringLiteral("<span style=\"color:#808080;\">%1</span>").arg(text);
            break;
        }
        html += u' ';
    }
    html += QStringLiteral("</p>");
    if (!reading.note.isEmpty())
        html += QStringLiteral("<p><i>%1</i></p>").arg(reading.note.toHtmlEscaped());
    html += QStringLiteral("<p style=\"color:#505050;\">Зачёркнуты слова, которых не было слышно в записи; "
                           "серым — слова, которые программа не проверяет. Произношение и интонация не "
                           "оцениваются.</p>");
    return html;
}

} // namespace feedback
