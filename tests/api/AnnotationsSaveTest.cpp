// Annotations set through the public interface and saved: the saved document
// reads back with the new text and the same pixels, for a page decoded on
// the calling thread, a page with an include and a page of a bundle; a save
// that fails leaves the target as it was.
#include "ApiTestFiles.h"
#include "nefo/Document.h"
#include "nefo/Encode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using apitest::read;
using apitest::TemporaryFolder;
using apitest::with_include;
using apitest::write;

namespace {

const std::string conformance = ORVEX_CONFORMANCE_DIR;

// The page in gray at a quarter of its size; empty when it fails.
std::vector<uint8_t> gray_render(nefo::Document& doc, int page) {
  nefo::RenderRequest request;
  request.reduction = 4;
  request.format = nefo::PixelFormat::gray;
  nefo::PageSize size;
  if (doc.render_size(page, request, size)) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
  if (doc.render(page, request, pixels.data(), static_cast<size_t>(size.width))) return {};
  return pixels;
}

// A small page made by our encoder, written to `folder`/p.nefo.
std::vector<uint8_t> encoded_page(const std::string& folder) {
  std::ofstream(folder + "/p.pgm", std::ios::binary)
      << "P5\n8 8\n255\n" + std::string(32, '\x10') + std::string(32, '\xf0');
  std::vector<uint8_t> page;
  nefo::encode_image(folder + "/p.pgm", {}, page);
  return page;
}

} // namespace

TEST(AnnotationsSave, SetTextReadsBackAndTheRestIsKept) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::vector<uint8_t> page = encoded_page(folder.path);
  ASSERT_FALSE(page.empty());
  write(folder.path + "/alone.nefo", page);
  write(folder.path + "/shared.nefi", page);
  write(folder.path + "/incl.nefo", with_include(page, "shared.nefi"));
  const std::string bundle = conformance + "/bench/bundle50.nefo";
  struct Case {
    const char* what;
    std::string path;
    int page;
  } cases[] = {
      {"a page of its own", folder.path + "/alone.nefo", 0},
      {"a page with an include", folder.path + "/incl.nefo", 0},
      {"page 3 of a bundle", bundle, 2},
  };
  const std::string text = "(zoom 75)\n(maparea \"http://a/\" \"\" (rect 1 2 3 4) (none))";
  for (const Case& c : cases) {
    if (!std::filesystem::exists(c.path)) continue; // the corpus is absent
    const std::string out = folder.path + "/out.nefo";
    std::unique_ptr<nefo::Document> doc, saved;
    ASSERT_FALSE(nefo::Document::open(c.path, doc)) << c.what;
    ASSERT_FALSE(doc->set_annotations(c.page, text)) << c.what;
    nefo::Error e = doc->save(out);
    ASSERT_FALSE(e) << c.what << ": " << e.message;

    ASSERT_FALSE(nefo::Document::open(out, saved)) << c.what;
    std::string read_back;
    ASSERT_FALSE(saved->annotations(c.page, read_back)) << c.what;
    EXPECT_EQ(read_back, text) << c.what;
    int before = 0, after = 0;
    ASSERT_FALSE(doc->page_count(before));
    ASSERT_FALSE(saved->page_count(after));
    EXPECT_EQ(after, before) << c.what;
    for (int p : {0, c.page, before - 1}) {
      std::vector<uint8_t> original = gray_render(*doc, p);
      EXPECT_FALSE(original.empty()) << c.what << " page " << p;
      EXPECT_EQ(gray_render(*saved, p), original) << c.what << " page " << p;
    }
    if (c.page > 0) {
      std::string untouched;
      ASSERT_FALSE(saved->annotations(0, untouched));
      EXPECT_EQ(untouched.find("zoom 75"), std::string::npos) << c.what;
    }
  }

  // Saved with nothing set, a page of its own keeps its bytes.
  std::unique_ptr<nefo::Document> doc;
  ASSERT_FALSE(nefo::Document::open(folder.path + "/alone.nefo", doc));
  ASSERT_FALSE(doc->save(folder.path + "/same.nefo"));
  EXPECT_EQ(read(folder.path + "/same.nefo"), page);
}

TEST(AnnotationsSave, AFailedSaveLeavesTheTargetAsItWas) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::vector<uint8_t> page = encoded_page(folder.path);
  write(folder.path + "/p.nefo", page);
  std::unique_ptr<nefo::Document> doc;
  ASSERT_FALSE(nefo::Document::open(folder.path + "/p.nefo", doc));
  ASSERT_FALSE(doc->set_annotations(0, "(zoom 150)"));

  const std::string folder_target = folder.path + "/a folder";
  std::filesystem::create_directory(folder_target);
  const std::string missing_folder = folder.path + "/no such folder/out.nefo";
  for (const std::string& target : {folder_target, missing_folder}) {
    nefo::Error e = doc->save(target);
    EXPECT_TRUE(e) << target;
    EXPECT_EQ(e.message.rfind("Failed to write file '" + target + "'", 0), 0u) << e.message;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_target));
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/no such folder"));
  // Nothing but the files written above and the folder target.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3); // p.pgm, p.nefo, "a folder"

  // A page that fails to decode takes no annotations.
  std::vector<uint8_t> cut(page.begin(), page.begin() + static_cast<long>(page.size()) - 4);
  ASSERT_FALSE(nefo::Document::open(cut.data(), cut.size(), doc));
  EXPECT_EQ(doc->set_annotations(0, "(zoom 150)").kind, nefo::ErrorKind::end_of_data);
  EXPECT_EQ(doc->save(folder.path + "/cut.nefo").kind, nefo::ErrorKind::end_of_data);
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/cut.nefo"));
}
