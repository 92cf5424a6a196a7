// nefo convert IMAGE... [--type color|bw|photo] -o OUT: compresses images into a
// document; several pages give a bundle.
#include "commands.h"

#include "BundlePages.h"
#include "OrderedJobs.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "driver/ConversionDriver.h"
#include "io/AtomicFileWriter.h"
#include "io/MemoryByteStream.h"
#include "pixel/Callbacks.h"
#include "readers/InputToPixel.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

// Turns a list of image files into one document, coding the pages on several threads while keeping
// output and messages in page order. convert_command parses the arguments into Options, copies
// them into ConversionSettings, and counts the pages of all inputs to build one PageJob per page.
// convert_page then runs for a job on some thread, writes only to that job and to the locked
// ProgressLine, and leaves the coded page in job.document. Back on the calling thread the messages
// are printed up to the first failure; if there was none, the pages are joined and written in one
// step.
void convert_usage() {
  std::printf("usage: nefo convert IMAGE... [--type color|bw|photo] [options] -o OUT\n\n"
              "Compresses images (BMP, PNM, GIF, JPEG, TIFF, Nefo) into a document. One\n"
              "image gives one page; several images, or a TIFF with several pages, give a\n"
              "bundle with one page per image page.\n\n"
              "  --type T       color (text mask, text colours and background), bw (black\n"
              "                 and white) or photo. Without --type each page gets its own:\n"
              "                 bw for a bilevel image, color when the separation finds\n"
              "                 text in it, photo otherwise\n"
              "  --dpi D        resolution written into every page, whatever the image's\n"
              "                 own (default: the image's own, else bw 300, color the\n"
              "                 document resolution, photo 100)\n\n"
              "color, separation:\n"
              "  --filter-level N         -200..200 (default 0): above 0 fewer, below 0 more\n"
              "                           marks are taken as text\n"
              "  --split-level N          0..255 (default 0): split the mask by colour;\n"
              "                           needs at least one filter\n"
              "  --no-color-filter        keep marks of uneven colour or on busy ground\n"
              "  --no-size-filter         keep marks larger than 2.25 inches, and specks\n"
              "  --no-inversion-filter    take no light text on dark ground\n"
              "  --document-dpi D         20..9999 (default 300): resolution of images that\n"
              "                           carry none\n"
              "color, encoding:\n"
              "  --background-quality Q   20..100 (default 75)\n"
              "  --size BYTES             the page not larger than BYTES, its background\n"
              "                           coded as finely as fits (quality is ignored)\n"
              "  --bpp B                  the same, as bits per pixel of the page\n"
              "  --text-color-dpi D       10..9999 (default 25): resolution of the text colours\n"
              "  --background-dpi D       20..9999 (default 100)\n"
              "  --no-thickening          leave one-pixel strokes of the mask as they are\n"
              "  --gamma G                0.0..5.0 in tenths (default 2.2): the page's gamma\n"
              "                           (also photo)\n"
              "  --lossless               the mask (bw: the page) coded exactly\n"
              "  --aggressive             smaller mask, with looser shape matching\n"
              "photo:\n"
              "  --quality Q    image quality 20..100 (default 75)\n"
              "  --size BYTES   the best file not larger than BYTES (quality is ignored)\n"
              "  --bpp B        the same, as bits per pixel of the image\n"
              "pages:\n"
              "  --jobs N       pages coded at the same time, 1..256 (default: one per\n"
              "                 processor core); the file is the same for every N\n"
              "limits:\n"
              "  --max-pixels N largest image accepted, in pixels (default 134217728)\n\n"
              "Exit status: 0 written, 1 failure, 2 usage.\n");
}

namespace {

// Values as given on the command line, with zero or empty meaning not given for type, dpi, size,
// bpp and jobs. parse fills it and refuses combinations that contradict each other, so
// convert_command can rely on lossless and aggressive not both being set.
struct Options {
  std::vector<std::string> images;
  std::string out, type;
  bool lossless = false, aggressive = false;
  int quality = 75, dpi = 0;
  long long size = 0;
  double bpp = 0;
  ColorMaskSettings mask;
  DocumentSettings document;
  // Kept apart from the value because a photo page uses its own default gamma unless one was
  // given, and bw refuses the option even with the default value.
  bool gamma_given = false;
  bool color_options = false; // any of the colour-only options given
  long long max_pixels = G_DEFAULT_PIXEL_BUDGET;
  int jobs = 0; // threads; 0: one per core
};

// A gamma in tenths: "2.2", "1", "0.5"; 0.0..5.0.
bool parse_gamma(const char* text, float& gamma) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // Written as a negated range so that "nan", which strtod accepts, is refused too.
  if (errno || end == text || *end || !(v >= 0.0 && v <= 5.0)) return false;
  const double tenths = v * 10.0;
  // Tenths such as 2.2 have no exact binary form, hence the small tolerance; 2.25 gives 22.5,
  // which is 0.5 from the nearest whole number and is refused.
  if (std::abs(tenths - std::lround(tenths)) > 1e-6) return false;
  gamma = static_cast<float>(std::lround(tenths) / 10.0);
  return true;
}

