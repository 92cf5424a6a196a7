/*
 * Brings URL text into its canonical spelling and takes it apart or joins it by position. Both
 * text constructors run init(), which checks the protocol, rewrites local file URLs through GOS
 * and turns backslashes into slashes. The accessors search the stored text again on each call,
 * since no offsets are cached. base() and operator+ build new text and pass it through a
 * constructor, so their results are canonicalised again.
 */
#include "io/GURL.h"

#include "core/GException.h"
#include "io/GOS.h"

#include <cstring>

namespace {

bool is_protocol_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

} // namespace

GURL::GURL(const char* text) : url(text) {
  init();
}

GURL::GURL(const GString& text) : url(text) {
  init();
}

GString GURL::protocol(const GString& text) {
  const char* s = text;
  int i = 0;
  while (is_protocol_char(s[i])) ++i;
  if (i == 0 || s[i] != ':') return GString();
  return GString(s, i);
}

// A "file:" URL with a path right after "file:/", or with the host
// "localhost" or no host at all.
bool GURL::is_local_file() const {
  if (protocol() != "file") return false;
  if (url[5] != '/') return false;
  const char* s = url;
  return url[6] != '/' || std::strncmp(s, "file://localhost/", 17) == 0 ||
         std::strncmp(s, "file:///", 8) == 0;
}

void GURL::canonicalise_file() {
  GString file = GOS::url_to_file(url);
  if (file.is_empty()) G_THROW("Failed to convert URL to filename.");
  GString canonical = GOS::file_to_url(file);
  if (canonical.is_empty()) G_THROW("Failed to convert filename back to URL.");
  url = canonical;
}

void GURL::init() {
  if (url.is_empty()) return;
  GString proto = protocol(url);
  if (proto.is_empty()) G_THROW("URL '" + url + "' does not contain a protocol prefix.");
  bool file = proto == "file";
  // This must precede the backslash replacement: in a local file URL a backslash belongs to the
  // name and becomes "%5C", not a separator.
  if (file && is_local_file()) canonicalise_file();
  // Backslashes after the protocol become slashes (local file URLs have
  // none left: they are escaped).
  int from = proto.length() + 1;
  if (url.search('\\', from) >= 0) {
    char* s = url.getbuf(-1);
    for (int i = from; s[i]; ++i)
      if (s[i] == '\\') s[i] = '/';
    // "file://localhost\\a" only now reads as a local file URL.
    if (file && is_local_file()) canonicalise_file();
  }
}

int GURL::query_start() const {
  const char* s = url;
  int from = protocol().length() + 1;
  int n = url.length();
  for (int i = from; i < n; ++i)
    if (s[i] == ';' || s[i] == '?') return i;
  return n;
}

int GURL::last_slash() const {
  const char* s = url;
  int from = protocol().length() + 1;
  for (int i = query_start() - 1; i >= from; --i)
    if (s[i] == '/') return i;
  return -1;
}

GURL GURL::base() const {
  int slash = last_slash();
  if (slash < 0) return *this;
  return GURL(url.substr(0, slash) + url.substr(query_start()));
}

GString GURL::name() const {
  int slash = last_slash();
  int from = slash >= 0 ? slash + 1 : protocol().length() + 1;
  return url.substr(from, query_start() - from);
}

GURL operator+(const GURL& base, const GString& name) {
  if (!GURL::protocol(name).is_empty()) return GURL(name);
  const GString& text = base.url;
  int query = base.query_start();
  GString joined = text.substr(0, query);
  if (joined[-1] != '/') joined += '/';
  joined += name;
  joined += text.substr(query);
  return GURL(joined);
}

unsigned hash(const GURL& url) {
  return hash(url.get_string());
}
