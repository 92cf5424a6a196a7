/*
 * Checks how GURL parses, normalizes, splits and joins URLs, and that equality and hashing follow
 * the normalized text. Normalization happens on construction, so the expected strings of the later
 * tests are canonical forms, not the spellings passed in. Local file URLs get the full path
 * treatment, while others keep most of their text.
 */
#include "io/GURL.h"
#include "core/GContainer.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no exception";
}

std::string str(const GString& s) {
  return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

} // namespace

// A protocol is a non-empty run of letters, digits, "+", "-" or "." before a colon. A drive letter
// therefore counts as one, and text without a colon has none.
TEST(GURL, Protocol) {
  struct Case {
    const char *text, *expect;
  } cases[] = {
      {"http://host/a", "http"},
      {"C:\\dir", "C"},
      {"a+b-c.9:x", "a+b-c.9"},
      {"/home/a", ""},
      {":x", ""},
      {"ab", ""},
      {"a b:c", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(str(GURL::protocol(c.text)), c.expect) << c.text;
}

// For local files the path is decoded, resolved and escaped again, so "a b%7e" becomes "a%20b%7E".
// Dot components of an http URL stay, but its backslashes become slashes. In a local path a
// backslash is an ordinary character and is escaped, except directly after the host, where it
// separates.
TEST(GURL, CanonicalForm) {
  struct Case {
    const char *text, *expect;
    bool local;
  } cases[] = {
      {"file:/home/a/b.nefo", "file://localhost/home/a/b.nefo", true},
      {"file:///home/a/b.nefo", "file://localhost/home/a/b.nefo", true},
      {"file://localhost/home/a%20b", "file://localhost/home/a%20b", true},
      {"file://localhost/home/a b%7e", "file://localhost/home/a%20b%7E", true},
      {"file://localhost/home/a/./c/../b.nefo", "file://localhost/home/a/b.nefo", true},
      {"file:/a\\b", "file://localhost/a%5Cb", true},
      {"file://server/share/a", "file://server/share/a", false},
      {"file://localhost\\a b", "file://localhost/a%20b", true},
      {"http://host\\a\\b", "http://host/a/b", false},
      {"http://host/a/../b", "http://host/a/../b", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    GURL url(c.text);
    EXPECT_EQ(str(url.get_string()), c.expect) << c.text;
    EXPECT_EQ(url.is_local_file(), c.local) << c.text;
    // The canonical form is stable.
    EXPECT_EQ(GURL(url.get_string()), url) << c.text;
  }
}

// Text without a protocol is refused with its own message, but a "file:" URL with no path fails on
// a string subscript. Empty text, as the canonical form test shows, and a null pointer both give
// an empty URL.
TEST(GURL, ConstructionErrors) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"/home/a.nefo", "URL '/home/a.nefo' does not contain a protocol prefix."},
      {"a.nefo", "URL 'a.nefo' does not contain a protocol prefix."},
      {"file:", "Illegal bound in GString subscript"},
      {"file:/", "Illegal bound in GString subscript"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of([&] { GURL url(c.text); }), c.message) << c.text;
  EXPECT_TRUE(GURL(static_cast<const char*>(nullptr)).is_empty());
}

// The arguments begin at the first "?" or ";", and slashes after that point do not separate
// components: in "b.nefo;y?z/w" the name is "b.nefo". The base loses the name but keeps the
// arguments. With no slash at all, the base is the whole URL and the name starts after the colon.
TEST(GURL, BaseAndName) {
  struct Case {
    const char *url, *base, *name;
  } cases[] = {
      {"http://host/a/b.nefo?x", "http://host/a?x", "b.nefo"},
      {"http://host/a/b.nefo;y?z/w", "http://host/a;y?z/w", "b.nefo"},
      {"http://host/dir/", "http://host/dir", ""},
      {"file://localhost/home/a/b.nefo", "file://localhost/home/a", "b.nefo"},
      {"file://localhost/b.nefo", "file://localhost", "b.nefo"},
      {"mailto:someone", "mailto:someone", "someone"},
  };
  for (const auto& c : cases) {
    GURL url(c.url);
    EXPECT_EQ(str(url.base().get_string()), c.base) << c.url;
    EXPECT_EQ(str(url.name()), c.name) << c.url;
  }
}

// The name goes in before the base's arguments, with one slash between. A name with a protocol of
// its own replaces the base entirely. On a local base the result is normalized again, so ".."
// climbs and "x%41" turns into "xA".
TEST(GURL, Join) {
  struct Case {
    const char *base, *name, *expect;
  } cases[] = {
      {"http://host/a", "b.nefo", "http://host/a/b.nefo"},
      {"http://host/a/", "b.nefo", "http://host/a/b.nefo"},
      {"http://host/a?x", "b.nefo", "http://host/a/b.nefo?x"},
      {"http://host/a;y", "b", "http://host/a/b;y"},
      {"http://host/a", "ftp://other/c", "ftp://other/c"},
      {"file://localhost/home/a", "b c.nefo", "file://localhost/home/a/b%20c.nefo"},
      {"file://localhost/home/a", "../c.nefo", "file://localhost/home/c.nefo"},
      {"file://localhost/home/a", "x%41", "file://localhost/home/a/xA"},
      {"file://localhost/home/a", "file:/other", "file://localhost/other"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str((GURL(c.base) + c.name).get_string()), c.expect) << c.base << " + " << c.name;
  // An empty URL cannot serve as the base of a relative name.
  EXPECT_EQ(message_of([] { GURL() + "x"; }), "Illegal bound in GString subscript");
}

TEST(GURL, ServesAsMapKeyUnderItsCanonicalSpelling) {
  GMap<GURL, int> map;
  map[GURL("file:/home/a.nefo")] = 1;
  map[GURL("http://host/a.nefo")] = 2;
  EXPECT_EQ(map.size(), 2);
  EXPECT_TRUE(map.contains(GURL("file:///home/a.nefo")));
  // This spelling must find the entry stored above; a separate key would return a fresh value
  // instead of 1.
  EXPECT_EQ(map[GURL("file://localhost/home/./a.nefo")], 1);
  EXPECT_FALSE(map.contains(GURL("file:///home/b.nefo")));
  // The text is already canonical here, so the URL and the plain string must hash alike.
  EXPECT_EQ(hash(GURL("http://x/")), hash(GString("http://x/")));
  EXPECT_NE(GURL("http://x/a"), GURL("http://x/b"));
}