bool int_in(const char* v, int& out, int lo, int hi) {
  // A null v stands for a missing value and fails like a bad one, so value() can be passed in
  // directly. out may be changed even when the range test fails.
  return v && parse_int(v, out) && out >= lo && out <= hi;
}

// Returns an error text, empty on success.
std::string parse(int argc, char** argv, Options& o) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i past the argument it returns, so it may be called only once per option. It takes
    // whatever follows, also text starting with a dash, which lets "--filter-level -50" work.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "-o" || a == "--output") {
      if (!(v = value())) return "-o needs a file name";
      o.out = v;
    } else if (a == "--type") {
      if (!(v = value())) return "--type needs color, bw or photo";
      o.type = v;
      if (o.type != "color" && o.type != "bw" && o.type != "photo")
        return "--type is color, bw or photo";
    } else if (a == "--filter-level") {
      if (!int_in(value(), o.mask.filter_level, -200, 200))
        return "--filter-level needs a number from -200 to 200";
      o.color_options = true;
    } else if (a == "--split-level") {
      if (!int_in(value(), o.mask.mask_split_level, 0, 255))
        return "--split-level needs a number from 0 to 255";
      o.color_options = true;
    } else if (a == "--no-color-filter") {
      o.mask.filter_flags |= ColorMaskSettings::NO_COLOR_FILTER, o.color_options = true;
    } else if (a == "--no-size-filter") {
      o.mask.filter_flags |= ColorMaskSettings::NO_SIZE_FILTER, o.color_options = true;
    } else if (a == "--no-inversion-filter") {
      o.mask.filter_flags |= ColorMaskSettings::NO_INVERSION_FILTER, o.color_options = true;
    } else if (a == "--document-dpi") {
      // Unlike the options around it this does not set color_options, so it goes with every
      // --type; page_type also hands it to the image reader.
      if (!int_in(value(), o.mask.document_dpi, 20, 9999))
        return "--document-dpi needs a number from 20 to 9999";
    } else if (a == "--background-quality") {
      if (!int_in(value(), o.document.background_quality, 20, 100))
        return "--background-quality needs a number from 20 to 100";
      o.color_options = true;
    } else if (a == "--text-color-dpi") {
      if (!int_in(value(), o.document.text_color_dpi, 10, 9999))
        return "--text-color-dpi needs a number from 10 to 9999";
      o.color_options = true;
    } else if (a == "--background-dpi") {
      if (!int_in(value(), o.document.background_dpi, 20, 9999))
        return "--background-dpi needs a number from 20 to 9999";
      o.color_options = true;
    } else if (a == "--no-thickening") {
      o.document.flags |= DocumentSettings::NO_CHARACTER_THICKENING, o.color_options = true;
    } else if (a == "--gamma") {
      if (!(v = value()) || !parse_gamma(v, o.document.gamma))
        return "--gamma needs a value from 0.0 to 5.0 in tenths";
      o.gamma_given = true;
    } else if (a == "--lossless") {
      o.lossless = true;
    } else if (a == "--aggressive") {
      o.aggressive = true;
    } else if (a == "--quality") {
      if (!(v = value()) || !parse_int(v, o.quality) || o.quality < 20 || o.quality > 100)
        return "--quality needs a number from 20 to 100";
    } else if (a == "--size") {
      char* end = nullptr;
      // Text without digits reads as 0 and fails the < 1 test; *end refuses trailing characters,
      // so "100k" is not taken as 100.
      if (!(v = value()) || (o.size = std::strtoll(v, &end, 10)) < 1 || *end)
        return "--size needs a positive number of bytes";
    } else if (a == "--bpp") {
      char* end = nullptr;
      if (!(v = value()) || !((o.bpp = std::strtod(v, &end)) > 0) || *end || o.bpp > 64)
        return "--bpp needs a number of bits per pixel above 0, at most 64";
    } else if (a == "--dpi") {
      if (!(v = value()) || !parse_int(v, o.dpi) || o.dpi < 20 || o.dpi > 9999)
        return "--dpi needs a number from 20 to 9999";
    } else if (a == "--jobs") {
      if (!int_in(value(), o.jobs, 1, 256)) return "--jobs needs a number from 1 to 256";
    } else if (a == "--max-pixels") {
      char* end = nullptr;
      if (!(v = value()) || (o.max_pixels = std::strtoll(v, &end, 10)) < 1 || *end)
        return "--max-pixels needs a positive number";
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else {
      o.images.push_back(a);
    }
  }
  // These checks wait for the end of the loop, so the order of options makes no difference.
  if (o.images.empty()) return "no image given";
  if (o.out.empty()) return "-o OUT is required";
  if (o.lossless && o.aggressive) return "--lossless and --aggressive exclude each other";
  if (o.size && o.bpp) return "--size and --bpp exclude each other";
  // The tests on o.type from here on let an empty type through: pages then choose their own type,
  // which is not known yet.
  if ((o.size || o.bpp) && o.type == "bw") return "--size and --bpp are for --type photo and color";
  if (o.type == "photo" && (o.lossless || o.aggressive))
    return "--lossless and --aggressive are for --type bw and color";
  if ((o.type == "photo" || o.type == "bw") && o.color_options)
    return "the separation and layer options are for --type color";
  if (o.type == "bw" && o.gamma_given) return "--gamma is for --type color and photo";
  return "";
}

