/*
 * Sorts a chosen path by its extension and turns the Open dialog's packed filter string into
 * toolkit filters. The route runs from choose_open_route through is_nefo_file_name and
 * file_extension_of down to file_name_of, without touching the disk. The filters start at
 * kOpenFilterString, are parsed once by open_filters, and are rendered singly by
 * to_toolkit_filter.
 */
#include "OpenDispatch.h"

#include <algorithm>
#include <array>
#include <cctype>

const char kOpenFilterString[] =
    "Nefo File (*.nefo; *.nef)|*.nefo;*.nef|iw44 File (*.iw44; *.iw4)|*.iw44;*.iw4|"
    "BMP File (*.bmp)|*.bmp|jpeg File (*.jpeg; *.jpg)|*.jpeg;*.jpg|Gif File (*.gif)|*.gif|"
    "tiff File (*.tiff; *.tif)|*.tiff;*.tif|pnm File (*.ppm; *.pgm; *.pbm)|*.ppm;*.pgm;*.pbm||";

std::string_view file_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder part is cut off first, so "/a.b/page" gives an empty extension, as does "page.". A
// name such as ".nef" counts as extension "nef". The result is a view into `path` and is valid no
// longer than the caller's text.
std::string_view file_extension_of(std::string_view path) {
  const std::string_view name = file_name_of(path);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

static bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
           // through unsigned char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_nefo_file_name(std::string_view path) {
  static constexpr std::array<std::string_view, 4> nefo_extensions = {"nefo", "nef", "iw44", "iw4"};
  const std::string_view ext = file_extension_of(path);
  return std::any_of(nefo_extensions.begin(), nefo_extensions.end(),
                     [ext](std::string_view e) { return equals_ignoring_case(ext, e); });
}

OpenRoute choose_open_route(std::string_view path) {
  return is_nefo_file_name(path) ? OpenRoute::OpenDocument : OpenRoute::Convert;
}

static std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // With <= a separator at the very end still yields a last empty part: "a|" gives "a" and "".
  // When no separator is left, start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    const auto end = text.find(separator, start);
    const auto stop = end == std::string_view::npos ? text.size() : end;
    parts.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return parts;
}

std::vector<FileFilter> parse_filter_string(std::string_view text) {
  std::vector<FileFilter> filters;
  const std::vector<std::string> fields = split(text, '|');
  // Stepping by two with i + 1 checked drops a description that has no pattern field after it.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i].empty()) break; // the "||" terminator
    FileFilter filter;
    filter.description = fields[i];
    for (std::string& pattern : split(fields[i + 1], ';'))
      if (!pattern.empty()) filter.patterns.push_back(std::move(pattern));
    filters.push_back(std::move(filter));
  }
  return filters;
}

const std::vector<FileFilter>& open_filters() {
  // Parsed on the first call; later calls return the same vector, so references to it stay valid.
  static const std::vector<FileFilter> filters = parse_filter_string(kOpenFilterString);
  return filters;
}

std::string to_toolkit_filter(const FileFilter& filter) {
  std::string label = filter.description;
  const auto paren = label.rfind('(');
  // "Nefo File (*.nefo; *.nef)" is cut to "Nefo File", then gets "(*.nefo *.nef)" from the
  // patterns. A parenthesis that doesn't close the description is left alone.
  if (paren != std::string::npos && !label.empty() && label.back() == ')') label.erase(paren);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  std::string result = label + " (";
  for (size_t i = 0; i < filter.patterns.size(); ++i) {
    if (i) result += ' ';
    result += filter.patterns[i];
  }
  return result + ")";
}
