/*
 * Sorts the arguments into file names and options in one pass. The first help, version or unknown
 * option decides the result at once and drops the names gathered so far, so "a.nefo -h" gives Help
 * with no files. main takes the grab options out beforehand, so they do not reach this loop.
 */
#include "CommandLine.h"

CommandLine read_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options = true;
  for (const std::string& a : arguments) {
    // Only the first "--" is swallowed; after it, "--help" or another "--" is a file name.
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      return {CommandLine::Action::Help, {}, {}};
    } else if (options && (a == "--version" || a == "-v")) {
      return {CommandLine::Action::Version, {}, {}};
    } else if (options && a.size() > 1 && a[0] == '-') {
      return {CommandLine::Action::Refuse, {}, "unknown option '" + a + "'"};
    } else {
      // An empty argument also lands here, as the option test needs at least two characters.
      line.files.push_back(a);
    }
  }
  return line;
}

// main prints this to stdout for Help, and to stderr after the problem for Refuse. The exit
// statuses listed must match what main returns.
std::string usage_text() {
  return "Usage: orvex [FILE...]\n"
         "       orvex FILE --grab OUT.png [--page N] [--zoom CODE] [--mode color|bw|bg|fg]\n"
         "             [--size WxH]\n"
         "\n"
         "Views and edits Nefo documents (.nefo, .nef, .iw44, .iw4), each FILE in a\n"
         "window of its own. Every start is a new instance of the program. Images\n"
         "are converted through File > Open or by dropping them on the window.\n"
         "\n"
         "Options:\n"
         "  -h, --help      show this help and exit\n"
         "  -v, --version   show the version and exit\n"
         "  --grab OUT.png  open FILE, wait for its page, save a picture of the\n"
         "                  window to OUT.png and exit (--page, --zoom, --mode and\n"
         "                  --size choose what the picture shows)\n"
         "  --              end of the options: what follows is a file name\n"
         "\n"
         "Exit status: 0 the program ended normally, 1 no FILE given could be\n"
         "opened or a picture could not be made, 2 usage.\n";
}
