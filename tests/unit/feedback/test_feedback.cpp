// The figures that need no recogniser: the text's words, the language model, the alignment, the
// task 2 windows, the task 3 pauses, the kept files and their JSON.
#include "AnswerFacts.h"
#include "Reading.h"
#include "RecordFigures.h"
#include "TestSupportCore.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sys/stat.h>

using namespace feedback;

namespace {

// Mono 16-bit 16 kHz: tones where `speech` says (seconds), silence elsewhere.
QByteArray Tones(double totalS, const std::vector<std::pair<double, double>> &speech)
{
    // Everything here counts in 16 kHz samples, so the range {1, 3} fills samples 16000 up to, but
    // not including, 48000.
    const int rate = 16000;
    // Two zero bytes per sample: whatever no range covers stays exact digital silence.
    QByteArray bytes(qsizetype(totalS * rate) * 2, '\0');
    auto *samples = reinterpret_cast<int16_t *>(bytes.data());
    // The second bound clips a range that runs past the end of the buffer. The factor on the sine
    // makes the peak swell between 4000 and 12000, about eight times a second, so the tone varies
    // in level as speech does and stays within 16 bits.
    for (const auto &[from, to] : speech)
        for (qsizetype i = qsizetype(from * rate); i < qsizetype(to * rate) && i < bytes.size() / 2; ++i)
            samples[i] = int16_t(8000 * std::sin(2 * M_PI * 220 * double(i) / rate) * (1 + 0.5 * std::sin(double(i) / 300)));
    return bytes;
}

// k is the number in the file name and counts from 1, while RecordFigures::answers counts from 0:
// Answer3.wav is answers[2].
void WriteAnswer(const QString &folder, int k, const QByteArray &samples)
{
    // Only the rate is set. The other fields keep the defaults of PcmFormat, which have to agree
    // with the mono 16-bit samples that Tones makes.
    audio::PcmFormat format;
    format.sampleRate = 16000;
    audio::WriteWavFile(QDir(folder).filePath(QStringLiteral("Answer%1.wav").arg(k)), format, samples);
}

} // namespace

// Keys are what gets compared: lower case, with the typographic apostrophe turned into a plain
// one. A hyphen inside a word keeps it whole, while the dash standing alone gives no word and does
// not end the sentence, so "isn't" still belongs to sentence 1.
TEST(ReadingText, SplitsWordsAndSentences)
{
    const TextToRead text = SplitText(QStringLiteral("How do bees tell? It's a well-known dance - isn\u2019t it.  Yes!"));
    std::vector<QString> keys(text.keys.begin(), text.keys.end());
    const std::vector<QString> expected{"how", "do", "bees", "tell", "it's", "a", "well-known", "dance", "isn't", "it", "yes"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(text.sentence, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}));
    // The word itself keeps its capital as written; only the key is folded to lower case.
    EXPECT_EQ(text.words[4].text, QStringLiteral("It's"));
}

