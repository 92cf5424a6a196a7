// The program's command line besides the grab options: help, version, the
// end of the options, and options it does not know.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  // Run: the file names, in order; Refuse: why.
  std::vector<std::string> files;
  std::string problem;
};

// Reads `arguments` (without the program's name). "--" ends the options, so
// that a file whose name begins with "-" can be given; "-" alone is a name.
CommandLine read_command_line(const std::vector<std::string>& arguments);

// The text of --help.
std::string usage_text();
