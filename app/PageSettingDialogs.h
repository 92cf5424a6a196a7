// The page-setting dialogs: start-up mode, start-up zoom and alignment.
// Each returns true when the user chose a value different from the
// document's, and then stores it in `value` (OK with the same value counts
// as Cancel).
#pragma once

class QWidget;

bool choose_startup_mode(QWidget* parent, int& mode);
bool choose_startup_zoom(QWidget* parent, int& zoom);
bool choose_alignment(QWidget* parent, int& align_h, int& align_v);
