/*
 * Checks how an argument list becomes an action, a list of files and a problem text, and that the
 * usage text mentions the options. The arguments are passed without the program's name, so an
 * empty list means a plain start.
 */
#include "model/CommandLine.h"

#include <gtest/gtest.h>

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

TEST(CommandLine, OptionsFilesAndRefusals) {
  struct Case {
    Args arguments;
    Action action;
    Args files;
    std::string problem;
  } cases[] = {
      {{}, Action::Run, {}, ""},
      {{"page.nefo"}, Action::Run, {"page.nefo"}, ""},
      {{"--help"}, Action::Help, {}, ""},
      {{"-h"}, Action::Help, {}, ""},
      {{"page.nefo", "--version"}, Action::Version, {}, ""},
      {{"-v"}, Action::Version, {}, ""},
      // Help comes before whatever follows it.
      {{"--help", "--bogus"}, Action::Help, {}, ""},
      {{"--bogus"}, Action::Refuse, {}, "unknown option '--bogus'"},
      {{"page.nefo", "-x"}, Action::Refuse, {}, "unknown option '-x'"},
      // After "--" everything is a file name; "-" alone is one anyway.
      {{"--", "--help", "-x.nefo"}, Action::Run, {"--help", "-x.nefo"}, ""},
      {{"-"}, Action::Run, {"-"}, ""},
  };
  for (const Case& c : cases) {
    // All three results are compared in each case, so a refusal must also leave the file list
    // empty, even when a file name came before the bad option.
    const CommandLine line = read_command_line(c.arguments);
    const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(line.action, c.action) << name;
    EXPECT_EQ(line.files, c.files) << name;
    EXPECT_EQ(line.problem, c.problem) << name;
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = usage_text();
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the usage line.
  EXPECT_EQ(usage.rfind("Usage: orvex [FILE...]\n", 0), 0u);
  for (const char* option :
       {"--help", "--version", "--grab", "--page", "--zoom", "--mode", "--size"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}
