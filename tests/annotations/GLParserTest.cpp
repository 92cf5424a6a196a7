/*
 * Exercises the annotation parser by flattening the objects it builds into one short string and
 * comparing that with the expected text. One describe() walks a single object and its children,
 * the other joins the top-level objects of a parser, and parse_error() turns a thrown exception
 * into its message. On these helpers rest the tests of syntax, error messages, size and nesting
 * limits, and printing. The last tests cover lookup and removal by name and the errors of wrong
 * conversions.
 */
#include "GLParser.h"
#include "core/GException.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A compact description of an object tree, for comparing parses.
std::string describe(const GLObject& o) {
  // The leading letter keeps types apart that would otherwise read alike: the number 1 gives N1,
  // the string "1" gives S[1].
  switch (o.get_type()) {
  case GLObject::NUMBER:
    return "N" + std::to_string(o.get_number());
  case GLObject::STRING:
    return "S[" + std::string(o.get_string()) + "]";
  case GLObject::SYMBOL:
    return "Y[" + std::string(o.get_symbol()) + "]";
  case GLObject::LIST: {
    std::string s = "L[" + std::string(o.get_name()) + ":";
    // Children are described by recursion, so "(a (b 1) 2)" gives L[a:L[b:N1] N2].
    for (int i = 0; i < o.size(); ++i) s += (i ? " " : "") + describe(*o[i]);
    return s + "]";
  }
  }
  return "?";
}

std::string describe(const GLParser& p) {
  std::string s;
  // Top-level objects are joined by a comma and a blank, children by a blank alone, so an object
  // that slipped out of its list shows in the result.
  for (GPosition pos = p.get_objects().firstpos(); pos; ++pos)
    s += (s.empty() ? "" : ", ") + describe(*p.get_objects()[pos]);
  return s;
}

// The parser is local, so objects read before the error are lost here; a test that needs them must
// catch the exception itself.
std::string parse_error(const char* text) {
  GLParser p;
  try {
    p.parse(text);
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no error";
}

} // namespace

TEST(GLParser, ParsesTexts) {
  struct Case {
    const char* text;
    const char* objects;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r ", ""},
      {"(xor)", "L[xor:]"},
      {"(rect 1 2 3 4)", "L[rect:N1 N2 N3 N4]"},
      {"(zoom d150)", "L[zoom:Y[d150]]"},
      {"(a) ) (b)", "L[a:]"},
      {"(a b(d)", "L[a:Y[b(d]]"},
      {"(a b\"c)", "L[a:Y[b\"c]]"},
      {"-5", "N-5"},
      {"-12x", "N-12, Y[x]"},
      {"12abc 0x1F", "N12, Y[abc], N0, Y[x1F]"},
      {"(s \"a\\\"b\")", "L[s:S[a\"b]]"},
      {"(s \"a\\b\")", "L[s:S[a\\b]]"},
      {"(s \"\\\"\\\"\")", "L[s:S[\"\"]]"},
      {"(s \"\")", "L[s:S[]]"},
      // A lone "-" and "-x" are symbols.
      {"(m - -x --1)", "L[m:Y[-] Y[-x] Y[--1]]"},
      // A symbol that ends the text is complete.
      {"sym", "Y[sym]"},
      {"(", ""},
      {"(a (b (c 1)) 2) (d)", "L[a:L[b:L[c:N1]] N2], L[d:]"},
      // Numbers saturate at the 32-bit limits.
      {"2147483647 2147483648 -2147483648 -2147483649 99999999999999999999999",
       "N2147483647, N2147483647, N-2147483648, N-2147483648, N2147483647"},
      {"(maparea \"x\" \"c\" (rect 1 2 3 4) (xor))",
       "L[maparea:S[x] S[c] L[rect:N1 N2 N3 N4] L[xor:]]"},
  };
  for (const Case& c : cases) {
    GLParser p;
    p.parse(c.text);
    // The cases fix some lenient readings. A stray ")" at top level ends the parse, so "(a) ) (b)"
    // yields only a. A number stops at the first character that is not a digit and the rest
    // becomes a symbol: "0x1F" gives N0 and Y[x1F]. Inside a symbol "(" and a quote are ordinary
    // characters.
    EXPECT_EQ(describe(p), c.objects) << c.text;
  }
}

