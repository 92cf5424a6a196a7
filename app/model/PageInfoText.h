// The page description as the Page information dialog's edit control takes
// it: a carriage return before every line feed, and no more than the edit
// is given to hold.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kPageInfoTextLimit = 2045;

// `description` is the page decoder's text (8-bit, any bytes).
std::string prepare_page_info_text(const std::string& description);
