// URLs and file names from arbitrary text: canonicalisation, joins, base and
// name, and the file name <-> URL conversions must either work or raise a
// GException, and a canonical URL must stay canonical.
#include "core/GException.h"
#include "io/GOS.h"
#include "io/GURL.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void exercise_url(const GString& text, const GString& name) {
  try {
    GURL url(text);
    check(GURL(url.get_string()) == url);
    (void)url.protocol();
    (void)url.is_local_file();
    (void)url.name();
    GURL base = url.base();
    (void)base.name();
    GURL joined = url + name;
    check(GURL(joined.get_string()) == joined);
    if (url.is_local_file()) {
      // A local file URL is its own file name's URL.
      GString file = GOS::url_to_file(url.get_string());
      check(GOS::file_to_url(file) == url.get_string());
    }
  } catch (const GException&) {
  }
}

void exercise_path(const GString& path) {
  try {
    (void)GOS::dir_name(path);
    (void)GOS::base_name(path, ".nefo");
    GString absolute = GOS::absolute_path(path, "/base/dir");
    check(absolute[0] == '/');
    GString url = GOS::file_to_url(absolute);
    check(GOS::url_to_file(url) == absolute);
    check(GOS::decode_reserved(GOS::encode_reserved(path)) == path);
  } catch (const GException&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  int n = static_cast<int>(size);
  // A line feed splits the input into a URL and a name to join onto it.
  const void* split = std::memchr(text, '\n', size);
  int first = split ? static_cast<int>(static_cast<const char*>(split) - text) : n;
  GString url(text, first);
  GString name = split ? GString(text + first + 1, n - first - 1) : GString("page.nefo");
  exercise_url(url, name);
  exercise_path(url);
  try {
    (void)GOS::url_to_file(url);
  } catch (const GException&) {
  }
  return 0;
}
