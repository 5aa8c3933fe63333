#pragma once
// Media of the examination run without sound, for the tests that drive the run tick by tick.
// Everything the run asks of it is written down in `log`.
#include "Errors.h"
#include "ExamMedia.h"

#include <QFileInfo>
#include <QString>

#include <map>
#include <set>
#include <vector>

// Files play for the length given in `lengthMs` (fake time); a file missing from the table never
// reports its end; a file in `unopenable` cannot be opened.
class FakeExamMedia : public ExamMedia {
public:
    std::vector<QString> *log = nullptr;
    std::map<QString, qint64> lengthMs;
    std::set<QString> unopenable;
    qint64 now = 0;
    qint64 syncCueMs = 0; // how long a waited-for cue blocks

    void StartAnswerRecording(const QString &fileName) override
    {
        add(QStringLiteral("record ") + QFileInfo(fileName).fileName());
        recordingFile = fileName;
    }
    void FinishAnswerRecording() override { add(QStringLiteral("finish recording")); }
    void AbortAnswerRecording() override { add(QStringLiteral("abort recording")); }
    void PlayCue(const QString &name, bool wait) override
    {
        add(QStringLiteral("cue ") + name + (wait ? QStringLiteral(" (wait)") : QString()));
        if (wait)
            now += syncCueMs;
    }
    void StartMelody() override { add(QStringLiteral("melody")); }
    void ShowFinishPage() override
    {
        add(QStringLiteral("finish page"));
    }
    qint64 OpenIntroduction(const QString &fileName) override
    {
        add(QStringLiteral("open intro ") + QFileInfo(fileName).fileName());
        failIfUnopenable(fileName);
        introFile = QFileInfo(fileName).fileName();
        return lengthOf(introFile, 8000);
    }
    void PlayIntroduction() override { introStart = now; }
    qint64 IntroductionPosition() override { return now - introStart; }
    bool IntroductionStopped() override { return ended(introFile, introStart); }
    void CloseIntroduction() override { add(QStringLiteral("close intro")); }
    qint64 PlayQuestion(const QString &fileName) override
    {
        questionFile = QFileInfo(fileName).fileName();
        add(QStringLiteral("question ") + questionFile);
        failIfUnopenable(fileName);
        questionStart = now;
        return lengthOf(questionFile, 4000);
    }
    bool QuestionStopped() override { return ended(questionFile, questionStart); }
    void CloseQuestion() override { add(QStringLiteral("close question")); }
    qint64 NowMs() override { return now; }

    QString recordingFile;

private:
    void add(const QString &what) { log->push_back(what); }
    void failIfUnopenable(const QString &fileName)
    {
        if (unopenable.count(QFileInfo(fileName).fileName())) {
            add(QStringLiteral("cannot open ") + QFileInfo(fileName).fileName());
            throw OrvikError(QStringLiteral("Не удалось открыть файл «%1»").arg(fileName));
        }
    }
    // The length the player reports; files without an entry report `reported` but never end.
    qint64 lengthOf(const QString &file, qint64 reported) const
    {
        const auto it = lengthMs.find(file);
        return it == lengthMs.end() ? reported : it->second;
    }
    bool ended(const QString &file, qint64 start) const
    {
        const auto it = lengthMs.find(file);
        return it != lengthMs.end() && now - start >= it->second;
    }
    QString introFile, questionFile;
    qint64 introStart = 0, questionStart = 0;
};
