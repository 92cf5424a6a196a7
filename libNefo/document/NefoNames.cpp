/*
 * Converts names to and from URL-escaped form; join escapes the name first, so a slash inside it
 * cannot act as a path separator.
 */
#include "document/NefoNames.h"

#include "io/GOS.h"

namespace NefoNames {

GString encode(const GString& name) {
  GString reserved = GOS::encode_reserved(name);
  GString out;
  for (int i = 0; i < reserved.length(); ++i) {
    char c = reserved[i];
    if (c == ':')
      out += "%3A";
    else if (c == '/')
      out += "%2F";
    else
      out += c;
  }
  return out;
}

GString decode(const GString& text) {
  return GOS::decode_reserved(text);
}

GURL join(const GURL& dir, const GString& name) {
  return dir + encode(name);
}

// Expects the plain name, since an escaped slash is not noticed.
bool is_confined(const GString& name) {
  return !name.is_empty() && name.search('/') < 0 && name != "." && name != "..";
}

} // namespace NefoNames