TEST(GLParser, ParseErrorsNameTheRightList) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"( zoom d150)", "Error occurred when parsing contents of object 'toplevel':\n'(' must be "
                       "IMMEDIATELY followed by an object name."},
      {"(a (\tb))", "Error occurred when parsing contents of object 'a':\n'(' must be "
                    "IMMEDIATELY followed by an object name."},
      {"(\"s\")", "Error occurred when parsing contents of object 'toplevel':\n'(' must be "
                  "followed by object name, not by string."},
      {"(a (5))", "Error occurred when parsing contents of object 'a':\n'(' must be followed "
                  "by object name, not by number."},
      {"(a (-5))", "Error occurred when parsing contents of object 'a':\n'(' must be followed "
                   "by object name, not by number."},
      {"(a (b (()))", "Error occurred when parsing contents of object 'b':\n'(' must be "
                      "followed by object name, not by parenthesis."},
      {"(a ())", "Error occurred when parsing contents of object 'a':\n'(' must be followed by "
                 "object name, not by parenthesis."},
      {"(maparea (rect 1 2", "Unexpectedly got EOF when parsing contents of object 'rect'."},
      {"(maparea (rect", "Unexpectedly got EOF when parsing contents of object 'rect'."},
      {"(maparea (rect 1 2 3 4)", "Unexpectedly got EOF when parsing contents of object "
                                  "'maparea'."},
      {"(a \"unterminated)", "Unexpectedly got EOF when parsing contents of object 'a'."},
      {"(a (", "Unexpectedly got EOF when parsing contents of object 'a'."},
  };
  // The message names the innermost list whose own name has been read. In "(a (" the second list
  // has no name yet, so the error names a; outside any list it is 'toplevel'.
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(GLParser, KeepsObjectsBeforeAnErrorAndAppendsAcrossTexts) {
  GLParser p;
  p.parse("(a 1)");
  // The error comes at the unfinished c, after b is complete: b stays, c is dropped, and the
  // parser takes further text.
  EXPECT_THROW(p.parse("(b 2) (c"), GException);
  p.parse("(d)");
  EXPECT_EQ(describe(p), "L[a:N1], L[b:N2], L[d:]");
}

TEST(GLParser, DamagedTextIsRefusedBeforeParsing) {
  // A NUL byte anywhere, or more than one page's worth of text: nothing of
  // the text is taken, and the message says what is wrong.
  const std::string too_long(GLParser::max_text_bytes + 1, ' ');
  struct Case {
    // Held with an explicit length, since a plain C string would end at the first NUL.
    std::string text;
    const char* message;
  } cases[] = {
      {std::string("(a 1) (b \"x\0y\") (c)", 20),
       "Damaged annotation text: a NUL byte at offset 11."},
      {std::string("(zoom 100)\0garbage", 18), "Damaged annotation text: a NUL byte at offset 10."},
      {std::string("\0", 1), "Damaged annotation text: a NUL byte at offset 0."},
      {too_long, "Damaged annotation text: 16777217 bytes, more than the limit of 16777216 bytes."},
  };
  for (const Case& c : cases) {
    GLParser p;
    try {
      p.parse(c.text.data(), static_cast<int>(c.text.size()));
      // Reached only when parse() did not throw; the failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const GException& e) {
      EXPECT_STREQ(e.get_message(), c.message);
    }
    // Empty even for the first case, where a complete "(a 1)" stands before the NUL: the whole
    // text is checked before any object is kept.
    EXPECT_EQ(describe(p), "");
  }
  // Exactly at the limit is still text.
  GLParser at_limit;
  // Three bytes are left for "(a)", which makes the text exactly max_text_bytes long. With the
  // object at the very end, the result also shows that the last bytes were read.
  std::string longest(GLParser::max_text_bytes - 3, ' ');
  longest += "(a)";
  at_limit.parse(longest.data(), static_cast<int>(longest.size()));
  EXPECT_EQ(describe(at_limit), "L[a:]");
}

TEST(GLParser, EqualLeavesReadTheSameWhereverTheyStand) {
  // Numbers and symbols may be shared between lists: each list must still
  // read its own values, in order.
  GLParser p;
  p.parse("(poly 1 2 1 2 -1 x x) (rect 1 2 x \"x\" \"1\")");
  EXPECT_EQ(describe(p), "L[poly:N1 N2 N1 N2 N-1 Y[x] Y[x]], L[rect:N1 N2 Y[x] S[x] S[1]]");
}

TEST(GLParser, DeepNestingIsRefused) {
  std::string ok, deep;
  // The limit is inclusive: 1000 open lists pass, the 1001st is refused.
  for (int i = 0; i < 1000; ++i) ok += "(l ";
  ok += std::string(1000, ')');
  for (int i = 0; i < 1001; ++i) deep += "(l ";
  deep += std::string(1001, ')');
  GLParser p;
  p.parse(ok.c_str());
  ASSERT_EQ(p.get_objects().size(), 1);
  EXPECT_EQ(parse_error(deep.c_str()),
            "Damaged annotation text: list 'l' is nested deeper than 1000 levels.");
  // Also far deeper, and unclosed: no stack exhaustion.
  std::string huge;
  for (int i = 0; i < 200000; ++i) huge += "(x ";
  // Any error will do here; what matters is that parse() returns by an exception.
  EXPECT_NE(parse_error(huge.c_str()), "no error");
}

