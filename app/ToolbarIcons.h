// Small drawn icons for the toolbar buttons, the window and the splash.
#pragma once

#include <QIcon>
#include <QPixmap>

// The 16 by 15 pixel button picture for a toolbar command (null when the id
// has no button).
QIcon toolbar_icon(int command_id);

// The program's own picture at the given square size.
QPixmap program_picture(int size);
