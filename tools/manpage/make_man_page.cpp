// Writes a program's manual page from its own --help texts, so that the page
// and the help never disagree:
//   make_man_page PROGRAM TITLE VERSION "NAME LINE" "SEE ALSO" OUT
// The top help is `PROGRAM --help`; when it lists "commands:", each
// command's help (`PROGRAM help COMMAND`) becomes a subsection. In the help
// texts, lines starting with "usage:" (and the indented lines after them)
// are the synopsis, an indented line starting with "-" is an option with its
// description after two blanks, an unindented line ending in ":" is a
// heading, and a paragraph starting with "Exit status:" also goes to the
// page's EXIT STATUS section.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string run(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, got);
  if (::pclose(pipe) != 0) out.clear();
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Text as troff reads it literally.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

size_t indent_of(const std::string& s) {
  size_t n = s.find_first_not_of(' ');
  return n == std::string::npos ? s.size() : n;
}

bool starts_with_usage(const std::string& line) {
  return line.rfind("usage:", 0) == 0 || line.rfind("Usage:", 0) == 0;
}

struct Page {
  std::string synopsis; // troff
  std::string body;     // troff
  std::vector<std::string> exit_status;
};

// Converts one help text; `command` names the subsection's exit status.
Page convert(const std::vector<std::string>& lines, const std::string& command) {
  Page page;
  size_t i = 0;
  while (i < lines.size() && trim(lines[i]).empty()) ++i;
  while (i < lines.size() &&
         (starts_with_usage(lines[i]) ||
          (!page.synopsis.empty() && indent_of(lines[i]) > 0 && !trim(lines[i]).empty()))) {
    std::string line = trim(starts_with_usage(lines[i]) ? lines[i].substr(6) : lines[i]);
    page.synopsis += escape(line) + "\n";
    ++i;
  }
  bool new_paragraph = true;
  std::string exit_text;
  bool in_exit = false;
  // The indent of the option being described: deeper lines continue it,
  // also when they start with "-".
  size_t option_indent = std::string::npos;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string text = trim(line);
    if (text.empty()) {
      new_paragraph = true;
      in_exit = false;
      option_indent = std::string::npos;
      continue;
    }
    const size_t indent = indent_of(line);
    if (option_indent != std::string::npos && indent > option_indent) {
      page.body += escape(text) + "\n";
      continue;
    }
    option_indent = std::string::npos;
    if (indent > 0 && text[0] == '-') {
      option_indent = indent;
      // An option: its name up to two blanks, then its description.
      size_t gap = text.find("  ");
      std::string name = gap == std::string::npos ? text : text.substr(0, gap);
      std::string what = gap == std::string::npos ? "" : trim(text.substr(gap));
      page.body += ".TP\n\\fB" + escape(name) + "\\fR\n";
      if (!what.empty()) page.body += escape(what) + "\n";
      new_paragraph = false;
      continue;
    }
    if (indent == 0 && text.back() == ':' && text.find(' ') == std::string::npos) {
      page.body += ".PP\n\\fB" + escape(text.substr(0, text.size() - 1)) + "\\fR\n";
      new_paragraph = false;
      continue;
    }
    if (indent == 0 && text.back() == ':') {
      page.body += ".PP\n\\fI" + escape(text) + "\\fR\n";
      new_paragraph = false;
      continue;
    }
    if (indent == 0 && text.rfind("Exit status:", 0) == 0) {
      in_exit = true;
      exit_text = trim(text.substr(12));
      page.exit_status.push_back(exit_text);
    } else if (in_exit) {
      page.exit_status.back() += " " + text;
    }
    if (new_paragraph) page.body += indent > 2 ? ".IP\n" : ".PP\n";
    page.body += escape(text) + "\n";
    new_paragraph = false;
  }
  for (std::string& e : page.exit_status)
    e = (command.empty() ? "" : "\\fB" + escape(command) + "\\fR: ") + escape(e);
  return page;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: make_man_page PROGRAM TITLE VERSION \"NAME LINE\" \"SEE ALSO\" OUT\n");
    return 2;
  }
  const std::string program = argv[1], title = argv[2], version = argv[3];
  const std::string top_help = run("'" + program + "' --help");
  if (top_help.empty()) {
    std::fprintf(stderr, "make_man_page: '%s --help' printed nothing or failed\n", argv[1]);
    return 1;
  }
  // The commands listed under "commands:" (two blanks, a name, a summary).
  std::vector<std::string> top = lines_of(top_help), commands, rest;
  bool listing = false;
  for (const std::string& line : top) {
    if (trim(line) == "commands:") {
      listing = true;
      continue;
    }
    if (listing && indent_of(line) == 2 && !trim(line).empty()) {
      commands.push_back(trim(line).substr(0, trim(line).find(' ')));
      continue;
    }
    listing = false;
    rest.push_back(line);
  }

  const Page main_page = convert(rest, "");
  std::ostringstream out;
  out << ".\\\" Made by make_man_page from the program's --help texts: edit those.\n";
  out << ".TH " << upper(title) << " 1 \"\" \"Orvex " << escape(version)
      << "\" \"User Commands\"\n";
  out << ".SH NAME\n" << escape(title) << " \\- " << escape(argv[4]) << "\n";
  out << ".SH SYNOPSIS\n.nf\n" << main_page.synopsis << ".fi\n";
  out << ".SH DESCRIPTION\n" << main_page.body;
  std::vector<std::string> exit_status = main_page.exit_status;
  if (!commands.empty()) {
    out << ".SH COMMANDS\n";
    for (const std::string& command : commands) {
      const std::string help = run("'" + program + "' help '" + command + "'");
      if (help.empty()) {
        std::fprintf(stderr, "make_man_page: no help for '%s'\n", command.c_str());
        return 1;
      }
      const Page page = convert(lines_of(help), command);
      if (page.exit_status.empty()) {
        std::fprintf(stderr, "make_man_page: the help of '%s' gives no exit status\n",
                     command.c_str());
        return 1;
      }
      out << ".SS " << escape(command) << "\n.nf\n" << page.synopsis << ".fi\n" << page.body;
      exit_status.insert(exit_status.end(), page.exit_status.begin(), page.exit_status.end());
    }
  }
  if (exit_status.empty()) {
    std::fprintf(stderr, "make_man_page: the help gives no exit status\n");
    return 1;
  }
  out << ".SH EXIT STATUS\n";
  for (const std::string& e : exit_status) out << ".PP\n" << e << "\n";
  if (*argv[5]) out << ".SH SEE ALSO\n" << escape(argv[5]) << "\n";

  std::ofstream file(argv[6], std::ios::binary);
  file << out.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_man_page: cannot write '%s'\n", argv[6]);
    return 1;
  }
  return 0;
}
