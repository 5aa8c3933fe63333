#pragma once
// What the trainer keeps beside a student's answers so that the record folder stands alone
// (the teacher may open it on another computer): the variant's name, the task 1 text, and the
// six answer windows of task 2 in Answer2.wav. The WAV files themselves are never changed.
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace feedback {

struct AnswerFacts {
    QString variant;
    QString readingText;
    // [begin, end) of each answer window, in ms from the start of Answer2.wav.
    std::vector<std::pair<qint64, qint64>> task2WindowsMs;
    // The run's time in percent of the standard: 100, or 150 and 200 for extended time.
    int timePercent = 100;
};

// The time of a run as shown to the teacher: "обычное", "увеличенное ×1,5", "увеличенное ×2".
QString ExamTimeText(int timePercent);

// "Answers.json".
QString AnswerFactsName();
// Nothing when the file is missing or is not ours.
std::optional<AnswerFacts> ReadAnswerFacts(const QString &recordFolder);
// Replaces the file atomically; false when the folder cannot be written.
bool WriteAnswerFacts(const QString &recordFolder, const AnswerFacts &facts);

} // namespace feedback
