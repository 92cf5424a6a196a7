// Reference-counted, copy-on-write 8-bit string.
#pragma once

#include "core/GSmartPointer.h"

#include <cstdarg>

// The shared body: size, then the characters and a terminating NUL, in one
// allocation.
class GStringRep : public GPEnabled {
public:
  // A body of n characters (uninitialised except the terminator); n = 0
  // always gives the shared null body.
  static GStringRep* create(int n);
  static GStringRep* null_rep();

  int size = 0;
  char* data() { return chars; }
  const char* data() const { return chars; }

  void destroy() override;
  static void operator delete(void* p) { ::operator delete(p); }

private:
  GStringRep() = default;
  char chars[1];
};

class GString {
public:
  GString();
  GString(const char* text);
  GString(const char* text, int n);
  GString(const GString& other) = default;
  GString(GString&& other) noexcept;
  GString& operator=(const GString& other) = default;
  GString& operator=(GString&& other) noexcept;
  GString& operator=(const char* text);

  int length() const { return rep->size; }
  bool is_empty() const { return rep->size == 0; }
  operator const char*() const { return rep->data(); }
  const char* c_str() const { return rep->data(); }

  // Negative n counts from the end; "Illegal bound in GString subscript" when
  // out of range.
  char operator[](int n) const;
  void setat(int n, char c);
  // Gives the string a private body of exactly n characters (n < 0: the
  // current length) and returns a writable pointer to them.
  char* getbuf(int n);
  void empty();
  // sprintf into the string; at most 4095 characters.
  GString& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  GString& vformat(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));

  int search(char c, int from = 0) const;
  int search(const char* s, int from = 0) const;
  // Index of the last occurrence of c, or -1.
  int rsearch(char c) const;
  // Characters from `from`, at most `len` of them (len < 0: to the end).
  GString substr(int from, int len = -1) const;

  GString& operator+=(const char* text);
  GString& operator+=(char c);

  unsigned hash() const;

private:
  GP<GStringRep> rep;
  friend GString operator+(const GString&, const GString&);
  friend GString operator+(const GString&, const char*);
  friend GString operator+(const char*, const GString&);
  static GString concat(const char* left, int nleft, const char* right, int nright);
};

GString operator+(const GString& a, const GString& b);
GString operator+(const GString& a, const char* b);
GString operator+(const char* a, const GString& b);

int gstring_compare(const char* a, const char* b);
inline bool operator==(const GString& a, const GString& b) {
  return gstring_compare(a, b) == 0;
}
inline bool operator==(const GString& a, const char* b) {
  return gstring_compare(a, b) == 0;
}
inline bool operator==(const char* a, const GString& b) {
  return gstring_compare(a, b) == 0;
}
inline bool operator!=(const GString& a, const GString& b) {
  return gstring_compare(a, b) != 0;
}
inline bool operator!=(const GString& a, const char* b) {
  return gstring_compare(a, b) != 0;
}
inline bool operator!=(const char* a, const GString& b) {
  return gstring_compare(a, b) != 0;
}
inline bool operator<(const GString& a, const GString& b) {
  return gstring_compare(a, b) < 0;
}
inline bool operator>(const GString& a, const GString& b) {
  return gstring_compare(a, b) > 0;
}
inline bool operator<=(const GString& a, const GString& b) {
  return gstring_compare(a, b) <= 0;
}
inline bool operator>=(const GString& a, const GString& b) {
  return gstring_compare(a, b) >= 0;
}

// Map-key hash: h = (h << 6) ^ c over the unsigned characters.
unsigned hash(const GString& s);
