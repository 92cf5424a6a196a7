// A page that fails to decode: the error names the failure (not a warning
// the page had before it), and the page still gives its warnings and the
// description of what was decoded before the failure, whether it was
// decoded on the calling thread or by the document model.
#include "ApiTestFiles.h"
#include "nefo/Document.h"
#include "nefo/Encode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using apitest::TemporaryFolder;
using apitest::with_include;
using apitest::write;

namespace {

const std::string conformance = ORVEX_CONFORMANCE_DIR;

// The IFF document with its FORM announcing `more` bytes beyond its data.
std::vector<uint8_t> announcing_more(std::vector<uint8_t> bytes, uint32_t more) {
  uint32_t form = 0;
  for (int i = 0; i < 4; ++i) form = form << 8 | bytes[8 + i];
  form += more;
  for (int i = 0; i < 4; ++i) bytes[8 + i] = uint8_t(form >> (24 - 8 * i));
  return bytes;
}

} // namespace

TEST(FailedPage, GivesItsFailureWarningsAndWhatWasDecoded) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::ofstream(folder.path + "/p.pgm", std::ios::binary)
      << "P5\n8 8\n255\n" + std::string(64, '\x10');
  std::vector<uint8_t> page;
  ASSERT_FALSE(nefo::encode_image(folder.path + "/p.pgm", {}, page));
  const std::string refused =
      "Refused to include '../x.nefi': an included file must be in the same folder or bundle.";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    nefo::ErrorKind kind; // none: any failure
    std::string message;  // how the error starts
    std::vector<std::string> warnings;
    std::string described; // a line of the description
  } cases[] = {
      {"ends early, on the calling thread",
       announcing_more(page, 8),
       nefo::ErrorKind::end_of_data,
       "EOF",
       {},
       "'INFO'"},
      {"ends early after a refused include",
       announcing_more(with_include(page, "../x.nefi"), 8),
       nefo::ErrorKind::end_of_data,
       "EOF",
       {refused},
       "Include '../x.nefi'"},
      {"missing include, through the document model",
       with_include(page, "missing.nefi"),
       nefo::ErrorKind::not_found,
       "Failed to open file '" + folder.path + "/missing.nefi'",
       {},
       "Include 'missing.nefi'"},
  };
  for (const Case& c : cases) {
    const std::string path = folder.path + "/page.nefo";
    write(path, c.bytes);
    std::unique_ptr<nefo::Document> doc;
    ASSERT_FALSE(nefo::Document::open(path, doc)) << c.what;
    int pages = 0;
    ASSERT_FALSE(doc->page_count(pages)) << c.what;
    EXPECT_EQ(pages, 1) << c.what;
    nefo::PageInfo info;
    const nefo::Error failure = doc->info(0, info);
    EXPECT_TRUE(failure) << c.what;
    if (c.kind != nefo::ErrorKind::none) {
      EXPECT_EQ(failure.kind, c.kind) << c.what << ": " << failure.message;
    }
    EXPECT_EQ(failure.message.rfind(c.message, 0), 0u) << c.what << ": " << failure.message;
    // Asked again, the same failure.
    std::string text, name = "unchanged";
    std::vector<std::string> warnings;
    nefo::Error e = doc->description(0, text);
    EXPECT_EQ(e.kind, failure.kind) << c.what;
    EXPECT_EQ(e.message, failure.message) << c.what;
    EXPECT_NE(text.find(c.described), std::string::npos) << c.what << ":\n" << text;
    EXPECT_EQ(doc->warnings(0, warnings).message, failure.message) << c.what;
    EXPECT_EQ(warnings, c.warnings) << c.what;
    ASSERT_FALSE(doc->page_name(0, name)) << c.what;
    EXPECT_EQ(name, "") << c.what;
  }
}

TEST(FailedPage, BundlePagesHaveTheirNames) {
  const std::string bundle = conformance + "/bench/bundle50.nefo";
  if (!std::filesystem::exists(bundle)) GTEST_SKIP() << "conformance corpus not found";
  std::unique_ptr<nefo::Document> doc;
  ASSERT_FALSE(nefo::Document::open(bundle, doc));
  std::string first, last;
  ASSERT_FALSE(doc->page_name(0, first));
  ASSERT_FALSE(doc->page_name(49, last));
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(last.empty());
  EXPECT_NE(first, last);
  EXPECT_EQ(doc->page_name(50, last).kind, nefo::ErrorKind::bad_argument);
}