// The reports of one page, kept until the pages before it have had theirs
// printed, so that messages come out in page order.
struct PageJob {
  std::string input; // the file, and the page when it has several
  std::string path;
  int page = 1;
  int number = 1; // among all pages of the conversion
  // Filled by the thread that converts this page and read by convert_command after
  // run_ordered_jobs has returned, so no lock guards it.
  std::vector<std::string> messages;
  // Null until the page is converted; set as the last step of convert_page.
  GP<GCArray> document;
};

std::string with_budget_hint(const char* message) {
  std::string text = message ? message : "";
  // Goes by the library's wording: if that text changes, the hint silently disappears.
  if (text.find("more than the budget of") != std::string::npos)
    text += " (--max-pixels N allows more)";
  return text;
}

// Progress lines of pages coded side by side share one line of stderr.
struct ProgressLine {
  // Guards shown and keeps each line whole when several threads report at once; total is set
  // before the threads start.
  std::mutex lock;
  int total = 0;
  bool shown = false;

  void show(int page, const char* text, int percent) {
    std::lock_guard<std::mutex> hold(lock);
    // The carriage return goes back to the start of the line, and the padding to 40 characters
    // covers a longer text left from before.
    std::fprintf(stderr, "\r[%d/%d] %-40s %3d%%", page, total, text ? text : "", percent);
    std::fflush(stderr);
    shown = true;
  }
  void end() {
    std::lock_guard<std::mutex> hold(lock);
    // Ends the progress line so that the messages after it start on a line of their own; when no
    // progress was shown, no blank line appears.
    if (shown) std::fputc('\n', stderr), shown = false;
  }
};

// The document type of one page: the one asked for, or the one the image
// suggests.
bool page_type(const Options& o, const ConversionSettings& settings, const std::string& path,
               int page, DocumentType& type) {
  if (o.type == "color") return type = DocumentType::Color, true;
  if (o.type == "bw") return type = DocumentType::BlackAndWhite, true;
  if (o.type == "photo") return type = DocumentType::Photo, true;
  try {
    // Decoded only to choose the type: the pixels are dropped on return and convert_file gets the
    // path again.
    GP<PixelImage> image = inputtopixel("-", page, path.c_str(), settings.color_mask.document_dpi);
    if (!image) return false; // the reader said why
    type = choose_document_type(*image, settings.color_mask);
    return true;
  } catch (const GException& e) {
    report(e);
    return false;
  }
}

// Converts one page into job.document; what the library reports on this
// thread goes into job.messages.
bool convert_page(const Options& o, const ConversionSettings& shared, PageJob& job,
                  ProgressLine* progress) {
  ThreadCallbacks callbacks;
  // job is captured by reference, so the vector that holds it must not grow while pages are
  // converted; convert_command fills it completely beforehand.
  callbacks.report = [&job](const char* message, const char*, int) {
    job.messages.push_back(with_budget_hint(message));
  };
  if (progress)
    callbacks.progress = [&job, progress](const char* text, int percent, void*) {
      progress->show(job.number, text, percent);
    };
  // Must be in place before page_type and convert_file run, and lasts until this function returns,
  // so reports from both reach job.messages.
  ThreadCallbackScope scope(std::move(callbacks));
  ConversionSettings settings = shared; // the driver notes its window in them
  DocumentType type;
  if (!page_type(o, settings, job.path, job.page, type)) return false;
  MemoryByteStream out;
  if (!convert_file(job.path.c_str(), out, type, settings, job.page)) return false;
  job.document = out.get_data();
  return true;
}

} // namespace

