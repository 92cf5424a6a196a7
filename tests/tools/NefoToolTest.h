// The fixture of the nefo tool's tests: a temporary folder of its own, and
// the built program run with its output kept in files of that folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

struct ToolRun {
  int status = -1;
  std::string out, err;
};

class NefoToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvex-nefo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Writes `bytes` to the folder's file `name`; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  // Runs `nefo ARGS` (already quoted for the shell) reading `input`. Its
  // output goes to the folder's files TAG.out and TAG.err: runs made at the
  // same time need tags of their own.
  ToolRun nefo(const std::string& args, const std::string& tag = "run",
               const std::string& input = "/dev/null") const {
    const std::string out = path(tag + ".out"), err = path(tag + ".err");
    const std::string command = std::string("'") + NEFO_TOOL_PATH + "' " + args + " <'" + input +
                                "' >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  }

  std::string dir;
};
