// Numeric command ids of the menus, the toolbar and the accelerators. The
// Qt layer keeps them as the data of each QAction.
#pragma once

#include <array>

namespace cmd {
// Application level.
inline constexpr int FileOpen = 57601;
// The values are the keys of the command table, where the first match wins, so no two commands may
// share one. Zero is not available either, since kToolbarLayout uses it for a separator.
inline constexpr int Acquire = 32829;
inline constexpr int SelectSource = 32830;
// Works in the opposite sense to AppState::show_scanner_ui: the item is checked while that flag is
// false.
inline constexpr int QuickLoad = 32839;
inline constexpr int CompressionPreferences = 32838;
inline constexpr int PasteAsNewImage = 57637;
inline constexpr int Preferences = 32800;
inline constexpr int HelpTopics = 57667;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;
// An entry's id is RecentFile1 plus its index from 0 to 3, so other commands must stay out of this
// range.
inline constexpr int RecentFile1 = 57616; // 4 entries: 57616..57619
// The command table spells out one row for each entry. A higher count needs more rows there too:
// RecentFile1 + 4 has none, and find_command would return nullptr for it.
inline constexpr int RecentFileCount = 4;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;
inline constexpr int WindowCascade = 57650;
inline constexpr int WindowTile = 57651;
// This value lies just below WindowCascade, so the three window commands are consecutive but not
// in the order listed.
inline constexpr int WindowArrange = 57649;

// Document and view commands that appear on the toolbar.
inline constexpr int FileSave = 57603;
inline constexpr int FilePrint = 57607;
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57644;
inline constexpr int EditCopy = 57634;
// ViewCommandIds.h adds to the same namespace, so names and values must differ across both
// headers. The value before this one, 32844, is EndSlideShow there.
inline constexpr int Refresh = 32845;
// The three shapes are consecutive, 32771 to 32773, and ZoomIn follows directly at 32774, so a
// range test for shapes has to end at HyperlinkPolygon.
inline constexpr int HyperlinkRect = 32771;
inline constexpr int HyperlinkOval = 32772;
inline constexpr int HyperlinkPolygon = 32773;
// The toolbar groups EditMode and PanMode with the shapes, but their values are far apart. A range
// from HyperlinkRect to EditMode would also take in the zoom, display mode and page commands.
inline constexpr int EditMode = 32859;
inline constexpr int PanMode = 32858;
inline constexpr int ZoomIn = 32774;
inline constexpr int ZoomOut = 32775;
// The display modes have a gap and another order by value: foreground 32779, black and white
// 32780, background 32781, colour 32783. Compare them by name, not by offset.
inline constexpr int ModeColor = 32783;
inline constexpr int ModeBlackAndWhite = 32780;
inline constexpr int ModeForeground = 32779;
inline constexpr int ModeBackground = 32781;
// Listed as on the toolbar, from first page to last. The values do not follow the direction:
// NextPage, 32812, comes before PreviousPage, 32813.
inline constexpr int FirstPage = 32819;
inline constexpr int Back10Pages = 32816;
inline constexpr int PreviousPage = 32813;
inline constexpr int NextPage = 32812;
inline constexpr int Forward10Pages = 32818;
inline constexpr int LastPage = 32820;

// Status bar page pane (also the "refresh the page pane" message).
inline constexpr int PagePane = 59142;
} // namespace cmd

// The main toolbar, left to right; 0 is a separator.
inline constexpr std::array<int, 34> kToolbarLayout = {cmd::FileOpen,
                                                       cmd::FileSave,
                                                       cmd::Acquire,
                                                       0,
                                                       cmd::EditUndo,
                                                       cmd::EditRedo,
                                                       cmd::EditCopy,
                                                       cmd::PasteAsNewImage,
                                                       0,
                                                       cmd::Refresh,
                                                       0,
                                                       cmd::FilePrint,
                                                       cmd::About,
                                                       0,
                                                       cmd::HyperlinkRect,
                                                       cmd::HyperlinkOval,
                                                       cmd::HyperlinkPolygon,
                                                       cmd::EditMode,
                                                       cmd::PanMode,
                                                       0,
                                                       cmd::ZoomIn,
                                                       cmd::ZoomOut,
                                                       0,
                                                       cmd::ModeColor,
                                                       cmd::ModeBlackAndWhite,
                                                       cmd::ModeForeground,
                                                       cmd::ModeBackground,
                                                       0,
                                                       cmd::FirstPage,
                                                       cmd::Back10Pages,
                                                       cmd::PreviousPage,
                                                       cmd::NextPage,
                                                       cmd::Forward10Pages,
                                                       cmd::LastPage};

// Placeholder that sizes the status bar's page pane: "Page" and 22 blanks.
inline constexpr char kPagePanePlaceholder[] = "Page                      ";
