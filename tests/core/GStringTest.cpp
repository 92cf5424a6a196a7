/*
 * Pins down the index rules and the sharing of GString. Copies share a body until one of them is
 * written through setat or getbuf, which must leave the others unchanged. Negative positions count
 * from the end, but each method has its own limits, so the tests probe both edges. Errors are
 * compared by their exact message text.
 */
#include "core/GString.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture and build their strings
// themselves.
std::string message_of(void (*f)()) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no exception";
}

} // namespace

TEST(GString, ConstructionCopiesUpToLengthOrNul) {
  EXPECT_EQ(GString().length(), 0);
  EXPECT_EQ(GString(static_cast<const char*>(nullptr)).length(), 0);
  EXPECT_EQ(GString("abcdef", 3), "abc");
  EXPECT_EQ(GString("ab\0cd", 5).length(), 2);
  // Every empty string shares the one null body.
  EXPECT_EQ(static_cast<const char*>(GString()), static_cast<const char*>(GString("")));
}

TEST(GString, SetatCases) {
  struct Case {
    const char* start;
    int index;
    char c;
    const char* expect;
  } cases[] = {
      {"abc", 3, 'd', "abcd"}, // at the length: appends
      {"abc", 3, 0, "abc"},    // NUL at the length: nothing
      {"abcdef", 2, 0, "ab"},  // NUL inside: truncates
      {"abc", -1, 'z', "abz"}, // negative counts from the end
      {"abc", 0, 'X', "Xbc"},
  };
  for (const Case& c : cases) {
    GString s(c.start);
    s.setat(c.index, c.c);
    EXPECT_EQ(s, c.expect) << c.start << " @" << c.index;
    EXPECT_EQ(s.length(), static_cast<int>(std::string(c.expect).size()));
  }
  // A negative index has the length added: -1 + 3 is 2 in the table above, but -4 + 3 is -1, still
  // before the start.
  EXPECT_EQ(message_of([] { GString("abc").setat(-4, 'x'); }),
            "Subscript too small in GString::setat");
  // Index 3, the length, would append; 4 would leave a gap and is refused.
  EXPECT_EQ(message_of([] { GString("abc").setat(4, 'x'); }),
            "Subscript too large in GString::setat");
}

TEST(GString, WritingASharedBodyLeavesTheOtherStringAlone) {
  GString a("hello");
  GString b = a;
  b.setat(0, 'j');
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(b, "jello");
  GString c = a;
  // -1 keeps the current length. c still shares its body with a here, so getbuf has to separate
  // them before handing out the pointer.
  c.getbuf(-1)[1] = 'a';
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(c, "hallo");
}

TEST(GString, Subscript) {
  GString s("abc");
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s[-1], 'c');
  // Unlike setat, the subscript refuses the length itself: -3 to 2 are the valid indexes for three
  // characters.
  EXPECT_EQ(message_of([] { (void)GString("abc")[3]; }), "Illegal bound in GString subscript");
  EXPECT_EQ(message_of([] { (void)GString("abc")[-4]; }), "Illegal bound in GString subscript");
}

TEST(GString, Getbuf) {
  GString s("abc");
  char* buf = s.getbuf(6);
  EXPECT_EQ(s.length(), 6); // the recorded length even with an earlier NUL
  EXPECT_EQ(std::string(buf), "abc");
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(buf[6], 0);
  // A smaller length cuts the text, where the larger one above kept it and left NULs at 3 and 6.
  s.getbuf(2);
  EXPECT_EQ(s, "ab");
  s.getbuf(0);
  EXPECT_EQ(s.length(), 0);
}

TEST(GString, Search) {
  GString s("abcx");
  // Start -1 means 4 - 1 = 3, just where 'x' is. Starts that fall outside the text, such as -4 + 3
  // = -1, find nothing.
  EXPECT_EQ(s.search('x', -1), 3);
  EXPECT_EQ(GString("abc").search('a', 10), -1);
  EXPECT_EQ(GString("abc").search('a', -4), -1);
  EXPECT_EQ(GString("abcabc").search("ca", 0), 2);
  EXPECT_EQ(GString("abcabc").search("ab", 1), 3);
  EXPECT_EQ(GString("abcabc").search("zz", 0), -1);
}

TEST(GString, FormatUpTo4095Characters) {
  GString s;
  s.format("%s-%d", "page", 7);
  EXPECT_EQ(s, "page-7");
  std::string long_text(4095, 'q');
  s.format("%s", long_text.c_str());
  EXPECT_EQ(s.length(), 4095);
  EXPECT_EQ(std::string(s), long_text);
}

TEST(GString, ConcatenationAndComparison) {
  GString a("ab");
  EXPECT_EQ(a + "cd", "abcd");
  EXPECT_EQ("x" + a, "xab");
  EXPECT_EQ(a + GString("z"), "abz");
  a += "c";
  EXPECT_EQ(a, "abc");
  EXPECT_TRUE(GString("a") < GString("b"));
  EXPECT_TRUE(GString("B") < GString("a")); // byte-wise, case-sensitive
  EXPECT_NE(GString("a"), "A");
}

TEST(GString, HashShiftsBySixAndXors) {
  EXPECT_EQ(GString("").hash(), 0u);
  // Worked out: 'a' is 97, shifted by six 6208, and XOR with 'b' (98) gives 6178.
  unsigned expect = (static_cast<unsigned>('a') << 6) ^ static_cast<unsigned>('b');
  EXPECT_EQ(GString("ab").hash(), expect);
  // Characters are taken as unsigned.
  EXPECT_EQ(GString("\xff").hash(), 0xffu);
}
