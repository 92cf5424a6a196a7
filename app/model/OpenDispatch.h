// The decision every open hangs on, and the Open dialog's file types, with
// no window system involved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The last component of a path ('/' separated).
std::string_view file_name_of(std::string_view path);

// The text after the last "." of the file name; empty when the file name has
// no "." at all. A dot in a folder name never counts.
std::string_view file_extension_of(std::string_view path);

// True when the file name's extension is "nefo", "nef", "iw44" or "iw4",
// ignoring case.
bool is_nefo_file_name(std::string_view path);

// What the Open command does with the chosen path: Nefo documents are opened,
// anything else is an image to convert. Only the extension decides.
enum class OpenRoute { OpenDocument, Convert };
OpenRoute choose_open_route(std::string_view path);

// The Open dialog's filter string exactly as the dialog is given it:
// description|patterns pairs, patterns separated by ';', ending in "||".
extern const char kOpenFilterString[];

// The default extension of the Open dialog (without the dot).
inline constexpr char kOpenDefaultExtension[] = "nefo";

struct FileFilter {
  std::string description;           // "Nefo File (*.nefo; *.nef)"
  std::vector<std::string> patterns; // {"*.nefo", "*.nef"}
};

// Splits a "description|patterns|...||" string. Incomplete trailing pairs are
// dropped.
std::vector<FileFilter> parse_filter_string(std::string_view text);

// The Open dialog's filters in order (index 0 is the initial choice).
const std::vector<FileFilter>& open_filters();

// One filter in the toolkit's "Description (*.a *.b)" form: the description
// with its own parenthesised pattern list replaced by the real patterns.
std::string to_toolkit_filter(const FileFilter& filter);
