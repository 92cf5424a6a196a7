// nefo bundle PAGE... -o OUT: joins documents into one bundle;
// nefo bundle --extract BUNDLE -o DIR: writes each of its files on its own.
#include "commands.h"

#include "BundlePages.h"
#include "core/GException.h"
#include "core/GString.h"
#include "io/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// Reads whole files into memory, then either merges their pages into one bundle or splits a bundle
// into separate files. bundle_command sorts the arguments and hands over to join or extract, for
// which -o means a file or a folder. join takes the inputs in command-line order and passes every
// name through one set of used names, so entries of the result cannot collide; it writes only
// after all inputs were read. Errors travel as GException to the nearest handler, which prints
// them and returns 1.
void bundle_usage() {
  std::printf("usage: nefo bundle PAGE... -o OUT\n"
              "       nefo bundle --extract BUNDLE -o DIR\n\n"
              "The first form joins documents (single pages, stand-alone images or bundles,\n"
              "whose pages are taken in their order) into one bundle, each page under the\n"
              "name of its file (a bundle's pages keep their names), with the page list in\n"
              "its first page. The second writes every file of a bundle into the folder DIR\n"
              "(made when missing) under its name in the bundle. Both keep each page's\n"
              "bytes: extracting a bundle made by the first form gives back its pages\n"
              "byte for byte.\n\n"
              "Exit status: 0 written, 1 failure, 2 usage.\n");
}

namespace {

GP<GCArray> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) G_THROW(GString(("cannot open " + path + ": " + std::strerror(errno)).c_str()));
  std::stringstream ss;
  // For an empty file the insertion adds nothing and only ss is marked failed, so the result is an
  // array of length 0 and not an error here.
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  // GCArray takes its length as an int, so anything above 2147483647 bytes must stop before the
  // cast.
  if (bytes.size() > 0x7fffffffu) G_THROW("File too large");
  return new GCArray(bytes.data(), static_cast<int>(bytes.size()));
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name not yet used: "page.nefo", then "page-2.nefo", "page-3.nefo"...
std::string unique_name(const std::string& wanted, std::set<std::string>& used) {
  std::string name = wanted;
  const size_t dot = wanted.find_last_of('.');
  // A dot in first place does not start an extension: a second ".nefo" becomes ".nefo-2", while
  // "a.b.nefo" splits at its last dot into "a.b" and ".nefo".
  const std::string stem = dot == std::string::npos || dot == 0 ? wanted : wanted.substr(0, dot);
  const std::string ext = stem.size() == wanted.size() ? "" : wanted.substr(dot);
  for (int n = 2; used.count(name); ++n) name = stem + "-" + std::to_string(n) + ext;
  used.insert(name);
  return name;
}

int join(const std::vector<std::string>& inputs, const std::string& out) {
  std::vector<BundleEntry> entries;
  std::set<std::string> used;
  for (const std::string& path : inputs) {
    std::string where = path;
    try {
      GP<GCArray> data = read_whole_file(path);
      const std::string form = form_type(*data);
      if (form == "NEFM") {
        // e is a copy, so it can be renamed; two bundles that each hold "p0001.nefo" give
        // "p0001.nefo" and "p0001-2.nefo".
        for (BundleEntry e : read_bundle(*data)) {
          e.name = unique_name(e.name, used);
          entries.push_back(e);
        }
      } else if (form == "NEFO" || form == "PM44" || form == "BM44") {
        entries.push_back({unique_name(base_name(path), used), data, true});
      } else {
        G_THROW("not a document page or bundle");
      }
    } catch (const GException& e) {
      nefo_error(where, e.get_message());
      return 1;
    }
  }
  try {
    GP<GCArray> bundle = make_bundle(entries);
    write_file_atomically(out.c_str(), bundle->data(), bundle->size());
  } catch (const GException& e) {
    nefo_error(out, e.get_message());
    return 1;
  }
  return 0;
}

int extract(const std::string& path, const std::string& dir) {
  // Names the item in hand for the error message: the bundle while it is read and checked, later
  // the file being written.
  std::string where = path;
  try {
    GP<GCArray> data = read_whole_file(path);
    const std::vector<BundleEntry> entries = read_bundle(*data);
    // All names are checked before the folder is made, because each is appended to dir as it
    // stands; one bad name means nothing is extracted.
    for (const BundleEntry& e : entries)
      if (!is_plain_file_name(e.name))
        G_THROW(GString(
            ("the bundle holds a file named '" + e.name + "', which cannot be written on its own")
                .c_str()));
    // An existing folder is used as it is; mkdir makes only the last part of the path, so a
    // missing parent is an error.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
      G_THROW(GString(("cannot make the folder " + dir + ": " + std::strerror(errno)).c_str()));
    for (const BundleEntry& e : entries) {
      where = dir + "/" + e.name;
      write_file_atomically(where.c_str(), e.data->data(), e.data->size());
    }
  } catch (const GException& e) {
    nefo_error(where, e.get_message());
    return 1;
  }
  return 0;
}

} // namespace

int bundle_command(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string out;
  bool extracting = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      bundle_usage();
      return 0;
    }
    if (a == "-o" || a == "--output") {
      if (i + 1 >= argc) {
        nefo_error("-o needs a name");
        return 2;
      }
      out = argv[++i];
    } else if (a == "--extract") {
      extracting = true;
    } else if (!a.empty() && a[0] == '-') {
      nefo_error(("unknown option " + a).c_str());
      return 2;
    } else {
      inputs.push_back(a);
    }
  }
  if (out.empty()) {
    nefo_error("-o is required");
    return 2;
  }
  if (extracting) {
    // The names collected as pages serve here as the bundle, and out as the folder.
    if (inputs.size() != 1) {
      nefo_error("--extract takes one bundle");
      return 2;
    }
    return extract(inputs[0], out);
  }
  if (inputs.empty()) {
    nefo_error("no page given");
    return 2;
  }
  return join(inputs, out);
}
