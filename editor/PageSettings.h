// The page settings a browser applies when it opens the page, as the
// document keeps them, and what an undo or redo must refresh.
#pragma once

// Start-up zoom codes; Default is "not set".
enum class ZoomCode {
  Z300 = 40030,
  Z150 = 40031,
  Z100 = 40032,
  Z75 = 40033,
  Z50 = 40034,
  Z25 = 40035,
  FitWidth = 40036,
  FitPage = 40037,
  Default = 40040
};

// Start-up display mode codes; Default is "not set".
enum class StartupMode {
  Color = 0,
  BlackAndWhite = 1,
  Background = 2,
  Foreground = 3,
  Default = 4
};

// What an undone or redone step must refresh on screen.
enum class UndoKind { Nothing = 0, Repaint = 1, Relayout = 3 };

// Page alignment codes: horizontal Left, Center, Right; vertical Top,
// Center, Bottom.
enum class Alignment { Left = 1, Right = 2, Top = 3, Bottom = 4, Center = 5 };
