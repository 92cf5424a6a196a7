// Every document of the conformance corpus through the IFF reader and the
// chunk manager: no crash, the IFF-level failures the manifest names, and a
// stable load/save cycle.
#include "StreamTestHelpers.h"
#include "io/GIFFManager.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"
#include "io/StdioByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using streams_test::error_of;

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The file-level "expect_error" of each "file" in the manifest's files[]:
// a small scanner that tracks nesting, so that the per-call errors (deeper
// in the same objects) are not taken.
std::map<std::string, std::string> file_errors(const std::string& json) {
  std::map<std::string, std::string> errors;
  int depth = 0;
  std::string current_file;
  std::string pending_key;
  bool expect_value = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c == '"') {
      std::string s;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\' && i + 1 < json.size()) {
          char e = json[++i];
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          s += json[i];
        }
      }
      if (expect_value) {
        if (depth == 3 && pending_key == "file") current_file = s;
        if (depth == 3 && pending_key == "expect_error") errors[current_file] = s;
        expect_value = false;
      } else {
        pending_key = s;
      }
    } else if (c == ':') {
      expect_value = true;
    } else if (c == '{' || c == '[') {
      ++depth;
      expect_value = false;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',') {
      expect_value = false;
    }
  }
  return errors;
}

// Reads every chunk and every byte of data.
void walk(IFFByteStream& iff) {
  for (;;) {
    GString id;
    int depth = iff.depth();
    iff.get_chunk(id);
    if (iff.depth() == depth) return;
    if (iff.is_composite()) {
      walk(iff);
    } else {
      char buf[4096];
      while (iff.read(buf, sizeof(buf)) > 0) {
      }
    }
    iff.close_chunk();
  }
}

std::vector<fs::path> corpus_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const fs::path& folder : {dir, dir / "bench"}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".nefo" || ext == ".iw44"))
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool is_iff_message(const std::string& message) {
  return message.rfind("Corrupted IFF file", 0) == 0;
}

} // namespace

TEST(IFFConformance, CorpusThroughReaderAndChunkManager) {
  fs::path dir = ORVEX_CONFORMANCE_DIR;
  if (!fs::is_regular_file(dir / "manifest.json"))
    GTEST_SKIP() << "conformance corpus not found at " << dir;
  std::map<std::string, std::string> expected = file_errors(read_file(dir / "manifest.json"));
  ASSERT_GE(expected.size(), 20u) << "manifest scan found too few file-level errors";
  std::vector<fs::path> files = corpus_files(dir);
  ASSERT_FALSE(files.empty());
  int iff_errors_checked = 0;
  for (const fs::path& path : files) {
    std::string name = fs::relative(path, dir).string();
    SCOPED_TRACE(name);
    auto it = expected.find(name);
    std::string expect = it == expected.end() ? "" : it->second;

    // The reader over the file itself, and over a copy in memory.
    std::string walk_error = error_of([&] {
      StdioByteStream file(path.c_str(), "rb");
      IFFByteStream iff(file);
      walk(iff);
    });
    std::string bytes = read_file(path);
    std::string memory_error = error_of([&] {
      MemoryByteStream memory(bytes.data(), static_cast<int>(bytes.size()));
      IFFByteStream iff(memory);
      walk(iff);
    });
    EXPECT_EQ(walk_error, memory_error);
    if (expect.empty()) {
      EXPECT_EQ(walk_error, "");
    } else if (is_iff_message(expect)) {
      EXPECT_EQ(walk_error, expect);
      ++iff_errors_checked;
    } else if (!walk_error.empty()) {
      // A file the reader refuses must fail with the manifest's message.
      EXPECT_EQ(walk_error, expect);
    }

    // The chunk manager: load, save, load the saved file, save again.
    GIFFManager manager;
    std::string load_error = error_of([&] {
      MemoryByteStream in(bytes.data(), static_cast<int>(bytes.size()));
      manager.load_file(in);
    });
    if (!walk_error.empty()) {
      EXPECT_EQ(load_error, walk_error);
      continue;
    }
    EXPECT_EQ(load_error, "");
    if (!load_error.empty() || bytes.empty()) continue;
    MemoryByteStream first;
    manager.save_file(first);
    GIFFManager again;
    MemoryByteStream reread(first.get_data());
    again.load_file(reread);
    MemoryByteStream second;
    again.save_file(second);
    GP<GCArray> a = first.get_data(), b = second.get_data();
    ASSERT_EQ(a->size(), b->size());
    EXPECT_EQ(std::string(a->data(), a->size()), std::string(b->data(), b->size()));
    // Files that hold no nested magic come back byte for byte.
    if (bytes.find("ZANT", 4) == std::string::npos && bytes.rfind("ZANT", 0) == 0) {
      EXPECT_EQ(std::string(a->data(), a->size()), bytes) << "load/save changed the file";
    }
  }
  EXPECT_GE(iff_errors_checked, 3);
}
