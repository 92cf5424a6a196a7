// The Preferences command (32800): dialog 145 on the program-wide display
// preferences; when it ends with Cancel every page view is repainted.
#pragma once

class CMainFrame;

// Runs the dialog owned by `main`; returns the dialog's result (QDialog
// codes: Accepted for OK, Rejected for Cancel).
int run_preferences_command(CMainFrame* main);
