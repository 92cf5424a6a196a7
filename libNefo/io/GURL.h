// A URL held in one canonical spelling, so that URLs compare byte for byte
// and serve as map keys. Local "file:" URLs are rewritten as
// "file://localhost" followed by the absolute, escaped path.
#pragma once

#include "core/GString.h"

class GURL {
public:
  // The empty URL.
  GURL() = default;
  // Stores and canonicalises the text (a null or empty text gives the empty
  // URL). Raises "URL '<text>' does not contain a protocol prefix." for a
  // text without a protocol.
  GURL(const char* text);
  GURL(const GString& text);
  GURL(const GURL& other) = default;
  GURL& operator=(const GURL& other) = default;
  virtual ~GURL() = default;

  // The protocol without its ':', or empty.
  GString protocol() const { return protocol(url); }
  // The leading run of letters, digits, '+', '-' and '.' when a ':' follows
  // it; otherwise empty.
  static GString protocol(const GString& text);

  bool is_empty() const { return url.is_empty(); }
  bool is_local_file() const;

  // The URL without its last path component; a ';' or '?' part is kept.
  GURL base() const;
  // The last path component, without any ';' or '?' part.
  GString name() const;

  const GString& get_string() const { return url; }
  const char* c_str() const { return url; }

  bool operator==(const GURL& other) const { return url == other.url; }
  bool operator!=(const GURL& other) const { return url != other.url; }

private:
  GString url;
  friend GURL operator+(const GURL& base, const GString& name);
  void init();
  void canonicalise_file();
  // Index of the first ';' or '?' after the protocol, or the length.
  int query_start() const;
  // Index of the last '/' after the protocol and before query_start(), or -1.
  int last_slash() const;
};

// Joins a name onto a base URL: a name with its own protocol stands alone,
// otherwise it is appended as a path component before the base's ';' or '?'
// part. Nothing is escaped here. Raises "Illegal bound in GString subscript"
// for an empty base.
GURL operator+(const GURL& base, const GString& name);

// Map-key hash: the hash of the canonical text.
unsigned hash(const GURL& url);
