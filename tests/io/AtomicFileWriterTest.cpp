/*
 * Checks on disk that write_file_atomically creates and replaces files, and leaves them alone when
 * it fails. The fixture makes a fresh folder for each test in SetUp and deletes it in TearDown; in
 * between, the tests compare contents through read and use entries to notice a temporary file left
 * beside the target.
 */
#include "io/AtomicFileWriter.h"

#include "core/GException.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicFileWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array, and dir is
    // copied from it afterwards.
    char pattern[] = "/tmp/orvex-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int entries() const {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
    return n;
  }
  std::string dir;
};

} // namespace

TEST_F(AtomicFileWriterTest, ReplacesTheFileAndKeepsItsPermissions) {
  std::string path = dir + "/page.nefo";
  write_file_atomically(path.c_str(), "old", 3);
  chmod(path.c_str(), 0640);
  write_file_atomically(path.c_str(), "new bytes", 9);
  EXPECT_EQ(read(path), "new bytes");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1); // no temporary file left behind
}

TEST_F(AtomicFileWriterTest, AFailedWriteLeavesTheTargetIntact) {
  // A directory in the target's place makes the final rename fail.
  std::string blocked = dir + "/blocked";
  mkdir(blocked.c_str(), 0755);
  std::string inside = blocked + "/keep";
  // The file inside makes the directory non-empty; reading it back later shows that the directory
  // was not emptied to make room.
  write_file_atomically(inside.c_str(), "keep", 4);
  try {
    write_file_atomically(blocked.c_str(), "x", 1);
    FAIL() << "no exception";
  } catch (const GException& ex) {
    EXPECT_NE(std::string(ex.get_message()).find("Failed to write file"), std::string::npos);
  }
  EXPECT_EQ(read(inside), "keep");
  // The one entry is the blocked directory itself; keep lies a level deeper and is not counted.
  EXPECT_EQ(entries(), 1);
  // A missing folder fails before anything is written.
  std::string nowhere = dir + "/missing/page.nefo";
  EXPECT_THROW(write_file_atomically(nowhere.c_str(), "x", 1), GException);
}
