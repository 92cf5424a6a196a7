// Documents that may read only their own bytes: an include beside the page is
// refused with a warning and the page still decodes; by default it is read.
#include "ApiTestFiles.h"
#include "nefo/Document.h"
#include "nefo/Encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using apitest::TemporaryFolder;
using apitest::with_include;
using apitest::write;

TEST(OpenOptions, OnlyOwnBytesRefusesIncludesAndTheDefaultReadsThem) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::ofstream(folder.path + "/p.pgm", std::ios::binary)
      << "P5\n8 8\n255\n" + std::string(64, '\x10');
  std::vector<uint8_t> page;
  nefo::Error e = nefo::encode_image(folder.path + "/p.pgm", {}, page);
  ASSERT_FALSE(e) << e.message;
  // The encoded page serves as its own include file; what matters is that a readable file of that
  // name lies beside the page.
  write(folder.path + "/shared.nefi", page);
  const std::vector<uint8_t> including = with_include(page, "shared.nefi");
  const std::string path = folder.path + "/page.nefo";
  write(path, including);

  nefo::OpenOptions own_bytes_only;
  own_bytes_only.read_included_files = false;
  const std::string refused =
      "Refused to include 'shared.nefi': this document reads only its own data.";
  // An empty `options` is the default, which reads includes. Both ways of opening run with both
  // settings, since the option has to hold for each.
  struct Case {
    const char* what;
    bool from_memory;
    nefo::OpenOptions options;
    std::vector<std::string> warnings;
  } cases[] = {
      {"file, own bytes only", false, own_bytes_only, {refused}},
      {"memory, own bytes only", true, own_bytes_only, {refused}},
      {"file, default", false, {}, {}},
      {"memory named beside the include, default", true, {}, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<nefo::Document> doc;
    // The memory form also gets `path`, which gives the bytes a folder in which the relative name
    // shared.nefi can be found. Only the default case depends on it.
    e = c.from_memory
            ? nefo::Document::open(including.data(), including.size(), doc, path, c.options)
            : nefo::Document::open(path, doc, c.options);
    ASSERT_FALSE(e) << c.what << ": " << e.message;
    nefo::PageInfo info;
    // A refused include is no failure: info() succeeds in every case, and the refusal shows only
    // in the warnings.
    e = doc->info(0, info);
    ASSERT_FALSE(e) << c.what << ": " << e.message;
    EXPECT_EQ(info.width, 8) << c.what;
    std::vector<std::string> warnings;
    ASSERT_FALSE(doc->warnings(0, warnings)) << c.what;
    // The whole list is compared, so the default must give no warning and a refusal exactly one.
    EXPECT_EQ(warnings, c.warnings) << c.what;
  }
}
