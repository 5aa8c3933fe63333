#pragma once
// Figures of one student's recorded answers (a record folder holding "Answer1.wav" to
// "Answer3.wav"): what the finish page, the teacher's copy, the teacher's window and orvik-check
// show. Everything here is measured from the recordings; pronunciation and intonation are not
// judged.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace feedback {

// One answer file.
struct AnswerFigures {
    bool present = false;   // the file exists and is a readable answer
    double lengthS = 0;     // length of the recording
    double talkS = 0;       // seconds of speech in it
};

// A word of the task 1 text, in order, for the view with the skipped words marked.
struct TextWord {
    QString text;            // as it stands in the text, punctuation stripped
    enum Mark { Read, Skipped, NotScored } mark = Skipped; // NotScored: no pronunciation known
};

// Task 1: the reading aloud, recognised against the task's own text.
struct ReadingFigures {
    bool analysed = false;   // false: see `note` (no text kept, recogniser missing, ...)
    QString note;            // why not analysed (or what was left out), in Russian, for the student or teacher
    int wordsInText = 0;     // scored words of the text
    int wordsRead = 0;
    double share = 0;        // wordsRead / wordsInText, 0..1
    double wordsPerMinute = 0; // over the seconds spoken
    double secondsSpoken = 0;
    bool withinTime = false; // the reading ended within the task's 2 minutes
    QStringList skipped;     // the skipped stretches, as text
    std::vector<TextWord> words;
    // Not analysed because of this computer, not of the answer: the recogniser or its model
    // missing, the temporary folder not writable, recognition failed or stopped. Such figures
    // are shown but never kept, so the answer is analysed again once the cause is gone.
    bool failed = false;
};

// Task 2: the seconds spoken in each of the six answer windows of the one recording.
struct DialogueFigures {
    bool analysed = false;
    QString note;
    std::array<double, 6> secondsSpoken{};
    int emptyAnswers = 0;    // windows with (almost) no speech
};

// Task 3: the monologue.
struct MonologueFigures {
    bool analysed = false;
    QString note;
    double secondsSpoken = 0;
    double longestPauseS = 0;
    bool withinTime = false;     // spoke no longer than the 2 minutes asked
    int approxWords = 0;         // free recognition: approximate
    double approxWordsPerMinute = 0;
    bool failed = false;         // the word count failed on this computer (as ReadingFigures::failed)
};

struct RecordFigures {
    std::array<AnswerFigures, 3> answers;
    // Why an answer file that is there was not read ("слишком большой файл"), else empty.
    std::array<QString, 3> answerProblems;
    ReadingFigures reading;
    DialogueFigures dialogue;
    MonologueFigures monologue;
    // The run's time in percent of the standard (Answers.json): 100, or 150 and 200 for
    // extended time, which lengthens the answers' time limits.
    int timePercent = 100;
};

// Analyses the answers of a record folder (slow: speech recognition; call it on a worker
// thread). Never throws for a missing or damaged answer: that answer is marked absent or not
// analysed with a note. The WAV files are only read.
RecordFigures AnalyseRecord(const QString &recordFolder);
// The same, ended early (figures not analysed) when `stop` becomes true: for a worker whose
// result is no longer wanted.
RecordFigures AnalyseRecord(const QString &recordFolder, const std::atomic<bool> *stop);

// The figures kept beside the answers, when they are newer than every answer file; otherwise
// nothing (they must be computed again).
std::optional<RecordFigures> ReadKeptFigures(const QString &recordFolder);
// Keeps the figures beside the answers (replacing the file atomically). Returns false when the
// folder cannot be written (a read-only share): the figures are then only not kept.
bool KeepFigures(const QString &recordFolder, const RecordFigures &figures);
// ReadKeptFigures, else AnalyseRecord followed by KeepFigures unless the analysis failed on this
// computer (FailedOnThisComputer: those figures are returned, not kept, and a kept file stays as it was).
RecordFigures KeptOrAnalysedFigures(const QString &recordFolder);
// The same with a stop flag; figures ended early are not kept.
RecordFigures KeptOrAnalysedFigures(const QString &recordFolder, const std::atomic<bool> *stop);

// Whether any figure failed because of this computer rather than the answers (see
// ReadingFigures::failed): such figures are not kept.
bool FailedOnThisComputer(const RecordFigures &figures);

// JSON, the form of orvik-check and of the kept file.
QJsonObject ToJson(const RecordFigures &figures);
std::optional<RecordFigures> FromJson(const QJsonObject &object);
// The task 1 figures alone (orvik-check reading); `withWords` adds the text's words and marks.
QJsonObject ReadingToJson(const ReadingFigures &reading, bool withWords);

} // namespace feedback
