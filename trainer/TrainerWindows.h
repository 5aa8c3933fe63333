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
