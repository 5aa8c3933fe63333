#pragma once
// What the examination run asks of the players, the recorder and the clock. The main window
// drives its real players through it; tests put a fake in place.
#include <QString>
#include <QtGlobal>

class ExamMedia {
public:
    virtual ~ExamMedia() = default;
    virtual void StartAnswerRecording(const QString &fileName) = 0;
    virtual void FinishAnswerRecording() = 0;
    // A cancelled run: a recording under way ends and is kept, a task 2 question stops.
    virtual void AbortAnswerRecording() = 0;
    virtual void PlayCue(const QString &name, bool wait) = 0;
    virtual void StartMelody() = 0;
    virtual void ShowFinishPage() = 0;
    // Task 2 introduction on the recorder: open (returns the length in ms), play, position
    // in ms, whether it has stopped, stop and close.
    virtual qint64 OpenIntroduction(const QString &fileName) = 0;
    virtual void PlayIntroduction() = 0;
    virtual qint64 IntroductionPosition() = 0;
    virtual bool IntroductionStopped() = 0;
    virtual void CloseIntroduction() = 0;
    // Task 2 questions and closing words on the question player: open and play (returns the
    // length in ms), whether it has stopped, stop and close.
    virtual qint64 PlayQuestion(const QString &fileName) = 0;
    virtual bool QuestionStopped() = 0;
    virtual void CloseQuestion() = 0;
    // A monotonic clock in ms, for the upper limit of steps 4 and 11.
    virtual qint64 NowMs() = 0;
};
