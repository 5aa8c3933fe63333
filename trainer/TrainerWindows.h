#pragma once
// The trainer's windows as the program creates them.
class TForm1;

// Creates the main window (Form1), then the windows it owns (Form2, Form5 … Form9), in this
// order, and returns the main window. Shows nothing.
TForm1 *CreateTrainerWindows();

// The same in two steps, for a quicker first paint: the main window with its hidden pages left
// for later (TForm1::SetUpHiddenPages), then, once it has been painted, the windows it owns.
TForm1 *CreateMainWindow();
void CreateOwnedWindows();

// The program's start after the windows are created: shows the main window disabled, waits
// for its first paint, and queues its hidden pages, the windows it owns and its show steps
// (devices, loading window, update check) for the event loop. Each step is an event of its
// own, so an error escaping one reaches the application's error box like any handler's and
// the following steps still run. The main window is deleted when it closes, and the
// application quits then, wherever the closing was started. Run the event loop afterwards.
void ShowMainWindowAndStart(TForm1 *form);
