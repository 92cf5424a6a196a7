// The page encoder: lossless round trips of real pages and hostile small
// pages, lossy pages that stay close to the input.
#include "JB2EncoderTestUtil.h"

#include "jb2/JB2ImageEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

using namespace jb2test;

namespace {

std::string inputs() {
  return std::string(ORVEX_INPUTS_DIR) + "/bilevel";
}

std::vector<std::string> bilevel_inputs() {
  std::vector<std::string> files;
  if (!std::filesystem::exists(inputs())) return files;
  for (const auto& e : std::filesystem::directory_iterator(inputs()))
    if (e.path().extension() == ".pbm") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

TEST(JB2EncoderPage, LosslessRoundTripOfEveryBilevelInput) {
  std::vector<std::string> files = bilevel_inputs();
  if (files.empty()) GTEST_SKIP() << "bilevel inputs absent: " << inputs();
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    GP<GBitmap> page = read_pbm(path);
    JB2Encoder::Statistics st;
    std::vector<unsigned char> bytes = encode(*page, JB2Encoder::LOSSLESS, &st);
    GP<GBitmap> back = decode(bytes);
    EXPECT_EQ(differences(*page, *back), 0);
    // The counter that decides on lossless coding agrees with the shapes found.
    EXPECT_EQ(JB2Encoder::count_shapes(*page), st.components);
    std::cout << std::filesystem::path(path).filename().string() << ": " << bytes.size()
              << " bytes, " << st.components << " components, " << st.non_shape << " non-shape, "
              << st.new_shapes << " new, " << st.refined << " refined, " << st.copied
              << " copied, library " << st.library << "\n";
  }
}

// Lossy and aggressive pages: smaller than lossless, and the pixels that
// change lie along shape edges (no stroke, dot or hole appears or vanishes),
// so the differences stay a small share of the ink.
TEST(JB2EncoderPage, LossyPagesStayCloseToTheInput) {
  const char* names[] = {"gs9cm-p08-300dpi-mono.pbm", "ccitt1.pbm", "ccitt4.pbm"};
  for (const char* name : names) {
    std::string path = inputs() + "/" + name;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "bilevel inputs absent: " << path;
    SCOPED_TRACE(name);
    GP<GBitmap> page = read_pbm(path);
    long long ink = 0;
    for (int r = 0; r < page->rows(); ++r)
      for (int c = 0; c < page->columns(); ++c) ink += (*page)[r][c] != 0;
    size_t lossless = encode(*page, JB2Encoder::LOSSLESS).size();
    size_t previous = lossless;
    for (JB2Encoder::Mode mode : {JB2Encoder::LOSSY, JB2Encoder::AGGRESSIVE}) {
      JB2Encoder::Statistics st;
      std::vector<unsigned char> bytes = encode(*page, mode, &st);
      GP<GBitmap> back = decode(bytes);
      long long diff = differences(*page, *back);
      long long off_edges = changes_off_edges(*page, *back);
      EXPECT_LE(bytes.size(), previous);
      EXPECT_GT(st.substituted, 0);
      EXPECT_GE(diff, 0);
      EXPECT_LT(diff, ink / (mode == JB2Encoder::LOSSY ? 8 : 6));
      EXPECT_LE(off_edges, diff / 200);
      std::cout << name << (mode == JB2Encoder::LOSSY ? " lossy: " : " aggressive: ")
                << bytes.size() << " bytes (lossless " << lossless << "), " << st.substituted
                << " substituted, " << diff << " pixels changed of " << ink << " black, "
                << off_edges << " off the edges\n";
      previous = bytes.size();
    }
  }
}

// The decoded text page, coded again from its JB2Image, renders the same.
TEST(JB2EncoderPage, DecodedPageRecodesExactly) {
  std::string path = inputs() + "/gs9cm-p08-300dpi-mono.pbm";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "bilevel inputs absent: " << path;
  GP<GBitmap> page = read_pbm(path);
  BufferStream first(encode(*page, JB2Encoder::LOSSLESS));
  GP<JB2Image> image = new JB2Image;
  JB2Codec(first).code(image);
  BufferStream second;
  JB2ImageEncoder::encode(*image, second);
  EXPECT_EQ(differences(*page, *decode(second.data)), 0);
  std::cout << "recoded text page: " << second.data.size() << " bytes\n";
}
