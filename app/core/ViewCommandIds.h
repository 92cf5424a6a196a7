// Ids of the view commands that have no toolbar button: the slide show,
// the page information and the hyperlink items of the view's context menu.
#pragma once

namespace cmd {
inline constexpr int BeginSlideShow = 32843;
inline constexpr int EndSlideShow = 32844;
inline constexpr int PageInformation = 32799;
inline constexpr int HyperlinkEdit = 32806;
inline constexpr int HyperlinkDelete = 32808;
} // namespace cmd