TEST(GLParser, PrintsAndReadsBack) {
  GLParser p;
  p.parse("(background #FFFFFF)");
  // Each item is followed by a blank, even the last before ")", and the list itself by a blank and
  // a newline.
  EXPECT_EQ(p.print_to_string(), "(background #FFFFFF ) \n");

  const char* texts[] = {
      "(maparea \"x\" \"c\" (rect 1 2 3 4) (xor))",
      "(maparea (url \"a.html\" \"_blank\") \"hello\" (rect 10 20 30 40) (border \"blue\"))",
      "(s \"a\\\"b\" \"\" \"\\\"\\\"\" \"c\\d\") -7 sym (e) (f (g (h -2147483648)))",
      "(a b(d) (m - -x) 12abc",
  };
  for (const char* text : texts) {
    GLParser first;
    first.parse(text);
    GString printed = first.print_to_string();
    GLParser second;
    second.parse(printed);
    EXPECT_EQ(describe(second), describe(first)) << text << "\n" << printed.c_str();
    // The printed form may differ from the input in spacing, but printing what was read back from
    // it must change nothing more.
    EXPECT_EQ(second.print_to_string(), printed);
  }

  GLParser q;
  q.parse("(s \"\\\"\\\"\" \"\")");
  // Quotes inside a string are escaped again, and an empty string still prints as a pair of
  // quotes, or it would vanish on reading back.
  EXPECT_EQ(q.print_to_string(), "(s \"\\\"\\\"\" \"\" ) \n");
}

TEST(GLParser, RemoveAllNamedAndFind) {
  GLParser p;
  p.parse("(a 1) x (b) (a 2) 5 (c) (a)");
  // Of several lists with the same name the first is found.
  EXPECT_EQ(describe(*p.find_named("a")), "L[a:N1]");
  EXPECT_FALSE(p.find_named("x")); // symbols are not keys
  p.remove_all_named("a");
  // All three lists named a are gone, wherever they stood, and the others keep their order.
  EXPECT_EQ(describe(p), "Y[x], L[b:], N5, L[c:]");
}

TEST(GLObject, ConversionMessages) {
  GList<GP<GLObject>> none;
  GP<GLObject> num = new GLObject(150);
  GP<GLObject> str = new GLObject(GLObject::STRING, "txt");
  GP<GLObject> sym = new GLObject(GLObject::SYMBOL, "d150");
  GP<GLObject> list = new GLObject("zoom", none);
  // Takes any callable, so each failing call can be wrapped in a small lambda and compared by its
  // message.
  auto message = [](auto f) -> std::string {
    try {
      f();
    } catch (const GException& ex) {
      return ex.get_message();
    }
    return "no error";
  };
  const std::string p = "Invalid object type. Can't convert ";
  EXPECT_EQ(message([&] { sym->get_number(); }), p + "symbol 'd150' to integer.");
  EXPECT_EQ(message([&] { str->get_number(); }), p + "string 'txt' to integer.");
  EXPECT_EQ(message([&] { list->get_number(); }), p + "compound object 'zoom' to integer.");
  EXPECT_EQ(message([&] { num->get_string(); }), p + "number 150 to string.");
  EXPECT_EQ(message([&] { sym->get_string(); }), p + "symbol 'd150' to string.");
  EXPECT_EQ(message([&] { num->get_symbol(); }), p + "number 150 to symbol.");
  EXPECT_EQ(message([&] { str->get_symbol(); }), p + "string 'txt' to symbol.");
  EXPECT_EQ(message([&] { list->get_symbol(); }), p + "compound object 'zoom' to symbol.");
  // Asking for size, name or an element of something other than a list fails as a conversion too;
  // here the number is quoted, unlike in the messages above.
  EXPECT_EQ(message([&] { num->size(); }), p + "number '150' to compound object.");
  EXPECT_EQ(message([&] { str->get_name(); }), p + "string 'txt' to compound object.");
  EXPECT_EQ(message([&] { (*sym)[0]; }), p + "symbol 'd150' to compound object.");
  // The type is right this time, but the list is empty, so even index 0 is out of bounds.
  EXPECT_EQ(message([&] { (*list)[0]; }), "GLObject::operator[]: index out of bounds.");
  // The constructor that takes a type and a text accepts only the two types that hold text.
  EXPECT_EQ(message([&] { GLObject bad(GLObject::NUMBER, "x"); }),
            "GLObject(): Wrong object type passed. Should be either STRING or SYMBOL.");
}
