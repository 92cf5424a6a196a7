// nefo convert IMAGE... --type bw|photo -o OUT: compresses images into a
// document; several pages give a bundle.
#include "commands.h"

#include "core/GException.h"
#include "document/NefmFile.h"
#include "driver/ConversionDriver.h"
#include "io/AtomicFileWriter.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"
#include "pixel/Callbacks.h"
#include "readers/InputToPixel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

void convert_usage() {
  std::printf("usage: nefo convert IMAGE... --type bw|photo [options] -o OUT\n\n"
              "Compresses images (BMP, PNM, GIF, JPEG, TIFF, Nefo) into a document. One\n"
              "image gives one page; several images, or a TIFF with several pages, give a\n"
              "bundle with one page per image page.\n\n"
              "  --type T       bw (black and white) or photo\n"
              "  --lossless     bw: the mask decodes to exactly the thresholded image\n"
              "  --aggressive   bw: smaller, with looser shape matching\n"
              "  --quality Q    photo: image quality 20..100 (default 75)\n"
              "  --dpi D        resolution written into every page (default: bw 300,\n"
              "                 photo the image's own, else 100)\n\n"
              "Exit status: 0 written, 1 failure, 2 usage.\n");
}

namespace {

struct Options {
  std::vector<std::string> images;
  std::string out, type;
  bool lossless = false, aggressive = false;
  int quality = 75, dpi = 0;
};

// Returns an error text, empty on success.
std::string parse(int argc, char** argv, Options& o) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "-o" || a == "--output") {
      if (!(v = value())) return "-o needs a file name";
      o.out = v;
    } else if (a == "--type") {
      if (!(v = value())) return "--type needs bw or photo";
      o.type = v;
      if (o.type == "color")
        return "colour documents are not available yet: use --type bw or --type photo";
      if (o.type != "bw" && o.type != "photo") return "--type is bw or photo";
    } else if (a == "--lossless") {
      o.lossless = true;
    } else if (a == "--aggressive") {
      o.aggressive = true;
    } else if (a == "--quality") {
      if (!(v = value()) || !parse_int(v, o.quality) || o.quality < 20 || o.quality > 100)
        return "--quality needs a number from 20 to 100";
    } else if (a == "--dpi") {
      if (!(v = value()) || !parse_int(v, o.dpi) || o.dpi < 20 || o.dpi > 9999)
        return "--dpi needs a number from 20 to 9999";
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else {
      o.images.push_back(a);
    }
  }
  if (o.images.empty()) return "no image given";
  if (o.type.empty()) return "--type bw or --type photo is required";
  if (o.out.empty()) return "-o OUT is required";
  if (o.lossless && o.aggressive) return "--lossless and --aggressive exclude each other";
  if (o.type == "photo" && (o.lossless || o.aggressive))
    return "--lossless and --aggressive are for --type bw";
  return "";
}

std::string current_input;
int current_page = 0, page_total = 0;
bool progress_shown = false;

void print_report(const char* message, const char*, int) {
  if (progress_shown) std::fputc('\n', stderr), progress_shown = false;
  nefo_error((current_input + ": " + (message ? message : "")).c_str());
}

void print_progress(const char* text, int percent, void*) {
  std::fprintf(stderr, "\r[%d/%d] %-40s %3d%%", current_page, page_total, text ? text : "",
               percent);
  std::fflush(stderr);
  progress_shown = true;
}

struct Page {
  std::string name;
  GP<GCArray> data;
};

// The page with an NDIR chunk listing the bundle's pages, just after INFO.
GP<GCArray> with_navigation(const GCArray& page, const std::string& ndir) {
  MemoryByteStream in(page.data(), page.size());
  IFFByteStream src(in);
  GString id;
  if (!src.get_chunk(id) || id != "FORM:NEFO") G_THROW("not a page");
  MemoryByteStream out;
  {
    IFFByteStream dst(out);
    dst.put_chunk("FORM:NEFO", true);
    std::vector<char> buf;
    bool written = false;
    while (int size = src.get_chunk(id)) {
      buf.resize(static_cast<size_t>(size));
      if (src.readall(buf.data(), size) != size) G_THROW("EOF");
      dst.put_chunk(id.c_str());
      dst.writall(buf.data(), size);
      dst.close_chunk();
      src.close_chunk();
      if (!written && id == "INFO") {
        dst.put_chunk("NDIR");
        dst.writall(ndir.data(), static_cast<int>(ndir.size()));
        dst.close_chunk();
        written = true;
      }
    }
    dst.close();
  }
  return out.get_data();
}

} // namespace

int convert_command(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      convert_usage();
      return 0;
    }
  Options o;
  std::string problem = parse(argc, argv, o);
  if (!problem.empty()) {
    nefo_error(problem.c_str());
    return 2;
  }

  ConversionSettings settings;
  DocumentType type = o.type == "bw" ? DocumentType::BlackAndWhite : DocumentType::Photo;
  settings.bw_flags = o.lossless ? 1 : o.aggressive ? 4 : 0;
  settings.photo.quality = o.quality;
  if (o.dpi) {
    settings.bw_dpi = o.dpi;
    if (type == DocumentType::Photo) {
      settings.automatic_resolution = false;
      settings.color_mask.document_dpi = o.dpi;
    }
  }

  Reporter old_reporter = set_reporter(print_report);
  ProgressFunction old_progress = set_progress_function(isatty(2) ? print_progress : nullptr);
  struct Restore {
    Reporter r;
    ProgressFunction p;
    ~Restore() {
      set_reporter(r);
      set_progress_function(p);
    }
  } restore{old_reporter, old_progress};

  // Page count of every input first, so the progress shows the total.
  std::vector<int> counts;
  for (const std::string& image : o.images) {
    current_input = image;
    try {
      counts.push_back(count_input_pages(image.c_str()));
    } catch (const GException& e) {
      print_report(e.get_message(), nullptr, 0);
      return 1;
    }
    page_total += counts.back();
  }

  std::vector<Page> pages;
  for (size_t i = 0; i < o.images.size(); ++i) {
    current_input = o.images[i];
    for (int p = 1; p <= counts[i]; ++p) {
      ++current_page;
      MemoryByteStream out;
      if (!convert_file(o.images[i].c_str(), out, type, settings, p)) return 1;
      char name[32];
      std::snprintf(name, sizeof name, "p%04d.nefo", current_page);
      pages.push_back({name, out.get_data()});
    }
  }
  if (progress_shown) std::fputc('\n', stderr), progress_shown = false;

  current_input = o.out;
  try {
    GP<GCArray> result;
    if (pages.size() == 1) {
      result = pages[0].data;
    } else {
      std::string ndir;
      for (const Page& p : pages) ndir += p.name + "\n";
      pages[0].data = with_navigation(*pages[0].data, ndir);
      NefmFile bundle;
      for (const Page& p : pages) bundle.add_file(p.name.c_str(), p.data, -1, 1);
      result = bundle.write();
    }
    write_file_atomically(o.out.c_str(), result->data(), result->size());
  } catch (const GException& e) {
    print_report(e.get_message(), nullptr, 0);
    return 1;
  }
  return 0;
}
