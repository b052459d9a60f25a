#pragma once
// The program's start-up after the single-instance check: boots the toolkit
// with the program's resources and widgets, sends the start report, creates
// and initialises the main window, shows it, runs the message loop until the
// main window is destroyed, and tears the toolkit down in reverse order.
// Returns the loop's exit code, or 0 when the resources cannot be loaded.
class CSingleInstance;

int RunApp(CSingleInstance& instance);
