// The subcommands of the nefo tool. Each takes the arguments after its name
// and returns the exit status; it reports failures itself on stderr.
#pragma once

#include <string>
#include <vector>

struct NefoCommand {
  const char* name;
  const char* summary; // one line for `nefo --help`
  int (*run)(int argc, char** argv);
  void (*usage)(); // prints the command's help on stdout
};

int info_command(int argc, char** argv);
void info_usage();
int annotations_command(int argc, char** argv);
void annotations_usage();
int render_command(int argc, char** argv);
void render_usage();
int convert_command(int argc, char** argv);
void convert_usage();
int bundle_command(int argc, char** argv);
void bundle_usage();
int thumbnail_command(int argc, char** argv);
void thumbnail_usage();
// The page description text of every page (for `nefo info`); the warnings
// of each page go to stderr.
void print_page_descriptions(const char* path);
// Prints every warning of a page on stderr ("nefo: FILE: warning: ...").
void print_page_warnings(const std::string& file, const std::vector<std::string>& warnings);

// The table main() dispatches through; add new subcommands here.
extern const NefoCommand nefo_commands[];
extern const int nefo_command_count;

// Prints "nefo: <message>" on stderr, on one line (for usage errors).
void nefo_error(const char* message);
// Prints "nefo: FILE: <message>" on stderr, on one line, where the library's
// terse texts are explained ("the file ends early (EOF)").
void nefo_error(const std::string& file, const char* message);
// Prints "nefo: FILE: warning: <message>" on stderr, on one line.
void nefo_warning(const std::string& file, const char* message);
// The message as users read it: terse library texts get our words, with the
// library's text after them in parentheses.
std::string explain_message(const char* message);
// A whole decimal number in the int range; false for anything else.
bool parse_int(const char* text, int& value);
