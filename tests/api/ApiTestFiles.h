// Small documents for the public interface's tests: a folder of their own
// and pages with include chunks added.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace apitest {

// A folder of its own, removed afterwards.
struct TemporaryFolder {
  std::string path;
  TemporaryFolder() {
    char pattern[] = "/tmp/orvex-api-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~TemporaryFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

inline void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The page (which starts with the magic and its FORM) with an INCL chunk
// naming `name` added at the end of the form.
inline std::vector<uint8_t> with_include(std::vector<uint8_t> page, const std::string& name) {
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

} // namespace apitest
