// The page description as the Page information dialog's edit control takes
// it: a carriage return before every line feed, and no more than the edit
// is given to hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kPageInfoTextLimit = 2045;

// `description` is the page decoder's text (8-bit, any bytes).
std::string prepare_page_info_text(const std::string& description);

// The description followed by the page's warnings (what its decoding found
// wrong without failing the page), under a "Warnings:" line; the description
// alone when there are none.
std::string with_page_warnings(const std::string& description,
                               const std::vector<std::string>& warnings);

// The status bar's line for a page with warnings: the first one, and how many
// more Page information lists; empty without warnings.
std::string page_warning_status(const std::vector<std::string>& warnings);
