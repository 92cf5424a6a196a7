// Documents that may read only their own bytes: an include beside the page is
// refused with a warning and the page still decodes; by default it is read.
#include "nefo/Document.h"
#include "nefo/Encode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A folder of its own, removed afterwards.
struct TemporaryFolder {
  std::string path;
  TemporaryFolder() {
    char pattern[] = "/tmp/orvex-open-options-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~TemporaryFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The page (which starts with the magic and its FORM) with an INCL chunk
// naming `name` added at the end of the form.
std::vector<uint8_t> with_include(std::vector<uint8_t> page, const std::string& name) {
  if (page.size() % 2) page.push_back(0);
  const uint32_t n = uint32_t(name.size());
  const uint8_t header[] = {
      'I', 'N', 'C', 'L', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  page.insert(page.end(), header, header + 8);
  page.insert(page.end(), name.begin(), name.end());
  if (name.size() % 2) page.push_back(0);
  const uint32_t form = uint32_t(page.size() - 12);
  for (int i = 0; i < 4; ++i) page[8 + i] = uint8_t(form >> (24 - 8 * i));
  return page;
}

} // namespace

TEST(OpenOptions, OnlyOwnBytesRefusesIncludesAndTheDefaultReadsThem) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::ofstream(folder.path + "/p.pgm", std::ios::binary)
      << "P5\n8 8\n255\n" + std::string(64, '\x10');
  std::vector<uint8_t> page;
  nefo::Error e = nefo::encode_image(folder.path + "/p.pgm", {}, page);
  ASSERT_FALSE(e) << e.message;
  write(folder.path + "/shared.nefi", page);
  const std::vector<uint8_t> including = with_include(page, "shared.nefi");
  const std::string path = folder.path + "/page.nefo";
  write(path, including);

  nefo::OpenOptions own_bytes_only;
  own_bytes_only.read_included_files = false;
  const std::string refused =
      "Refused to include 'shared.nefi': this document reads only its own data.";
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
    e = c.from_memory
            ? nefo::Document::open(including.data(), including.size(), doc, path, c.options)
            : nefo::Document::open(path, doc, c.options);
    ASSERT_FALSE(e) << c.what << ": " << e.message;
    nefo::PageInfo info;
    e = doc->info(0, info);
    ASSERT_FALSE(e) << c.what << ": " << e.message;
    EXPECT_EQ(info.width, 8) << c.what;
    std::vector<std::string> warnings;
    ASSERT_FALSE(doc->warnings(0, warnings)) << c.what;
    EXPECT_EQ(warnings, c.warnings) << c.what;
  }
}
