#pragma once
// The reading check: the task's text as words and sentences, the dictionary and the bigram
// language model made from it, and the alignment of the recognised words with the text.
#include "RecordFigures.h"
#include "SpeechActivity.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace feedback {

// The most words of a text the reading check looks at. A text to read aloud in two minutes has
// some 100 to 250 words; ten times that leaves a wide margin for any real one, and keeps the
// dictionary, the language model and the alignment (text words times heard words) small when a
// variant's text is far longer than a task can be.
inline constexpr std::size_t kMaxReadingWords = 2000;

// The text to read: its words in order, each with its sentence and its dictionary key (lower
// case; empty when the dictionary has no pronunciation for it: the word is not scored).
struct TextToRead {
    std::vector<TextWord> words;
    std::vector<QString> keys;
    std::vector<int> sentence;
    bool cut = false; // the text had more than the words kept
};
// Splits the text into words (letters, digits, inner apostrophes and hyphens) and sentences
// (ended by . ! ?); keys are the lower-case words, not yet looked up. Only the first `maxWords`
// words are kept (`cut` says when there were more); the rest of the text is not looked at.
TextToRead SplitText(const QString &text, std::size_t maxWords = kMaxReadingWords);

// Looks the words up in a CMU-format dictionary ("word PH ONES", variants "word(2) ..."): a key
// the dictionary lacks is tried in its American spelling (-re, -our, -ise), else emptied and
// its word marked NotScored. Returns the dictionary lines of the keys found.
QByteArray LookUpWords(TextToRead &text, const QString &dictionaryPath);

// The one-phone words ("ph_aa" ... "ph_zh") of the model's phone set and their dictionary
// lines: with them in the model, speech that is not the text is heard as phones instead of
// being forced into the text's words.
const std::vector<QString> &PhoneWords();
QByteArray PhoneWordsDictionary();

// An ARPA bigram model with back-off (absolute discounting) of the given sentences of keys.
// A word seen once keeps most of its history's mass for its own successor, so the text's order
// is a strong constraint. `phoneWords` share `phoneMass` of the unigram probability and have no
// bigrams.
QByteArray BigramArpa(const std::vector<std::vector<QString>> &sentences, const std::vector<QString> &phoneWords = {},
                      double phoneMass = 0);

// For each text key, whether it is matched by a recognised word in an in-order alignment
// (edit distance). Only runs of at least `minRun` (>= 2) text words matched to consecutive
// heard words are trusted: a lone word, or a short common phrase recognised somewhere in a
// different text, is chance.
std::vector<bool> AlignWithText(const std::vector<QString> &textKeys, const std::vector<QString> &heard,
                                int minRun = 2);
// The alignment itself: for each text key, the index of the heard word it is matched to, or -1.
// Of the alignments with the most matches it is the one found by going back from the ends and
// preferring a match, then skipping a text word, then skipping a heard word. Memory grows with
// the number of words, not with their product.
std::vector<int> AlignedWords(const std::vector<QString> &textKeys, const std::vector<QString> &heard);

// The shortest run of words the reading check trusts.
inline constexpr int kReadingMinRun = 3;

// Adds white noise (a fixed sequence) about 29 dB below the level of the stretches to
// recognise. Clean speech (synthetic, or gated to digital silence) leaves bands of the spectrum
// far emptier than the acoustic model's training recordings ever were; this floor fills them as
// a microphone's own noise would, and is too faint to matter on a real recording.
void AddNoiseFloor(std::vector<int16_t> &samples, const std::vector<std::pair<std::size_t, std::size_t>> &stretches);

// 16 kHz mono samples from PCM bytes in `format` (1-2 channels, 8 or 16 bits).
std::vector<int16_t> To16kMono(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample);
// Mono 16-bit samples at the file's own rate.
std::vector<int16_t> ToMono16(const QByteArray &pcm, int channels, int bitsPerSample);

// The task's 2 minutes of reading.
inline constexpr double kReadingLimitS = 120.0;

// The text of task 1 as HTML with the skipped words struck through and the unscored ones grey,
// followed by what the marks mean; the note alone when the reading was not analysed.
QString MarkedTextHtml(const ReadingFigures &reading);

// The stretches of 16 kHz samples (`sampleCount` in all) to recognise: the spoken spans with
// 200 ms on either side, overlapping ones joined.
std::vector<std::pair<std::size_t, std::size_t>> RecognitionStretches(const std::vector<SpeechSpan> &spans,
                                                                      std::size_t sampleCount);

// The reading check of mono 16-bit samples at `sampleRate` against `text`. Loads the
// recogniser when needed; when it or its model is missing, `note` says so.
// `stop` (may be null) ends it early, not analysed. `limitS` is the answer's time (longer for
// a run with extended time).
ReadingFigures AnalyseReading(const std::vector<int16_t> &samples, int sampleRate, const QString &text,
                              const std::atomic<bool> *stop = nullptr, double limitS = kReadingLimitS);
// The same for an answer file; a file that cannot be read gives a note.
ReadingFigures AnalyseReadingFile(const QString &wavPath, const QString &text);

} // namespace feedback
