// nefo annotations: prints or replaces the annotation text of a page, and
// --check parses annotation text from standard input and prints what the
// page annotation layer reads from it.
#include "commands.h"

#include "NefoAnt.h"
#include "core/GException.h"
#include "nefo/Document.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Dispatches on the arguments either to a check of standard input or to work on one page of a
// document file. The file path goes from parse_file_options, which fills a FileOptions, to
// print_or_set, which reads and test-parses a replacement text before it opens the document, then
// prints the current annotations or stores the new ones and saves to the -o path. Both the
// replacement text and the checked text come through read_all and a NefoAnt parse. Failures are
// printed where they occur and travel upwards only as false or an exit status.
void annotations_usage() {
  std::printf("usage: nefo annotations FILE [--page N]\n"
              "       nefo annotations FILE [--page N] --set TEXTFILE -o OUT\n"
              "       nefo annotations --check\n\n"
              "The first form prints the annotation text of a page (from 1; default 1).\n"
              "The second stores the text of TEXTFILE ('-' for standard input) as the\n"
              "page's annotations and writes the document to OUT.\n\n"
              "--check reads annotation text on standard input. When it parses, prints the\n"
              "parsed objects, a line \"--\", the background, zoom, mode and align settings,\n"
              "and one \"maparea\" line per readable map area; otherwise prints the parse\n"
              "error on standard error and exits with status 1.\n\n"
              "Exit status: 0 printed or written, 1 failure, 2 usage.\n");
}

namespace {

// Reads at most one byte more than annotation text may hold: the parser
// then refuses the text as too large without the rest being read.
bool read_all(std::FILE* in, std::string& text) {
  char buf[65536];
  size_t n;
  const size_t most = static_cast<size_t>(GLParser::max_text_bytes) + 1;
  // The room left caps each fread, so text never passes most: with 10 bytes of room left, at most
  // 10 are asked for although buf holds 65536.
  while (text.size() < most &&
         (n = std::fread(buf, 1, std::min(sizeof buf, most - text.size()), in)) > 0)
    text.append(buf, n);
  // fread gives 0 both at the end of input and on an error; ferror tells them apart.
  return !std::ferror(in);
}

bool read_stdin(std::string& text) {
  return read_all(stdin, text);
}

// set_from and out are either both empty, for printing, or both set, for replacing;
// parse_file_options enforces this and print_or_set relies on it by testing set_from alone.
struct FileOptions {
  std::string file, set_from, out;
  int page = 1;
};

// Returns an error text, empty on success.
std::string parse_file_options(int argc, char** argv, FileOptions& o) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--page" && has_value) {
      if (!parse_int(argv[++i], o.page) || o.page < 1 || o.page > 1000000)
        return "--page needs a page number from 1";
    } else if (a == "--set" && has_value) {
      o.set_from = argv[++i];
    } else if (a == "-o" && has_value) {
      o.out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      o.file = a;
    } else {
      // Also reached by an option that stands last without its value and by a second file name,
      // since the branches above ask for a value or an empty o.file.
      return "unexpected argument '" + a + "' (see 'nefo annotations --help')";
    }
  }
  if (o.file.empty()) return "no document given (see 'nefo annotations --help')";
  if (o.set_from.empty() != o.out.empty()) return "--set and -o go together";
  return "";
}

// The new text of --set, checked: empty with a message printed on failure.
bool read_new_text(const std::string& from, std::string& text) {
  std::FILE* in = from == "-" ? stdin : std::fopen(from.c_str(), "rb");
  if (!in) {
    nefo_error(from, (std::string("cannot open the text: ") + std::strerror(errno)).c_str());
    return false;
  }
  bool read_ok = read_all(in, text);
  if (in != stdin) std::fclose(in);
  if (!read_ok) {
    nefo_error(from, "cannot read the text");
    return false;
  }
  // Refuse text the page decoder would not read back.
  try {
    // Only the exception matters here: the parsed object is dropped and the caller stores the text
    // as it was given.
    NefoAnt check;
    check.parse(text.data(), static_cast<int>(text.size()));
  } catch (const GException& ex) {
    nefo_error(from, ex.get_message());
    return false;
  } catch (const std::bad_alloc&) {
    nefo_error(from, GException::outofmemory);
    return false;
  }
  return true;
}

int print_or_set(const FileOptions& o) {
  std::string text;
  if (!o.set_from.empty() && !read_new_text(o.set_from, text)) return 1;
  std::unique_ptr<nefo::Document> doc;
  int pages = 0;
  if (nefo::Error e = nefo::Document::open(o.file, doc)) {
    nefo_error(o.file, e.message.c_str());
    return 1;
  }
  if (nefo::Error e = doc->page_count(pages)) {
    nefo_error(o.file, e.message.c_str());
    return 1;
  }
  if (o.page > pages) {
    nefo_error(o.file, ("the document has no page " + std::to_string(o.page)).c_str());
    return 1;
  }
  // The command line counts pages from 1, the document from 0, so the last valid --page equals
  // pages and becomes pages - 1.
  const int page = o.page - 1;
  std::string current;
  std::vector<std::string> warnings;
  // Read for --set as well, so a page whose annotations cannot be read ends the command before
  // anything is replaced.
  if (nefo::Error e = doc->annotations(page, current)) {
    nefo_error(o.file, e.message.c_str());
    return 1;
  }
  doc->warnings(page, warnings);
  print_page_warnings(o.file, warnings);
  if (o.set_from.empty()) {
    std::fwrite(current.data(), 1, current.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  nefo::Error e = doc->set_annotations(page, text);
  // Saved only when the page took the new text, so a refusal there leaves OUT unwritten.
  if (!e) e = doc->save(o.out);
  if (e) {
    nefo_error(o.file, e.message.c_str());
    return 1;
  }
  return 0;
}

int check() {
  std::string text;
  if (!read_stdin(text)) {
    nefo_error("cannot read standard input");
    return 1;
  }
  // Collected first and written at the end, so input that fails to parse puts nothing on standard
  // output.
  std::string out;
  try {
    NefoAnt ant;
    ant.parse(text.data(), static_cast<int>(text.size()));
    out = ant.print_to_string().c_str();
    out += "--\n";
    char line[64];
    // The mask keeps the low 24 bits so that %06X gives exactly six digits: 0xFFFFFFFF prints as
    // #FFFFFF.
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
  // Recognised only as the sole argument; parse_file_options has no such option.
  if (argc == 1 && std::strcmp(argv[0], "--check") == 0) return check();
  FileOptions options;
  std::string error = parse_file_options(argc, argv, options);
  if (!error.empty()) {
    nefo_error(error.c_str());
    return 2;
  }
  return print_or_set(options);
}
