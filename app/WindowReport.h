// For checks of the program in a real window: with ORVEX_WINDOW_REPORT set
// to a file name, the main window writes where it and its document windows
// are to that file a few times a second (one line each), so that a script
// driving it from outside can verify the placement.
#pragma once

class CMainFrame;

// Starts the report when the environment asks for it.
void start_window_report(CMainFrame* main);