int convert_command(int argc, char** argv) {
  // Looked for before anything is parsed, so help is shown even beside wrong options or as the
  // value of one.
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
  settings.color_mask = o.mask;
  settings.document = o.document;
  settings.bw_flags = o.lossless ? 1 : o.aggressive ? 4 : 0;
  if (o.lossless) settings.document.flags |= DocumentSettings::LOSSLESS_MASK;
  if (o.aggressive) settings.document.flags |= DocumentSettings::AGGRESSIVE_MASK;
  settings.bw_keeps_image_resolution = true;
  settings.photo.quality = o.quality;
  // The size targets go to both the photo and the document settings, since without --type it is
  // not yet known which kind a page will be.
  settings.photo.target_bytes = o.size;
  settings.photo.target_bpp = o.bpp;
  settings.document.target_bytes = o.size;
  settings.document.target_bpp = o.bpp;
  if (o.gamma_given) settings.photo.target_gamma = o.document.gamma;
  // --dpi is applied after the mask settings were copied and so wins over --document-dpi: 200
  // there and 400 here gives 400.
  if (o.dpi) {
    settings.bw_dpi = o.dpi;
    settings.automatic_resolution = false;
    settings.color_mask.document_dpi = o.dpi;
  }

  g_set_pixel_budget(o.max_pixels);

  // Page count of every input first, so the progress shows the total.
  std::vector<PageJob> jobs;
  for (const std::string& image : o.images) {
    int count = 0;
    try {
      count = count_input_pages(image.c_str());
    } catch (const GException& e) {
      nefo_error(image, with_budget_hint(e.get_message()).c_str());
      return 1;
    }
    for (int p = 1; p <= count; ++p) {
      PageJob job;
      job.path = image;
      // A file a.tif with three pages and then b.bmp give numbers 1 to 4, labelled "a.tif, page 1"
      // to "a.tif, page 3" and plain "b.bmp".
      job.input = count > 1 ? image + ", page " + std::to_string(p) : image;
      job.page = p;
      job.number = static_cast<int>(jobs.size()) + 1;
      jobs.push_back(std::move(job));
    }
  }

  // Pages are coded independently, each on whichever thread is free; the
  // bundle takes them in their order, so the file is the same whatever the
  // number of threads.
  ProgressLine progress;
  progress.total = static_cast<int>(jobs.size());
  // Only a terminal gets progress; in a redirected stderr the overwritten lines would pile up.
  ProgressLine* shown = isatty(2) ? &progress : nullptr;
  const int failed =
      run_ordered_jobs(static_cast<int>(jobs.size()), o.jobs ? o.jobs : available_cores(),
                       [&](int i) { return convert_page(o, settings, jobs[i], shown); });
  progress.end();
  // failed is the index of the page that failed, or negative. With failed = 2 the messages of
  // pages 0, 1 and 2 are printed; later pages may have run already, but theirs are left out.
  const size_t reported = failed < 0 ? jobs.size() : static_cast<size_t>(failed) + 1;
  for (size_t i = 0; i < reported; ++i)
    for (const std::string& message : jobs[i].messages) nefo_error(jobs[i].input, message.c_str());
  if (failed >= 0) {
    // Makes sure a failed page is named even when nothing was reported for it.
    if (jobs[failed].messages.empty()) nefo_error(jobs[failed].input, "Unable to convert the page");
    return 1;
  }

  std::vector<BundleEntry> pages;
  for (const PageJob& job : jobs) {
    char name[32];
    // Entry names follow the page numbers, p0001.nefo first; %04d is a minimum width, so page
    // 12345 becomes p12345.nefo.
    std::snprintf(name, sizeof name, "p%04d.nefo", job.number);
    pages.push_back({name, job.document, true});
  }
  try {
    // A single page is written as a plain page document, without a bundle around it.
    GP<GCArray> result = pages.size() == 1 ? pages[0].data : make_bundle(pages);
    write_file_atomically(o.out.c_str(), result->data(), result->size());
  } catch (const GException& e) {
    nefo_error(o.out, with_budget_hint(e.get_message()).c_str());
    return 1;
  }
  return 0;
}
