#include "model/FailureText.h"

#include <gtest/gtest.h>

using failure_text::Content;

TEST(FailureText, DetailsExplainTheReasonOrTheContentAndNameTheFile) {
  struct Case {
    std::string reason;
    Content content;
    std::string expected;
  } cases[] = {
      // A reason that speaks for itself: only the file.
      {"Corrupted IFF file (Mangled chunk boundaries)", Content::NefoDocument, "File: /d/a.nefo"},
      {"Corrupted IFF file (Illegal chunk id)", Content::Unknown, "File: /d/a.nefo"},
      // "EOF" and a failure without a reason say what they mean.
      {"EOF", Content::NefoDocument,
       "The file ends too early: it is cut short or damaged.\n\nFile: /d/a.nefo"},
      {"", Content::Unknown,
       "The page's data end too early: the file is cut short or damaged.\n\nFile: /d/a.nefo"},
      // What the file is says more than how reading it failed.
      {"EOF", Content::Other,
       "The file is neither a Nefo document nor an image that can be converted.\n\n"
       "File: /d/a.nefo"},
      {"Open non Nefo files using Orvex menu", Content::Image,
       "The file is an image, not a Nefo document: File > Open converts images.\n\n"
       "File: /d/a.nefo"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_text::details(c.reason, c.content, "/d/a.nefo"), c.expected) << c.reason;
}
