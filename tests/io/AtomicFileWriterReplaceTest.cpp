/*
 * Exercises write_file_atomically on a real folder: a good call swaps in the whole new contents, a
 * failing one throws GException and leaves what stood at the target. Each test builds a
 * TempFolder, puts files in it, makes its calls and reads the disk back. temporary_path_for tells
 * the tests where the intermediate file goes, so they can look for it or block it.
 */
#include "io/AtomicFileWriter.h"

#include "core/GException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {
struct TempFolder {
  fs::path path;
  TempFolder() {
    // The process id keeps parallel test processes apart. Tests within one process share the path,
    // so leftovers are removed before the folder is created.
    path = fs::temp_directory_path() / ("orvex_safe_write_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& p, const std::string& text) {
  // The stream is a temporary object, so it flushes and closes at the end of this statement.
  std::ofstream(p, std::ios::binary) << text;
}
} // namespace

TEST(AtomicFileWriterReplace, ReplacesTheFileAndLeavesNoTemporary) {
  TempFolder dir;
  const fs::path target = dir.path / "page.nefo";
  write_text(target, "old contents");
  // Mode 0640 differs from the 0644 a new file commonly gets, so the check below shows that the
  // mode was carried over.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string bytes = "new";
  write_file_atomically(target.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(read_all(target), "new");
  EXPECT_FALSE(fs::exists(temporary_path_for(target.string())));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFileWriterReplace, FailuresLeaveTheTargetIntact) {
  TempFolder dir;
  const fs::path target = dir.path / "page.nefo";
  write_text(target, "original");
  const std::string bytes = "replacement";

  // A folder where the temporary file would go.
  fs::create_directory(temporary_path_for(target.string()));
  EXPECT_THROW(write_file_atomically(target.c_str(), bytes.data(), static_cast<int>(bytes.size())),
               GException);
  EXPECT_EQ(read_all(target), "original");
  fs::remove(temporary_path_for(target.string()));

  // A folder that does not exist.
  const fs::path missing = dir.path / "no such folder" / "page.nefo";
  EXPECT_THROW(write_file_atomically(missing.c_str(), bytes.data(), static_cast<int>(bytes.size())),
               GException);
  EXPECT_FALSE(fs::exists(missing));

  // A folder standing at the target's name is never replaced.
  const fs::path folder = dir.path / "folder.nefo";
  fs::create_directory(folder);
  EXPECT_THROW(write_file_atomically(folder.c_str(), bytes.data(), static_cast<int>(bytes.size())),
               GException);
  EXPECT_TRUE(fs::is_directory(folder));
}
