/*
 * Prepares page descriptions and decoder warnings for display. with_page_warnings appends the
 * warning list, prepare_page_info_text converts line ends within the size limit, and
 * page_warning_status makes the short one-line form.
 */
#include "PageInfoText.h"

#include <algorithm>

std::string prepare_page_info_text(const std::string& description) {
  std::string text;
  text.reserve(std::min(description.size() * 2, kPageInfoTextLimit));
  for (const char c : description) {
    if (text.size() >= kPageInfoTextLimit) break;
    if (c == '\n') text += '\r';
    // Checked again because the carriage return may have taken the last free place.
    if (text.size() >= kPageInfoTextLimit) break;
    text += c;
  }
  return text;
}

std::string with_page_warnings(const std::string& description,
                               const std::vector<std::string>& warnings) {
  if (warnings.empty()) return description;
  std::string text = description;
  // Ends an unfinished last line first, so that the next newline makes a blank line before the
  // heading.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += "\nWarnings:\n";
  for (const std::string& w : warnings) text += "  " + w + "\n";
  return text;
}

std::string page_warning_status(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return "";
  std::string line = "Warning: " + warnings.front();
  // Three warnings show the first and "(2 more in Page information)".
  if (warnings.size() > 1)
    line += " (" + std::to_string(warnings.size() - 1) + " more in Page information)";
  return line;
}
