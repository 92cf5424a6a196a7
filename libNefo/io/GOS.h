// Stateless helpers for POSIX file names and their "file:" URLs. '/' is the
// only separator; file URLs are "file://localhost" followed by the absolute,
// escaped path.
#pragma once

#include "core/GString.h"

class GOS {
public:
  GOS() = delete;

  // True when the path exists and is not a directory.
  static bool is_file(const GString& path);
  // True when the path exists and is a directory.
  static bool is_directory(const GString& path);

  // The directory part: "." for a plain name, "/" for a name in the root;
  // trailing separators are ignored.
  static GString dir_name(const GString& path);
  // The last component (empty when the path ends in '/'). A suffix given
  // with or without its leading '.' is removed when it ends the component
  // after a '.', ignoring case: ("page.NEF", ".nef") gives "page".
  static GString base_name(const GString& path, const char* suffix = nullptr);

  // The current directory; raises the system's error text when it is not
  // available.
  static GString current_dir();
  // `path` made absolute against the directory `from` (itself made absolute
  // first) or, when `from` is null or empty, the current directory. "." and
  // ".." components are resolved by name (no symbolic links are followed).
  // Raises "filename length exceeds system limits" beyond the system's path
  // length.
  static GString absolute_path(const GString& path, const char* from = nullptr);

  // "file://localhost" followed by the absolute path, escaped: letters,
  // digits, '/' and "$-_.+!*'(),:" are kept, every other byte becomes %XX.
  static GString file_to_url(const GString& path);
  // The absolute file name of a "file:" URL: %XX sequences are decoded, then
  // "file:", any slashes and an optional "localhost/" are skipped. For any
  // other text, the last component of the decoded text.
  static GString url_to_file(const GString& url);

  // The escaping and decoding used by the two conversions above. Decoding
  // accepts both cases; a '%' not followed by two hexadecimal digits, and
  // "%00", stay as they are.
  static GString encode_reserved(const GString& text);
  static GString decode_reserved(const GString& text);
};
