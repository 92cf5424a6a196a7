// nefo annotations --check: parses annotation text from standard input and
// prints what the page annotation layer reads from it.
#include "commands.h"

#include "NefoAnt.h"
#include "core/GException.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

void annotations_usage() {
  std::printf("usage: nefo annotations --check\n\n"
              "Reads annotation text on standard input. When it parses, prints the parsed\n"
              "objects, a line \"--\", the background, zoom, mode and align settings, and\n"
              "one \"maparea\" line per readable map area; otherwise prints the parse error\n"
              "on standard error and exits with status 1.\n");
}

namespace {

bool read_stdin(std::string& text) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    text.append(buf, n);
    if (text.size() > 0x7FFFFFFF) return false;
  }
  return !std::ferror(stdin);
}

int check() {
  std::string text;
  if (!read_stdin(text)) {
    nefo_error("cannot read standard input");
    return 1;
  }
  std::string out;
  try {
    NefoAnt ant;
    ant.parse(text.data(), static_cast<int>(text.size()));
    out = ant.print_to_string().c_str();
    out += "--\n";
    char line[64];
    std::snprintf(line, sizeof line, "background #%06X\n", ant.get_background() & 0xFFFFFF);
    out += line;
    std::snprintf(line, sizeof line, "zoom %d\nmode %d\n", ant.get_zoom(), ant.get_mode());
    out += line;
    int h, v;
    ant.get_align(h, v);
    std::snprintf(line, sizeof line, "align %d %d\n", h, v);
    out += line;
    GList<GP<MapArea>> areas = ant.get_map_areas();
    for (GPosition pos = areas.firstpos(); pos; ++pos) {
      out += "maparea ";
      out += areas[pos]->get_maparea_text().c_str();
      out += '\n';
    }
  } catch (const GException& ex) {
    std::fprintf(stderr, "%s\n", ex.get_message());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s\n", GException::outofmemory);
    return 1;
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    nefo_error("cannot write standard output");
    return 1;
  }
  return 0;
}

} // namespace

int annotations_command(int argc, char** argv) {
  if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
    annotations_usage();
    return 0;
  }
  if (argc == 1 && std::strcmp(argv[0], "--check") == 0) return check();
  nefo_error("usage: nefo annotations --check");
  return 2;
}
