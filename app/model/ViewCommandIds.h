// Ids of the document and view commands that have no toolbar button:
// Close, Save As, the fixed zooms, Goto Page, the slide show, the page information,
// the hyperlink items of the view's context menu and the page settings.
#pragma once

namespace cmd {
inline constexpr int FileClose = 57602;
inline constexpr int FileSaveAs = 57604;
inline constexpr int Zoom300 = 32784;
inline constexpr int Zoom150 = 32792;
inline constexpr int Zoom100 = 32791;
inline constexpr int Zoom75 = 32793;
inline constexpr int Zoom50 = 32794;
inline constexpr int Zoom25 = 32795;
inline constexpr int FitWidth = 32796;
inline constexpr int FitPage = 32797;
inline constexpr int GotoPage = 32848;
inline constexpr int BeginSlideShow = 32843;
inline constexpr int EndSlideShow = 32844;
inline constexpr int PageInformation = 32799;
inline constexpr int HyperlinkEdit = 32806;
inline constexpr int HyperlinkDelete = 32808;
// Page settings of the Edit menu.
inline constexpr int StartupMode = 32802;
inline constexpr int StartupZoom = 32803;
inline constexpr int BackgroundColor = 32804;
inline constexpr int Alignment = 32805;
} // namespace cmd
