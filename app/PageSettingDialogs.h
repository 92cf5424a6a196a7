// The page-setting dialogs: start-up mode, start-up zoom and alignment.
// Each returns true when the user chose a value different from the
// document's, and then stores it in `value` (OK with the same value counts
// as Cancel).
#pragma once

#include "PageSettings.h"

class QWidget;

bool choose_startup_mode(QWidget* parent, StartupMode& mode);
bool choose_startup_zoom(QWidget* parent, ZoomCode& zoom);
bool choose_alignment(QWidget* parent, Alignment& align_h, Alignment& align_v);
