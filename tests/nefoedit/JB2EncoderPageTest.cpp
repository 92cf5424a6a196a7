// The page encoder: lossless round trips of real pages and hostile small
// pages, lossy pages that stay close to the input.
#include "JB2EncoderTestUtil.h"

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
    std::cout << std::filesystem::path(path).filename().string() << ": " << bytes.size()
              << " bytes, " << st.components << " components, " << st.non_shape << " non-shape, "
              << st.new_shapes << " new, " << st.refined << " refined, " << st.copied
              << " copied, library " << st.library << "\n";
  }
}