// A text far longer than a task can hold is read only up to the cap; a real one whole.
TEST(ReadingText, SplitKeepsAtMostTheWordsATaskCanHold)
{
    // Every tenth word ends with a full stop, so the sentence numbers change along the text and
    // the comparison of sentences at the end has something to compare.
    const auto words = [](int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("word%1").arg(i) + (i % 10 == 9 ? QStringLiteral(".") : QString());
        return list.join(u' ');
    };
    // `kept` is the expected number of words, `cut` whether the text went on past them.
    struct Case {
        const char *name;
        QString text;
        std::size_t maxWords;
        std::size_t kept;
        bool cut;
    };
    // The last two cases differ only in what follows the third word. With a cap of 3, "four" is
    // left over and the text counts as cut; where "Three" is the last word, the cap is reached but
    // nothing is lost, so `cut` stays false.
    const Case cases[] = {
        {"a real text", words(250), kMaxReadingWords, 250, false},
        {"exactly the cap", words(int(kMaxReadingWords)), kMaxReadingWords, kMaxReadingWords, false},
        {"one word over", words(int(kMaxReadingWords) + 1), kMaxReadingWords, kMaxReadingWords, true},
        {"a megabyte of words", words(120000), kMaxReadingWords, kMaxReadingWords, true},
        {"a small cap, punctuation after the last word", QStringLiteral("One two. Three, four!"), 3, 3, true},
        {"a small cap, nothing after the last word", QStringLiteral("One two. Three"), 3, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextToRead text = SplitText(c.text, c.maxWords);
        // words, keys and sentence run in parallel, one entry per word, so the cap has to shorten
        // all three alike.
        EXPECT_EQ(text.words.size(), c.kept);
        EXPECT_EQ(text.keys.size(), c.kept);
        EXPECT_EQ(text.sentence.size(), c.kept);
        EXPECT_EQ(text.cut, c.cut);
    }
    // The words kept are the text's first, with their sentences, as without a cap.
    const TextToRead whole = SplitText(words(3000), 100000), capped = SplitText(words(3000));
    // std::equal below takes its length from `capped`. With the size fixed first, a result that is
    // empty or too short cannot pass as a matching beginning.
    ASSERT_EQ(capped.keys.size(), kMaxReadingWords);
    EXPECT_TRUE(std::equal(capped.keys.begin(), capped.keys.end(), whole.keys.begin()));
    EXPECT_TRUE(std::equal(capped.sentence.begin(), capped.sentence.end(), whole.sentence.begin()));
}

TEST(ReadingText, DictionaryLooksUpAmericanSpellingsAndMarksUnknownWords)
{
    ScratchEnvironment scratch;
    const QString dict = scratch.root() + QStringLiteral("/dict");
    // Only American spellings are listed, "kilometer" with a second pronunciation. "fly", "a" and
    // "zorbify" are left out on purpose, and "bee" is there without occurring in the text.
    WriteFileBytes(dict, "bee B IY\nbees B IY Z\nkilometer K IH L AA M AH T ER\nkilometer(2) K IH L OW M IY T ER\n");
    TextToRead text = SplitText(QStringLiteral("Bees fly a kilometre, bees zorbify."));
    // LookUpWords does two things: it changes `text` in place, emptying the keys of words it
    // cannot find and marking them, and it returns the dictionary lines for the words it found.
    const QByteArray lines = LookUpWords(text, dict);
    // An unknown word keeps its place with an empty key, so positions still agree with text.words.
    // The alignment treats an empty key as one that matches nothing.
    EXPECT_EQ(text.keys, (std::vector<QString>{"bees", "", "", "kilometre", "bees", ""}));
    EXPECT_EQ(text.words[1].mark, TextWord::NotScored);
    EXPECT_EQ(text.words[5].mark, TextWord::NotScored);
    // The lines carry the text's spelling, "kilometre", with both pronunciations of the American
    // entry, so a word heard under that name equals the key. "bees" occurs twice in the text but
    // gets one line, and "bee" none.
    EXPECT_EQ(lines, QByteArray("bees B IY Z\nkilometre K IH L AA M AH T ER\nkilometre(2) K IH L OW M IY T ER\n"));
}

TEST(ReadingText, BigramModelIsAValidArpaWithBackOff)
{
    // Two sentences with a shared first word. The unigrams are the, bee, dance and the two
    // sentence marks, 5 in all; the pairs are start-the, the-bee, the-dance, bee-end and
    // dance-end, also 5.
    const QByteArray arpa = BigramArpa({{"the", "bee"}, {"the", "dance"}});
    const QString text = QString::fromUtf8(arpa);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\\data\\\nngram 1=5\nngram 2=5\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\\end\\\n")));
    // Unigram probabilities of the words that can follow sum to one; <s> has none of its own.
    double sum = 0;
    // Takes the lines between the unigram heading and the next blank line. Each holds a base-10
    // logarithm, the word and, where it has one, a back-off weight, separated by tabs.
    const QString unigrams = text.section(QStringLiteral("\\1-grams:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString &line : unigrams.split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        ASSERT_GE(parts.size(), 2) << line.toStdString();
        // The start mark is never predicted, only used as context. ARPA files write its logarithm
        // as -99, in effect zero probability, so it is checked by itself and left out of the sum.
        if (parts[1] != QLatin1String("<s>"))
            sum += std::pow(10.0, parts[0].toDouble());
        else
            EXPECT_EQ(parts[0], QStringLiteral("-99"));
    }
    // The file holds rounded decimal logarithms, so the sum can only come close to one.
    EXPECT_NEAR(sum, 1.0, 1e-4);
    // The line ends right after the pair: bigrams are the highest order here and carry no back-off
    // weight.
    EXPECT_TRUE(text.contains(QStringLiteral("\tthe bee\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t<s> the\n")));
}

TEST(ReadingText, PhoneWordsShareTheirMassAndFollowTheText)
{
    const std::vector<QString> &phones = PhoneWords();
    ASSERT_EQ(phones.size(), 39u);
    // Each phone word is pronounced as its single phone, so the recogniser can output a bare sound
    // where no word of the text fits.
    const QByteArray dictionary = PhoneWordsDictionary();
    EXPECT_TRUE(dictionary.startsWith("ph_aa AA\n"));
    EXPECT_TRUE(dictionary.contains("\nph_zh ZH\n"));
    const QString text = QString::fromUtf8(BigramArpa({{"the", "bee"}, {"the", "dance"}}, phones, 0.3));
    // The 5 unigrams of the same two sentences plus 39 phone words make 44. The pairs stay at 5,
    // since phone words come in as unigrams only.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\\data\\\nngram 1=44\nngram 2=5\n"))) << text.toStdString();
    double sum = 0, phoneSum = 0;
    const QString unigrams = text.section(QStringLiteral("\\1-grams:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString &line : unigrams.split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        ASSERT_GE(parts.size(), 2) << line.toStdString();
        if (parts[1] == QLatin1String("<s>"))
            continue;
        // The total takes in the phone words too: their share of 0.3 is taken out of the words'
        // mass, not added on top of it.
        sum += std::pow(10.0, parts[0].toDouble());
        if (parts[1].startsWith(QLatin1String("ph_"))) {
            phoneSum += std::pow(10.0, parts[0].toDouble());
            EXPECT_EQ(parts.size(), 2) << "a phone word has no bigrams, so no back-off: " << line.toStdString();
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-4);
    EXPECT_NEAR(phoneSum, 0.3, 1e-4);
    // The text's own successor keeps most of the mass: "bee" after "the" is one of two, less the
    // discount.
    const QRegularExpression theBee(QStringLiteral("\n(-?[0-9.]+)\tthe bee\n"));
    const QRegularExpressionMatch match = theBee.match(text);
    ASSERT_TRUE(match.hasMatch());
    // Half of the continuations of "the" are "bee", and 0.5 × 0.95 = 0.475. The phone share of 0.3
    // does not scale the pair, which would then come to about 0.33.
    EXPECT_NEAR(std::pow(10.0, match.captured(1).toDouble()), 0.475, 1e-4);
}

TEST(ReadingText, NoiseFloorFollowsTheSpeechLevel)
{
    // Speech (a square wave) in the middle, digital silence around it.
    for (const int level : {300, 3000, 20000}) {
        std::vector<int16_t> samples(48000, 0);
        // A square wave has an RMS equal to its level, so the ratio below can be taken against
        // `level` directly.
        for (std::size_t i = 16000; i < 32000; ++i)
            samples[i] = int16_t((i / 20) % 2 ? level : -level);
        // The speech ranges are given in samples, start included and end not, and match the loop
        // above.
        AddNoiseFloor(samples, {{16000, 32000}});
        double energy = 0;
        // Measures only the stretch before the speech, which was all zeros, so its whole energy is
        // the added noise.
        for (std::size_t i = 0; i < 16000; ++i)
            energy += double(samples[i]) * samples[i];
        // The noise has to scale with the speech: about 10 at level 300, 105 at 3000 and 700 at
        // 20000. A fixed floor would fail at least two of the three.
        EXPECT_NEAR(std::sqrt(energy / 16000) / level, 0.035, 0.005) << level;
    }
    // Without speech there is no level to follow, so the samples must come back unchanged.
    std::vector<int16_t> silence(16000, 0);
    AddNoiseFloor(silence, {});
    EXPECT_EQ(silence, std::vector<int16_t>(16000, 0));
}

TEST(ReadingText, AlignmentCountsWordsHeardInOrder)
{
    // `read` has one entry per text word. minRun is the shortest run of matches that counts, and
    // is 2 where a case does not give it.
    struct Case {
        const char *name;
        std::vector<QString> text, heard;
        std::vector<bool> read;
        int minRun = 2;
    };
    // A run has to be unbroken in both the text and the hearing: with "y" heard before "c", "c" is
    // a lone match and is dropped. In "words out of order" only one group can be kept, since
    // matches may not cross: keeping d e f leaves 3 text words and 2 heard ones over, keeping a b
    // leaves 4 and 3, so the first is cheaper.
    const std::vector<Case> cases{
        {"all read", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}, {true, true, true, true}},
        {"a stretch left out", {"a", "b", "c", "d", "e", "f"}, {"a", "b", "e", "f"}, {true, true, false, false, true, true}},
        {"extra words heard", {"a", "b", "c"}, {"x", "a", "b", "y", "c"}, {true, true, false}},
        {"nothing heard", {"a", "b"}, {}, {false, false}},
        {"lone matches are chance", {"a", "b", "c", "d", "e"}, {"x", "b", "y", "d", "z"}, {false, false, false, false, false}},
        {"words out of order", {"a", "b", "c", "d", "e", "f"}, {"d", "e", "f", "a", "b"}, {false, false, false, true, true, true}},
        {"an unscored word never matches", {"a", "", "c"}, {"a", "", "c"}, {false, false, false}},
        {"runs of three: a pair is chance", {"a", "b", "c", "d", "e", "f"}, {"a", "b", "x", "d", "e", "f"},
         {false, false, false, true, true, true}, 3},
        {"runs of three: all read", {"a", "b", "c"}, {"a", "b", "c"}, {true, true, true}, 3},
        {"runs of three: a heard word between breaks a run", {"a", "b", "c", "d"}, {"a", "b", "ph_ah", "c", "d"},
         {false, false, false, false}, 3},
        {"runs of three: a stretch left out", {"a", "b", "c", "d", "e", "f", "g"}, {"a", "b", "c", "f", "g"},
         {true, true, true, false, false, false, false}, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AlignWithText(c.text, c.heard, c.minRun), c.read) << c.name;
}

namespace {

// The alignment as a whole table of edit distances, followed back from the end: what
// AlignedWords must give in its own memory.
std::vector<int> AlignedByWholeTable(const std::vector<QString> &textKeys, const std::vector<QString> &heard)
{
    const std::size_t n = textKeys.size(), m = heard.size();
    // cost[i][j] is the least cost of aligning the first i text words with the first j heard ones.
    // A skipped text word and an extra heard word cost 1 each.
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
    // With nothing heard, each text word is a skip; with no text, below, each heard word is an
    // extra one.
    for (std::size_t i = 0; i <= n; ++i)
        cost[i][0] = int(i);
    for (std::size_t j = 0; j <= m; ++j)
        cost[0][j] = int(j);
    // An empty key marks a word that is not scored. It must match nothing, not even an empty heard
    // word.
    const auto same = [&](std::size_t i, std::size_t j) { return !textKeys[i].isEmpty() && textKeys[i] == heard[j]; };
    // A mismatch costs 2, the same as one skip plus one extra word. Pairing two different words
    // therefore never beats leaving both unmatched, and the way back needs no step for it.
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min({cost[i - 1][j - 1] + (same(i - 1, j - 1) ? 0 : 2), cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    // -1 means the text word has no match. It also stays for the text words still left when the
    // way back reaches the start of the hearing.
    std::vector<int> matchedTo(n, -1);
    // The order of the branches decides between alignments of equal cost: a match first, then a
    // skipped text word, then an extra heard one. For the text "a" and the heard "a a" the match
    // goes to the second "a", index 1. AlignedWords is compared index by index, so it has to
    // settle ties the same way; changing the order here changes what is expected of it.
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        if (same(i - 1, j - 1) && cost[i][j] == cost[i - 1][j - 1]) {
            matchedTo[i - 1] = int(j - 1);
            --i, --j;
        } else if (cost[i][j] == cost[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return matchedTo;
}

} // namespace

// Random texts and hearings with a fixed seed, from a handful of words (many alignments of equal
// cost) to large ones that the alignment splits into blocks: the same matches as the whole table.
TEST(ReadingText, AlignmentIsTheWholeTablesInLinearMemory)
{
    // mt19937 gives the same numbers everywhere for one seed, but how the distribution maps them
    // is left to the standard library. A failing case number may therefore not reproduce with
    // another library.
    std::mt19937 random(20241105);
    // Both ends are included: a vocabulary of 2 gives the three words w0, w1 and w2.
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // Heard words mostly follow the text (read, skipped, inserted), with some unrelated.
    const auto hearing = [&](const std::vector<QString> &text, int vocabulary, int length) {
        std::vector<QString> heard;
        std::size_t at = std::size_t(pick(0, 2));
        while (int(heard.size()) < length) {
            // Of ten draws, six say the next text word, two skip one and two insert a random word.
            // Once the text is used up, the first eight only move `at` on, and the inserted words
            // alone fill the rest, so the loop still reaches `length`.
            const int what = pick(0, 9);
            if (what < 6 && at < text.size()) {
                const QString &word = text[at++];
                // A text word with an empty key is still spoken, so something has to be heard in
                // its place: "w0", which can also match a real word elsewhere.
                heard.push_back(word.isEmpty() ? QStringLiteral("w0") : word);
            } else if (what < 8)
                ++at;
            else
                heard.push_back(QStringLiteral("w%1").arg(pick(0, vocabulary)));
        }
        return heard;
    };
    // maxText and maxHeard are upper limits, drawn from zero on, so empty texts and empty hearings
    // can come up as well. `following` chooses between a hearing derived from the text and one of
    // unrelated random words.
    struct Size {
        int cases, maxText, maxHeard, vocabulary;
        bool following;
    };
    const Size sizes[] = {
        {300, 8, 8, 2, false},      // ties everywhere
        {300, 14, 14, 4, false},
        {100, 30, 30, 10, true},
        {12, 1500, 600, 3, false},  // split into blocks, many ties
        {12, 1500, 600, 300, true}, // split into blocks, a reading with slips
        {6, 300, 2000, 5, false},   // more heard words than text words
    };
    for (const Size &size : sizes) {
        for (int c = 0; c < size.cases; ++c) {
            std::vector<QString> text(std::size_t(pick(0, size.maxText)));
            // About one key in thirteen is empty, so unscored words fall inside the runs as well.
            for (QString &key : text)
                key = pick(0, 12) == 0 ? QString() : QStringLiteral("w%1").arg(pick(0, size.vocabulary));
            const int length = pick(0, size.maxHeard);
            std::vector<QString> heard;
            if (size.following)
                heard = hearing(text, size.vocabulary, length);
            else
                for (int j = 0; j < length; ++j)
                    heard.push_back(QStringLiteral("w%1").arg(pick(0, size.vocabulary)));
            // Compares the matched indices themselves, not only their number or cost, so a
            // different choice among equal alignments fails too.
            ASSERT_EQ(AlignedWords(text, heard), AlignedByWholeTable(text, heard))
                << "text " << text.size() << " words, heard " << heard.size() << ", case " << c;
        }
    }
}

TEST(Resampling, KeepsLengthAndLevel)
{
    // 1 s of a 440 Hz tone at 22050 Hz, 8-bit stereo and 16-bit mono.
    QByteArray mono16(22050 * 2, '\0'), stereo8(22050 * 2, '\0');
    for (int i = 0; i < 22050; ++i) {
        const double v = std::sin(2 * M_PI * 440 * i / 22050.0);
        reinterpret_cast<int16_t *>(mono16.data())[i] = int16_t(16000 * v);
        // 8-bit PCM is unsigned with its middle at 128. The amplitude 62 of 128 is about 0.484 of
        // full scale and 16000 of 32768 about 0.488, so one expected level serves both formats.
        // Both channels carry the same signal, so mixing them keeps the level.
        stereo8[2 * i] = stereo8[2 * i + 1] = char(uint8_t(128 + std::lround(62 * v)));
    }
    for (const auto &[bytes, channels, bits] : {std::tuple{mono16, 1, 16}, std::tuple{stereo8, 2, 8}}) {
        const std::vector<int16_t> out = To16kMono(bytes, 22050, channels, bits);
        // 22050 frames at 22050 Hz are one second, 16000 samples at the new rate; resampling may
        // round by a sample or two.
        EXPECT_NEAR(double(out.size()), 16000, 2);
        const QByteArray outBytes(reinterpret_cast<const char *>(out.data()), qsizetype(out.size() * 2));
        // The RMS of a sine is its peak divided by the square root of 2, here about 0.345 of full
        // scale.
        EXPECT_NEAR(Rms(outBytes), 16000 / 32768.0 / std::sqrt(2.0), 0.02) << bits;
    }
}

TEST(AnswerFacts, RoundTripAndDamage)
{
    ScratchEnvironment scratch;
    AnswerFacts facts{QStringLiteral("Вариант 0"), QStringLiteral("How do bees tell each other?"), {}};
    // Each window is 40 s long and they start 50 s apart, from 10000-50000 to 260000-300000 ms, so
    // a swapped or shifted pair would show.
    for (int w = 0; w < 6; ++w)
        facts.task2WindowsMs.emplace_back(w * 50000 + 10000, w * 50000 + 50000);
    facts.timePercent = 150;
    ASSERT_TRUE(WriteAnswerFacts(scratch.root(), facts));
    const auto back = ReadAnswerFacts(scratch.root());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->variant, facts.variant);
    EXPECT_EQ(back->readingText, facts.readingText);
    EXPECT_EQ(back->task2WindowsMs, facts.task2WindowsMs);
    EXPECT_EQ(back->timePercent, 150);
    EXPECT_EQ(ExamTimeText(back->timePercent), QStringLiteral("увеличенное ×1,5"));

    // The run's time: only the known values; a folder from before the choice ran at the standard time.
    const std::pair<const char *, int> times[] = {
        {R"({"time_percent":200})", 200}, {R"({})", 100}, {R"({"time_percent":175})", 100},
        {R"({"time_percent":"150"})", 100}, {R"({"time_percent":-1e300})", 100},
    };
    // A time that is not one of the known numbers falls back to 100 and the file still reads. This
    // covers a number in quotes and one far outside the range of an int.
    for (const auto &[json, percent] : times) {
        WriteFileBytes(scratch.root() + QStringLiteral("/Answers.json"), json);
        const auto read = ReadAnswerFacts(scratch.root());
        ASSERT_TRUE(read) << json;
        EXPECT_EQ(read->timePercent, percent) << json;
    }

    // Text that is not JSON gives no facts at all, while a bad window list inside a proper object,
    // below, costs only the windows: [5,1] ends before it starts.
    WriteFileBytes(scratch.root() + QStringLiteral("/Answers.json"), "not json");
    EXPECT_FALSE(ReadAnswerFacts(scratch.root()));
    WriteFileBytes(scratch.root() + QStringLiteral("/Answers.json"), R"({"task2_windows_ms":[[5,1]]})");
    const auto damaged = ReadAnswerFacts(scratch.root());
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->task2WindowsMs.empty());
}

TEST(RecordFigures, TaskTwoWindowsAndTaskThreePauses)
{
    ScratchEnvironment scratch;
    // Points at a module that does not exist, so the result is the same whether or not a
    // recogniser is installed on this computer.
    EnvOverride noModule("ORVIK_SPEECH_MODULE", QByteArray("/nonexistent/liborvik_speech.so"));
    const QString folder = scratch.root();
    // Task 2: six windows of 10 s; speech in all but the third.
    AnswerFacts facts;
    std::vector<std::pair<double, double>> speech;
    // Windows start every 12 s and last 10 s. Speech starts 2 s into its window and lasts 1 + w
    // seconds, so the longest, 62 to 68 s, still ends inside the window of 60 to 70 s. The
    // differing lengths show a result that lands in the wrong window.
    for (int w = 0; w < 6; ++w) {
        facts.task2WindowsMs.emplace_back(w * 12000, w * 12000 + 10000);
        if (w != 2)
            speech.emplace_back(w * 12 + 2.0, w * 12 + 2.0 + 1 + w);
    }
    ASSERT_TRUE(WriteAnswerFacts(folder, facts));
    WriteAnswer(folder, 2, Tones(72, speech));
    // Task 3: speech 1-5 s and 9-20 s: a pause of about 4 s.
    WriteAnswer(folder, 3, Tones(22, {{1, 5}, {9, 20}}));

    const RecordFigures figures = AnalyseRecord(folder);
    EXPECT_FALSE(figures.answers[0].present);
    EXPECT_FALSE(figures.reading.analysed);
    EXPECT_FALSE(figures.reading.note.isEmpty());
    ASSERT_TRUE(figures.dialogue.analysed) << figures.dialogue.note.toStdString();
    // The half second allows for the speech detector not finding the edges of a tone exactly.
    for (int w = 0; w < 6; ++w)
        EXPECT_NEAR(figures.dialogue.secondsSpoken[w], w == 2 ? 0.0 : 1.0 + w, 0.5) << w;
    EXPECT_EQ(figures.dialogue.emptyAnswers, 1);
    EXPECT_TRUE(figures.answers[2].present);
    EXPECT_NEAR(figures.answers[2].lengthS, 22, 0.01);
    // 4 s from the first stretch and 11 s from the second; the silence of 5 to 9 s between them is
    // the pause checked next.
    EXPECT_NEAR(figures.monologue.secondsSpoken, 15, 1);
    EXPECT_NEAR(figures.monologue.longestPauseS, 4, 0.5);
    EXPECT_TRUE(figures.monologue.withinTime);
    // Without the recogniser the word count is missing, and the note says why, naming the module.
    EXPECT_TRUE(figures.monologue.note.contains(QStringLiteral("liborvik_speech.so"))) << figures.monologue.note.toStdString();
    EXPECT_EQ(figures.monologue.approxWords, 0);
}

TEST(RecordFigures, MissingRecogniserIsExplainedOnce)
{
    ScratchEnvironment scratch;
    EnvOverride noModule("ORVIK_SPEECH_MODULE", QByteArray("/nonexistent/liborvik_speech.so"));
    WriteAnswer(scratch.root(), 1, Tones(3, {{0.5, 2.5}}));
    WriteAnswer(scratch.root(), 3, Tones(3, {{0.5, 2.5}}));
    // With the text kept and speech in answer 1, the reading needs the recogniser just as the
    // monologue does, so both run into the missing module.
    ASSERT_TRUE(WriteAnswerFacts(scratch.root(), {QStringLiteral("V"), QStringLiteral("How do bees dance?"), {}}));
    const RecordFigures figures = AnalyseRecord(scratch.root());
    EXPECT_FALSE(figures.reading.analysed);
    EXPECT_TRUE(figures.reading.note.contains(QStringLiteral("liborvik_speech.so"))) << figures.reading.note.toStdString();
    // Times and pauses come from the sound alone, so the monologue counts as analysed even though
    // its words could not be counted.
    EXPECT_TRUE(figures.monologue.analysed);
    EXPECT_FALSE(figures.monologue.note.contains(QStringLiteral("liborvik_speech.so")));
    // The module is named once, in the note of the reading; the monologue's note only refers to
    // answer 1. In the test before this one there was no answer 1, and the monologue's note named
    // the module itself.
    EXPECT_TRUE(figures.monologue.note.contains(QStringLiteral("см. ответ 1")));
}

// A monologue of 150 s keeps within the time of a run with extended time only.
TEST(RecordFigures, ExtendedTimeLengthensTheTimeLimits)
{
    EnvOverride noModule("ORVIK_SPEECH_MODULE", QByteArray("/nonexistent/liborvik_speech.so"));
    for (const int percent : {100, 150}) {
        ScratchEnvironment scratch;
        AnswerFacts facts;
        facts.timePercent = percent;
        ASSERT_TRUE(WriteAnswerFacts(scratch.root(), facts));
        std::vector<std::pair<double, double>> speech; // phrases of 4 s up to 150 s
        // Thirty phrases with pauses of 1 s, the first at 1 to 5 s and the last at 146 to 150 s.
        for (double t = 1; t < 150; t += 5)
            speech.emplace_back(t, t + 4);
        WriteAnswer(scratch.root(), 3, Tones(155, speech));
        const RecordFigures figures = AnalyseRecord(scratch.root());
        EXPECT_EQ(figures.timePercent, percent);
        // An answer phase of 120 s becomes 180 s at 150 percent, so speech up to 150 s is over the
        // first limit and within the second.
        EXPECT_EQ(figures.monologue.withinTime, percent == 150) << percent;
    }
}

// A record folder from another account or computer: its files are read only when they are regular
// files of the folder itself, within an answer's size; pipes, links and huge files return at once
// as missing (a huge answer marked so), never hang or exhaust memory.
TEST(RecordFigures, HostileFilesOfAFolderAreNotRead)
{
    ScratchEnvironment scratch, elsewhere;
    EnvOverride noModule("ORVIK_SPEECH_MODULE", QByteArray("/nonexistent/liborvik_speech.so"));
    const QString folder = scratch.root();
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so code that simply opened these names would hang the test.
    const auto fifo = [](const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    ASSERT_TRUE(fifo(folder + QStringLiteral("/Answer1.wav")));
    ASSERT_TRUE(fifo(folder + QStringLiteral("/Answers.json")));
    ASSERT_TRUE(fifo(folder + QStringLiteral("/Figures.json")));
    // A real answer elsewhere, reached only through a link; a huge sparse one.
    WriteAnswer(elsewhere.root(), 2, Tones(3, {{0.5, 2.5}}));
    // The target is a proper recording, so only the link itself can be the reason for leaving it
    // out.
    ASSERT_TRUE(QFile::link(elsewhere.root() + QStringLiteral("/Answer2.wav"), folder + QStringLiteral("/Answer2.wav")));
    // The file starts as a valid answer and is then stretched to 1 GiB: its header is in order,
    // and only its size rules it out.
    WriteAnswer(folder, 3, Tones(1, {{0.2, 0.8}}));
    QFile huge(folder + QStringLiteral("/Answer3.wav"));
    ASSERT_TRUE(huge.resize(qint64(1) << 30));

    EXPECT_FALSE(ReadAnswerFacts(folder));
    EXPECT_FALSE(ReadKeptFigures(folder));
    const RecordFigures figures = AnalyseRecord(folder);
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(figures.answers[k].present) << k;
    // A pipe or a link counts as a missing answer with no reason given; only the file that is too
    // large leaves a text.
    EXPECT_TRUE(figures.answerProblems[0].isEmpty());
    EXPECT_TRUE(figures.answerProblems[1].isEmpty());
    EXPECT_EQ(figures.answerProblems[2], QStringLiteral("слишком большой файл"));
    // Kept and read back, the mark stays.
    const auto back = FromJson(ToJson(figures));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->answerProblems[2], QStringLiteral("слишком большой файл"));
}

TEST(RecordFigures, NoWindowsKeptIsANoteNotAGuess)
{
    ScratchEnvironment scratch;
    WriteAnswer(scratch.root(), 2, Tones(5, {{1, 3}}));
    const RecordFigures figures = AnalyseRecord(scratch.root());
    // The recording itself is fine and is reported as present. Without Answers.json nothing says
    // where the six answers lie, so the dialogue is not analysed and the note takes the place of
    // figures.
    EXPECT_TRUE(figures.answers[1].present);
    EXPECT_FALSE(figures.dialogue.analysed);
    EXPECT_FALSE(figures.dialogue.note.isEmpty());
}

TEST(RecordFigures, DamagedAnswerIsAbsentNotAnError)
{
    ScratchEnvironment scratch;
    // Starts like a WAV file but holds no usable format or data after that.
    WriteFileBytes(scratch.root() + QStringLiteral("/Answer1.wav"), "RIFF....WAVEjunk");
    const RecordFigures figures = AnalyseRecord(scratch.root());
    EXPECT_FALSE(figures.answers[0].present);
    EXPECT_FALSE(figures.reading.analysed);
    EXPECT_TRUE(figures.reading.note.contains(u'1'));
}

TEST(RecordFigures, JsonRoundTrip)
{
    RecordFigures f;
    f.answers[0] = {true, 119.5, 100.25};
    f.reading.analysed = true;
    f.reading.wordsInText = 3;
    f.reading.wordsRead = 2;
    f.reading.share = 2.0 / 3;
    f.reading.wordsPerMinute = 120;
    f.reading.secondsSpoken = 1;
    f.reading.withinTime = true;
    f.reading.skipped = QStringList{QStringLiteral("bees")};
    f.reading.words = {{QStringLiteral("How"), TextWord::Read}, {QStringLiteral("bees"), TextWord::Skipped},
                       {QStringLiteral("Zorb"), TextWord::NotScored}};
    f.dialogue.analysed = true;
    f.dialogue.secondsSpoken = {1, 2, 0, 4, 5, 6};
    f.dialogue.emptyAnswers = 1;
    f.monologue.note = QStringLiteral("<примечание>");
    f.monologue.longestPauseS = 3.5;
    f.monologue.approxWords = 200;
    f.timePercent = 150;
    const QJsonObject json = ToJson(f);
    // Goes through the written bytes and not just the object, so the escaping of the note and the
    // digits of 2/3 are tested too.
    const auto back = FromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    ASSERT_TRUE(back);
    // Comparing the JSON of both covers each field that ToJson writes. A new field that ToJson
    // leaves out would not be noticed here.
    EXPECT_EQ(ToJson(*back), json);
    EXPECT_EQ(back->reading.words[2].mark, TextWord::NotScored);
    // A value of the wrong kind where the answers belong makes the whole object unusable, unlike a
    // number out of range, which is only corrected.
    EXPECT_FALSE(FromJson(QJsonObject{{QStringLiteral("answers"), 1}}));
}

TEST(RecordFigures, KeptFiguresAreValidOnlyWhileNewerThanTheAnswers)
{
    ScratchEnvironment scratch;
    const QString folder = scratch.root();
    WriteAnswer(folder, 2, Tones(4, {{1, 3}}));
    // The kept file has to be strictly newer than the answers. Without the pause both could fall
    // into the same millisecond and the figures would count as stale.
    QThread::msleep(20);
    RecordFigures f;
    // A marker that analysis could not give here, as there is no answer 3. Finding 42 later proves
    // that the kept file was used, and 0 that the figures were computed again.
    f.monologue.approxWords = 42;
    ASSERT_TRUE(KeepFigures(folder, f));
    auto kept = ReadKeptFigures(folder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->monologue.approxWords, 42);
    EXPECT_EQ(KeptOrAnalysedFigures(folder).monologue.approxWords, 42);

    // A newer answer makes the kept figures stale: they are computed again and kept anew (an
    // answer that needs no recogniser: task 2 without its windows kept).
    QThread::msleep(20);
    WriteAnswer(folder, 2, Tones(4, {{1, 3}}));
    EXPECT_FALSE(ReadKeptFigures(folder));
    QThread::msleep(20); // file times within one millisecond count as stale
    EnvOverride noModule("ORVIK_SPEECH_MODULE", QByteArray("/nonexistent/liborvik_speech.so"));
    const RecordFigures fresh = KeptOrAnalysedFigures(folder);
    EXPECT_EQ(fresh.monologue.approxWords, 0);
    EXPECT_NEAR(fresh.answers[1].talkS, 2, 0.5);
    // Read from the file once more: the fresh figures were not only returned but also replaced the
    // stale ones.
    const auto keptAnew = ReadKeptFigures(folder);
    ASSERT_TRUE(keptAnew);
    EXPECT_NEAR(keptAnew->answers[1].talkS, 2, 0.5);

    // A kept file that is not ours is ignored.
    WriteFileBytes(folder + QStringLiteral("/Figures.json"), "[1,2,3]");
    // An array is valid JSON but not the object that figures are kept as.
    EXPECT_FALSE(ReadKeptFigures(folder));
}

// Figures that failed because of this computer (here the recogniser missing) are shown but never
// kept, and a kept file stays as it was; figures that the answers themselves decide are kept.
TEST(RecordFigures, FailuresOfThisComputerAreNotKept)
{
    EnvOverride noModule("ORVIK_SPEECH_MODULE", QByteArray("/nonexistent/liborvik_speech.so"));
    struct Case {
        const char *name;
        std::vector<int> speaking;  // answers with speech
        std::vector<int> silent;    // answers without
        QString text;               // task 1 text kept, if any
        bool kept;
    };
    // Figures are kept when any computer would reach the same result. Without a text, or with a
    // text like "..." that has no words, there is nothing to recognise, and silence has no words
    // to count. Only the first two cases really need the recogniser, so only they fail here.
    const Case cases[] = {
        {"a reading to recognise", {1}, {}, QStringLiteral("How do bees dance?"), false},
        {"a monologue to count", {3}, {}, {}, false},
        {"a reading without its text kept", {1}, {3}, {}, true},
        {"a silent monologue", {2}, {3}, {}, true},
        {"a text without words", {1}, {}, QStringLiteral("..."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchEnvironment scratch;
        const QString folder = scratch.root();
        for (int k : c.speaking)
            WriteAnswer(folder, k, Tones(3, {{0.5, 2.5}}));
        // No ranges, so the file is present and full length but holds only silence; a missing file
        // would be a different case.
        for (int k : c.silent)
            WriteAnswer(folder, k, Tones(3, {}));
        // With no text the facts file is not written at all, so its absence is part of these
        // cases.
        if (!c.text.isEmpty()) {
            ASSERT_TRUE(WriteAnswerFacts(folder, {QStringLiteral("V"), c.text, {}}));
        }
        const RecordFigures figures = KeptOrAnalysedFigures(folder);
        EXPECT_EQ(FailedOnThisComputer(figures), !c.kept);
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/Figures.json")), c.kept);
        if (!c.kept) { // shown this time with the reason
            // The reason stands in the note of the reading or of the monologue, depending on the
            // case, so both are searched together.
            EXPECT_TRUE((figures.reading.note + figures.monologue.note).contains(QStringLiteral("liborvik_speech.so")));
        }
    }

    // An older kept file, stale now, is left as it was.
    ScratchEnvironment scratch;
    const QString folder = scratch.root();
    WriteAnswer(folder, 3, Tones(3, {{0.5, 2.5}}));
    QThread::msleep(20);
    RecordFigures old;
    old.monologue.approxWords = 42;
    ASSERT_TRUE(KeepFigures(folder, old));
    const QByteArray keptBytes = ReadFileBytes(folder + QStringLiteral("/Figures.json"));
    // This pause makes the answer written next newer than the kept file, so the figures have to be
    // computed again.
    QThread::msleep(20);
    WriteAnswer(folder, 3, Tones(3, {{0.5, 2.5}}));
    QThread::msleep(20);
    const RecordFigures figures = KeptOrAnalysedFigures(folder);
    EXPECT_TRUE(figures.monologue.failed);
    EXPECT_EQ(figures.monologue.approxWords, 0);
    // Compared byte for byte: the failed attempt must neither overwrite nor remove the earlier
    // figures, even though they are stale.
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/Figures.json")), keptBytes);
}

TEST(RecordFigures, ReadOnlyFolderIsOnlyNotKept)
{
    // Permission bits do not hold root back, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    ScratchEnvironment scratch;
    const QString folder = scratch.root() + QStringLiteral("/ro");
    QDir().mkpath(folder);
    // Without the write bit the folder can be entered and listed, but no file can be created in
    // it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(KeepFigures(folder, RecordFigures{}));
    // Removing files from a folder needs write permission on it, so the permission is given back
    // before the scratch folder goes.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(RecordFigures, KeptFileFromElsewhereIsBroughtIntoRange)
{
    // Each number is outside what an analysis could give: negative times and counts, more words
    // read than the text has, a share above one, more empty answers than there are windows.
    const QJsonObject hostile = QJsonDocument::fromJson(
        R"({"answers":[{"length_s":-4},{"talk_s":1e300},{}],
            "reading":{"share":7,"words_in_text":10,"words_read":50,"words_per_minute":-3},
            "dialogue":{"seconds_spoken":[-1,2,3,4,5,6],"empty_answers":99},
            "monologue":{"longest_pause_s":-2,"approx_words":-7}})").object();
    // Values out of range are brought back one by one and do not make the file unreadable.
    const auto f = FromJson(hostile);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->answers[0].lengthS, 0);
    // A length of time is held to one day at most, so 1e300 cannot reach code that formats or
    // converts it.
    EXPECT_LE(f->answers[1].talkS, 24 * 3600.0);
    EXPECT_EQ(f->reading.share, 1.0);
    // Limited by the text's own 10 words, so the count of words read can never exceed the words
    // there were.
    EXPECT_EQ(f->reading.wordsRead, 10);
    EXPECT_EQ(f->reading.wordsPerMinute, 0);
    EXPECT_EQ(f->dialogue.secondsSpoken[0], 0);
    // Task 2 has six windows, so 99 comes down to 6.
    EXPECT_EQ(f->dialogue.emptyAnswers, 6);
    EXPECT_EQ(f->monologue.longestPauseS, 0);
    EXPECT_EQ(f->monologue.approxWords, 0);
}
