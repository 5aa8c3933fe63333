#pragma once
// Answers on the finish page: their talk time and waveform, and the teacher's copy.
#include "AnswerReport.h"
#include "SpeechActivity.h"

#include <QString>
#include <vector>

struct AnalysedAnswer {
    qint64 lengthMs = 0;
    SpeechAnalysis speech;
    std::vector<float> peaks;
};

// Reads a recorded answer and finds its speech. Raises the WAV reader's error.
AnalysedAnswer AnalyseAnswerFile(const QString &wavPath, int peakBuckets);

// Makes a new folder below `parentFolder` (never reusing one that exists) holding the three
// answers of `recordFolder` as Ogg Opus files and the page of `report` (whose answer figures
// are filled here). Returns the folder's path. On failure nothing of it is left and an
// OrvikError names what failed. The answers' WAV files are only read.
QString ExportAnswers(const QString &recordFolder, const QString &parentFolder, AnswerReport report);
