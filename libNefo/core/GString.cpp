/*
 * Keeps each string as a GP to a counted body, so copying a GString only adds a reference. Editing
 * methods put a new body in place, except setat, which writes directly once no other string shares
 * the body. Empty strings share one permanent body, so methods read rep without a null check.
 */
#include "core/GString.h"

#include "core/GException.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The null body is never freed: its destroy() does nothing.
struct NullRepStorage {
  alignas(GStringRep) unsigned char bytes[sizeof(GStringRep) + 8];
};

} // namespace

GStringRep* GStringRep::null_rep() {
  static NullRepStorage storage;
  static GStringRep* rep = [] {
    GStringRep* r = new (storage.bytes) GStringRep();
    r->size = 0;
    r->chars[0] = 0;
    r->ref(); // permanent reference: the count never drops to zero
    return r;
  }();
  return rep;
}

GStringRep* GStringRep::create(int n) {
  if (n <= 0) return null_rep();
  // The chars member already holds one byte, which leaves room for the terminator: n = 5 uses
  // indexes 0 to 5.
  void* block = ::operator new(sizeof(GStringRep) + static_cast<size_t>(n));
  GStringRep* r = new (block) GStringRep();
  r->size = n;
  r->chars[n] = 0;
  return r;
}

void GStringRep::destroy() {
  if (this == null_rep()) return;
  GPEnabled::destroy();
}

GString::GString() : rep(GStringRep::null_rep()) {}

GString::GString(const char* text)
    : GString(text, text ? static_cast<int>(std::strlen(text)) : 0) {}

GString::GString(const char* text, int n) {
  int len = 0;
  if (text && n > 0) {
    // The text ends at a NUL within the first n bytes, so size matches what C functions see:
    // "ab\0cd" with n = 5 gives size 2.
    const void* nul = std::memchr(text, 0, static_cast<size_t>(n));
    len = nul ? static_cast<int>(static_cast<const char*>(nul) - text) : n;
  }
  GStringRep* r = GStringRep::create(len);
  if (len > 0) std::memcpy(r->data(), text, static_cast<size_t>(len));
  rep = r;
}

GString::GString(GString&& other) noexcept : rep(std::move(other.rep)) {
  // The moved-from string gets the null body because length() and the conversion read rep
  // unchecked.
  other.rep = GStringRep::null_rep();
}

GString& GString::operator=(GString&& other) noexcept {
  if (this != &other) {
    rep = std::move(other.rep);
    other.rep = GStringRep::null_rep();
  }
  return *this;
}

GString& GString::operator=(const char* text) {
  return *this = GString(text);
}

char GString::operator[](int n) const {
  if (n < 0) n += rep->size;
  if (n < 0 || n >= rep->size) G_THROW("Illegal bound in GString subscript");
  return rep->data()[n];
}

void GString::setat(int n, char c) {
  int size = rep->size;
  if (n < 0) n += size;
  if (n < 0) G_THROW("Subscript too small in GString::setat");
  if (n < size) {
    // Other strings may share this body, so the write needs a private copy first.
    if (rep->get_count() > 1) getbuf(size);
    rep->data()[n] = c;
    // A NUL written inside the text cuts it there: setat(2, 0) on "abcd" leaves "ab" with size 2.
    if (c == 0) getbuf(n);
  } else if (n > size) {
    G_THROW("Subscript too large in GString::setat");
  } else if (c != 0) {
    // Writing at index size appends: the body grows by one character, and c replaces the zero
    // there.
    getbuf(size + 1)[size] = c;
  }
}

// Copies the old text up to its first NUL or n characters and zeroes the rest: getbuf(5) on "abc"
// gives "abc" and two zeros, with size 5. For n = 0 the result points into the shared null body,
// so nothing may be written through it.
char* GString::getbuf(int n) {
  if (n < 0) n = rep->size;
  GP<GStringRep> fresh = GStringRep::create(n);
  if (n > 0) {
    const char* old = rep->data();
    int keep = 0;
    while (keep < n && keep < rep->size && old[keep]) ++keep;
    std::memcpy(fresh->data(), old, static_cast<size_t>(keep));
    std::memset(fresh->data() + keep, 0, static_cast<size_t>(n - keep));
    fresh->data()[n] = 0;
  }
  rep = fresh; // the old body goes last
  return rep->data();
}

void GString::empty() {
  rep = GStringRep::null_rep();
}

GString& GString::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vformat(fmt, args);
  va_end(args);
  return *this;
}

GString& GString::vformat(const char* fmt, va_list args) {
  char buffer[4096];
  // The result is the full length wanted, not what fitted: 5000 characters are cut to 4095 below.
  // The string changes only afterwards, so args may point into its own text.
  int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
  if (n < 0) n = 0;
  *this = GString(buffer, std::min(n, static_cast<int>(sizeof(buffer)) - 1));
  return *this;
}

int GString::search(char c, int from) const {
  int size = rep->size;
  if (from < 0) from += size;
  if (from < 0 || from >= size) return -1;
  const void* hit = std::memchr(rep->data() + from, c, static_cast<size_t>(size - from));
  return hit ? static_cast<int>(static_cast<const char*>(hit) - rep->data()) : -1;
}

int GString::search(const char* s, int from) const {
  int size = rep->size;
  if (from < 0) from += size;
  if (from < 0 || from >= size) return -1;
  const char* hit = std::strstr(rep->data() + from, s ? s : "");
  return hit ? static_cast<int>(hit - rep->data()) : -1;
}

int GString::rsearch(char c) const {
  for (int i = rep->size - 1; i >= 0; --i)
    if (rep->data()[i] == c) return i;
  return -1;
}

GString GString::substr(int from, int len) const {
  // substr(-3, 2) on "abcdef" starts at 3 and gives "de".
  int size = rep->size;
  if (from < 0) from += size;
  from = std::clamp(from, 0, size);
  if (len < 0 || len > size - from) len = size - from;
  return GString(rep->data() + from, len);
}

// concat copies both parts before the assignment releases the old body, so text may point into
// this string.
GString& GString::operator+=(const char* text) {
  if (text && *text)
    *this = concat(rep->data(), rep->size, text, static_cast<int>(std::strlen(text)));
  return *this;
}

GString& GString::operator+=(char c) {
  char s[2] = {c, 0};
  return *this += s;
}

GString GString::concat(const char* left, int nleft, const char* right, int nright) {
  GString result;
  GStringRep* r = GStringRep::create(nleft + nright);
  if (nleft) std::memcpy(r->data(), left, static_cast<size_t>(nleft));
  if (nright) std::memcpy(r->data() + nleft, right, static_cast<size_t>(nright));
  result.rep = r;
  return result;
}

GString operator+(const GString& a, const GString& b) {
  return GString::concat(a, a.length(), b, b.length());
}

GString operator+(const GString& a, const char* b) {
  return GString::concat(a, a.length(), b ? b : "", b ? static_cast<int>(std::strlen(b)) : 0);
}

GString operator+(const char* a, const GString& b) {
  return GString::concat(a ? a : "", a ? static_cast<int>(std::strlen(a)) : 0, b, b.length());
}

int gstring_compare(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "");
}

unsigned GString::hash() const {
  unsigned h = 0;
  // For "ab", h is 97, then (97 << 6) ^ 98 = 6178.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(rep->data()); *p; ++p)
    h = (h << 6) ^ *p;
  return h;
}

unsigned hash(const GString& s) {
  return s.hash();
}
