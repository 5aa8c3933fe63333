#pragma once
// The main window's pages by their index in its page control (PageControl1).
namespace page {
enum Index : int {
    Start = 0,       // identification, variant choice, tools
    Sound = 1,       // devices, volumes, level meter
    Music = 2,       // melody choice and previews
    CountDown = 3,   // five-second count-down
    Instr = 4,       // general instructions
    Task1Intro = 5,
    Task2Intro = 6,
    Task3Intro = 7,
    Closing = 8,     // shown by no step of the flow
    PreStart = 9,    // "Start Test"
    Task1Prep = 10,
    Task1Rec = 11,
    Task2Prep = 12,
    Task2Rec = 13,
    Task3Prep = 14,
    Finish = 15,     // the answers' lengths and playback rows
    Task3Rec = 16,
};
inline constexpr int Count = 17;

// The pages on which an answer is recorded.
constexpr bool IsAnswerPage(int index) { return index == Task1Rec || index == Task2Rec || index == Task3Rec; }
} // namespace page
