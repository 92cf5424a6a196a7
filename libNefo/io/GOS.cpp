/*
 * Splits, tests and resolves POSIX path names and converts them to and from "file:" URLs. The file
 * tests and current_dir() ask the system; the other helpers work on the text alone, apart from a
 * relative name that needs the current directory. Both URL conversions rely on absolute_path():
 * file_to_url() resolves the name and then escapes it, while url_to_file() decodes, strips the
 * prefix and then resolves against "/". No state is kept between calls.
 */
#include "io/GOS.h"

#include "core/GException.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char too_long[] = "filename length exceeds system limits";

// Longest path the system accepts, without the terminating NUL.
constexpr int max_path_length = PATH_MAX - 1;

// On failure `mode` stays unset, so it may be read only after a true result, as the && in both
// callers ensures. stat() follows symbolic links: a link to a directory counts as a directory.
bool stat_mode(const GString& path, mode_t& mode) {
  struct stat st;
  if (path.is_empty() || ::stat(path, &st) != 0) return false;
  mode = st.st_mode;
  return true;
}

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

GString to_gstring(const std::string& s) {
  return GString(s.data(), static_cast<int>(s.size()));
}

} // namespace

bool GOS::is_file(const GString& path) {
  mode_t mode;
  return stat_mode(path, mode) && !S_ISDIR(mode);
}

bool GOS::is_directory(const GString& path) {
  mode_t mode;
  return stat_mode(path, mode) && S_ISDIR(mode);
}

GString GOS::dir_name(const GString& path) {
  const char* p = path;
  int n = path.length();
  // The last separator followed by something other than separators.
  int last = -1;
  // For "/a//b/" `last` becomes 3, the slash before 'b'; `end` then backs over the doubled slash
  // to 2, which gives "/a".
  for (int i = 0; i + 1 < n; ++i)
    if (p[i] == '/' && p[i + 1] != '/') last = i;
  if (last < 0) return (n > 0 && p[0] == '/') ? GString("/") : GString(".");
  int end = last;
  while (end > 0 && p[end - 1] == '/') --end;
  if (end == 0) return GString("/");
  return GString(p, end);
}

GString GOS::base_name(const GString& path, const char* suffix) {
  GString name = path.substr(path.rsearch('/') + 1);
  if (!suffix || !*suffix) return name;
  if (*suffix == '.') ++suffix;
  int n = static_cast<int>(std::strlen(suffix));
  int len = name.length();
  if (n == 0 || len <= n) return name;
  const char* tail = static_cast<const char*>(name) + (len - n);
  // The length test above keeps tail[-1] inside the name. For "page.NEF" and "nef", `tail` starts
  // at index 5, index 4 holds the '.', and the first 4 characters remain.
  if (tail[-1] != '.') return name;
  for (int i = 0; i < n; ++i)
    if (lower(tail[i]) != lower(suffix[i])) return name;
  return name.substr(0, len - n - 1);
}

GString GOS::current_dir() {
  char buffer[PATH_MAX + 1];
  if (!::getcwd(buffer, sizeof(buffer))) {
    if (errno == ERANGE) G_THROW(too_long);
    G_THROW_KIND(InputOutput, std::strerror(errno));
  }
  return GString(buffer);
}

// The recursion for `from` passes null, so it goes one level deep and resolves a relative `from`
// against the current directory.
GString GOS::absolute_path(const GString& path, const char* from) {
  std::string result;
  const char* p = path;
  if (*p == '/')
    result.assign(1, '/');
  else
    result =
        (from && *from) ? std::string(absolute_path(from, nullptr)) : std::string(current_dir());
  while (*p) {
    while (*p == '/') ++p;
    const char* begin = p;
    while (*p && *p != '/') ++p;
    size_t len = static_cast<size_t>(p - begin);
    if (len == 0 || (len == 1 && begin[0] == '.')) continue;
    if (len == 2 && begin[0] == '.' && begin[1] == '.') {
      // dir_name() of "/" is "/", so surplus ".." components stop at the root: "../../b" from "/a"
      // gives "/b".
      result = std::string(dir_name(to_gstring(result)));
      continue;
    }
    if (result.empty() || result.back() != '/') result += '/';
    if (result.size() + len > static_cast<size_t>(max_path_length)) G_THROW(too_long);
    result.append(begin, len);
  }
  // A current directory of PATH_MAX characters fits the buffer of current_dir() but is one over
  // the limit. When no component is appended, only this test notices.
  if (result.size() > static_cast<size_t>(max_path_length)) G_THROW(too_long);
  return to_gstring(result);
}

GString GOS::encode_reserved(const GString& text) {
  static const char hex[] = "0123456789ABCDEF";
  static const char kept[] = "$-_.+!*'(),:/";
  std::string out;
  out.reserve(static_cast<size_t>(text.length()));
  for (const char* s = text; *s; ++s) {
    // The shift below needs an unsigned value: byte 0xE9 must index 14 and 9, giving "%E9". '%' is
    // not in `kept`, so it becomes "%25" and decoding restores it.
    unsigned char c = static_cast<unsigned char>(*s);
    if (is_ascii_alnum(c) || std::strchr(kept, c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return to_gstring(out);
}

GString GOS::decode_reserved(const GString& text) {
  std::string out;
  const char* s = text;
  int n = text.length();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The terminating NUL stops both look-aheads at the end of the text.
    int hi = s[i] == '%' ? hex_value(s[i + 1]) : -1;
    int lo = hi >= 0 ? hex_value(s[i + 2]) : -1;
    // A NUL cannot be part of a file name: "%00" is left encoded.
    if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
      // "%4a" gives 4 * 16 + 10 = 74, 'J'. Skipping both digits keeps the decoding to one pass:
      // "%2541" becomes "%41", not "A".
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return to_gstring(out);
}

GString GOS::file_to_url(const GString& path) {
  // The absolute path always begins with '/'.
  return "file://localhost" + encode_reserved(absolute_path(path, nullptr));
}

GString GOS::url_to_file(const GString& url) {
  GString decoded = decode_reserved(url);
  const char* s = decoded;
  if (std::strncmp(s, "file:", 5) != 0) return base_name(decoded);
  s += 5;
  while (*s == '/') ++s;
  if (std::strncmp(s, "localhost/", 10) == 0) s += 10;
  while (*s == '/') ++s;
  return absolute_path(s, "/");
}
