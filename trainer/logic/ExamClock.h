#pragma once
// Plain rules of the timed examination run: the "mm:ss" clocks, the five-second count-down,
// the timed phases of tasks 1 and 3, the task 2 sound files and header titles, the tick length.
#include "Pages.h"

#include <QString>

#include <array>
#include <utility>

// One second off a clock text "mm:ss". Only the seconds count down; "01:" turns into "00:59"
// when the seconds reach 0 (01:01 becomes 00:59 within one step). "00:00" stays. A text that is
// not of the form "mm:ss" is returned unchanged.
QString StepDownClock(const QString &clock);

// Integer value of the count-down digits ("05" → 5); 0 for a text that is not a number.
int CountDownValue(const QString &digits);
// The digits after one count-down tick from `value` (> 0): "0" followed by value − 1.
QString CountDownNext(int value);
// The digits a count-down starts with.
inline const QString CountDownStart = QStringLiteral("05");

// The thirteen steps of a run, in their order; a step's value is its number NumTask.
namespace step {
enum Step : int {
    None = 0,
    Task1Preparation = 1,
    Task1Answer = 2,
    Task2Preparation = 3,
    Task2Introduction = 4,
    Task2Question1 = 5, // questions 1 to 6: steps 5 to 10
    Task2Question6 = 10,
    Task2Closing = 11,
    Task3Preparation = 12,
    Task3Answer = 13,
};
} // namespace step

// Cue names as handed to the cue player (files in the "Sound" folder of the resource root).
namespace cue {
inline const QString ReadyToStart = QStringLiteral("Ready to Start.wav");
inline const QString StartSpeaking = QStringLiteral("Start speaking.wav");
inline const QString Task1 = QStringLiteral("Task1.wav");
inline const QString Task2 = QStringLiteral("Task2.wav");
inline const QString Task3 = QStringLiteral("Task3.wav");
inline const QString RecOn = QStringLiteral("RecOnSound.wav");
// Time left in an answer: 30 s, 10 s, and the answer to the student's question (F2).
inline const QString Time30 = QStringLiteral("Time30.wav");
inline const QString Time10 = QStringLiteral("Time10.wav");
inline const QString TimeAsked = QStringLiteral("TimeAsked.wav");
} // namespace cue

// The cue played when the count-down before step `numTask` shows 3: "Ready to Start.wav" before
// step 1, "Start speaking.wav" before steps 2 and 13, none (empty) before the others.
QString CountDownCue(int numTask);

// A phase of tasks 1 and 3 that counts a fixed number of ticks on its clock and bar.
struct TimedPhase {
    step::Step numTask;  // 1, 2, 12 or 13; task 2: 3 and its first question step
    int page;            // page index of the main window
    QString clockStart;  // clock text at the beginning
    int ticks;           // bar maximum: the phase ends on this tick
    QString startCue;    // cue at the beginning (empty: none)
    QString answerFile;  // recorded answer (empty: preparation)
};
// The phase of step `numTask`, or nullptr for the task 2 steps (3 to 11) and anything else.
const TimedPhase *FindTimedPhase(int numTask);
// Task 2 from the same table: its preparation (step 3) and each question window (steps 5 to 10,
// and the closing words of step 11 on the same clock); the window's cue sounds before a question
// and its answer file is recorded through all of them.
const TimedPhase &Task2Preparation();
const TimedPhase &Task2Window();

// Task 2.
inline constexpr int Task2PrepTicks = 20;
inline constexpr int Task2WindowTicks = 40;
// Steps 4 and 11 end at the latest this long after their file's length, even when the player
// never reports the end.
inline constexpr qint64 Task2EndGraceMs = 5000;
// The variant sound played in step `numTask`: 4 → "1.mp3" (introduction), 5..10 → "2.mp3".."7.mp3"
// (questions 1 to 6), 11 → "8.mp3" (closing words); empty for other steps.
QString Task2SoundFile(int numTask);
// Header title while question k (1..6) is asked: "Task 2 Question k".
QString Task2QuestionTitle(int question);

// How long the phases of a run last: the standard times, or extended for students who are given
// more time. Every preparation and answer phase (task 2's preparation and answer windows too)
// lasts that many times as long, rounded to whole seconds; the count-downs keep their five
// seconds and the task 2 recordings play as they are.
enum class ExamTime { Normal, OneAndHalf, Double };
struct ExamTimeOption {
    ExamTime time;
    int percent;     // the stored setting "ExamTime" and the answers' "Answers.json"
    QString caption; // as offered to the student
    QString mark;    // in the header band during the run (empty: nothing shown)
};
// "обычное", "увеличенное ×1,5", "увеличенное ×2", in that order.
const std::array<ExamTimeOption, 3> &ExamTimeOptions();
const ExamTimeOption &ExamTimeOptionOf(ExamTime time);
// The option stored as `percent`; Normal for any other value.
ExamTime ExamTimeFromPercent(int percent);
// `seconds` at this time, rounded to whole seconds.
int ScaledSeconds(int seconds, ExamTime time);
// The phase as it runs at this time: its ticks scaled, its clock starting that much later.
TimedPhase ScaledPhase(const TimedPhase &phase, ExamTime time);
// "mm:ss" of a number of seconds (0 for less).
QString ClockText(int seconds);
// One second off a "mm:ss" clock of any length (the extended clocks start above 01:59):
// 02:00 becomes 01:59, 00:00 stays. A text that is not a clock is returned unchanged.
QString StepDownLongClock(const QString &clock);
// The cue due in an answer phase of `ticks` ticks when `left` are left: Time30 in phases longer
// than a minute, Time10 in every answer phase; empty otherwise.
QString TimeLeftCue(int ticks, int left);
// The accessible name of a page's clock: "Preparation: 01:27 left", "Answer: 01:27 left", the
// count-down's "Be ready in 4 seconds"; empty for other pages.
QString ClockAccessibleName(int page, const QString &clock);

// Header band texts.
namespace header {
inline const QString Task1 = QStringLiteral("Task 1");
inline const QString Task2 = QStringLiteral("Task 2");
inline const QString Task3 = QStringLiteral("Task 3");
inline const QString Assistant = QStringLiteral("Task 2 Electronic assistant");
inline const QString Prep13 = QStringLiteral("Preparation 01:30");
inline const QString Answer13 = QStringLiteral("Answer 02:00");
inline const QString Prep2 = QStringLiteral("Preparation 00:54");
inline const QString Answer2 = QStringLiteral("Answer 05:42");
} // namespace header
// The header's preparation and answer times of tasks 1 and 3, and of task 2, at this time
// (Normal: the texts above).
std::pair<QString, QString> HeaderTimes13(ExamTime time);
std::pair<QString, QString> HeaderTimes2(ExamTime time);


// Tick length of the count-down and phase timers in milliseconds: the value of the environment
// variable ORVIK_TICK_MS when it holds a whole number from 1 to 1000, otherwise 1000.
int ExamTickMs();
