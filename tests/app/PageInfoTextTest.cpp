// Preparing the page description for the Page information dialog.
#include "model/PageInfoText.h"

#include <gtest/gtest.h>

TEST(PageInfoText, LineFeedsGetACarriageReturnBefore) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"no line feed", "no line feed"},
      {"Nefo Page (100x200) :\n\n", "Nefo Page (100x200) :\r\n\r\n"},
      {"\na\nb", "\r\na\r\nb"},
      // Bytes other than line feeds pass unchanged, NUL and 8-bit ones too.
      {std::string("a\0\xe9\tb", 5), std::string("a\0\xe9\tb", 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(prepare_page_info_text(c.in), c.out) << c.in;
}

TEST(PageInfoText, ResultIsCutAtTheLimit) {
  const std::string exact(kPageInfoTextLimit, 'x');
  EXPECT_EQ(prepare_page_info_text(exact), exact);
  EXPECT_EQ(prepare_page_info_text(exact + "yz"), exact);

  // The limit counts the prepared text: 1000 line feeds become 2000 bytes.
  const std::string lines(1000, '\n');
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "\r\n";
  EXPECT_EQ(prepare_page_info_text(lines + std::string(100, 'a')),
            expected + std::string(kPageInfoTextLimit - 2000, 'a'));

  // A line feed that would land after the limit is dropped with its carriage
  // return kept only when it still fits.
  const std::string before(kPageInfoTextLimit - 1, 'x');
  EXPECT_EQ(prepare_page_info_text(before + "\nmore"), before + "\r");
  EXPECT_EQ(prepare_page_info_text(std::string(kPageInfoTextLimit - 2, 'x') + "\nmore"),
            std::string(kPageInfoTextLimit - 2, 'x') + "\r\n");

  // A long description is cut, not refused.
  const std::string huge(1 << 20, '\n');
  EXPECT_EQ(prepare_page_info_text(huge).size(), kPageInfoTextLimit);
}

TEST(PageInfoText, WarningsFollowTheDescriptionAndLeadTheStatusLine) {
  const std::string refused = "Refused to include '../a.nefi': an included file must be in the "
                              "same folder or bundle.";
  struct Case {
    std::string description;
    std::vector<std::string> warnings;
    std::string text, status;
  } cases[] = {
      {"Nefo Page (4x3) :\n", {}, "Nefo Page (4x3) :\n", ""},
      {"Nefo Page (4x3) :\n",
       {refused},
       "Nefo Page (4x3) :\n\nWarnings:\n  " + refused + "\n",
       "Warning: " + refused},
      // A description without its last line feed still gets the blank line.
      {"x",
       {"a", "b", "c"},
       "x\n\nWarnings:\n  a\n  b\n  c\n",
       "Warning: a (2 more in Page information)"},
      {"", {"a"}, "\nWarnings:\n  a\n", "Warning: a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_page_warnings(c.description, c.warnings), c.text) << c.description;
    EXPECT_EQ(page_warning_status(c.warnings), c.status) << c.description;
  }
}
