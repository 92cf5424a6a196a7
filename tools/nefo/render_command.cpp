// nefo render FILE -o OUT [options]: writes what the library renders.
#include "commands.h"

#include "ImageWriter.h"
#include "LinkOverlay.h"
#include "core/GException.h"
#include "image/GRect.h"
#include "nefo/Document.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Turns the arguments of one render call into a picture file and an exit status. The arguments
// become an option set, which is checked as a whole before the document is opened; the page's size
// then turns the options into a request that counts rows from the top. The library is asked for
// the size of the result before anything is rendered, and that answer settles the sample format
// and the number of rows per band. Bands then go to the writer of the chosen format, or into one
// full picture when the output is PNG or links are drawn on it. Problems in the arguments end with
// status 2, failures after that mostly with 1.
void render_usage() {
  std::printf("usage: nefo render FILE -o OUT.png|OUT.ppm|OUT.pgm|OUT.pbm [options]\n\n"
              "Renders one page through the document model and writes it, top row first.\n\n"
              "  --page N              page number, from 1 (default 1)\n"
              "  --layer L             pixmap, bitmap, bg or fg: exactly that layer call\n"
              "  --mode M              color, bw, bg or fg: as the viewer shows the page\n"
              "                        (default color; colour falls back to the bitmap)\n"
              "  --subsample K         reduction (default 1)\n"
              "  --rect X0,Y0,X1,Y1    part to render, half-open, y upward from the bottom\n"
              "                        row (default the whole reduced page)\n"
              "  --all X0,Y0,X1,Y1     scaled form: the whole page as placed on the device;\n"
              "                        --rect is then in the same device pixels\n"
              "  --size W,H            the same as --all 0,0,W,H\n"
              "  --gamma G             gamma correction (default 0: none)\n"
              "  --align A             row alignment of bitmaps (default 1)\n"
              "  --raw-gray            bitmaps as a PGM of raw gray counts (0 white,\n"
              "                        maxval = levels - 1)\n"
              "  --band-pixels N       render in bands of at most N pixels from the top, as\n"
              "                        the viewer paints a page (bands of a wavelet layer\n"
              "                        can differ from a single render along their edges)\n"
              "  --annotations         draw the page's hyperlinks over the picture as the\n"
              "                        viewer shows them (PNG or PPM output)\n\n"
              "Exit status: 0 written, 1 failure, 2 usage, 3 nothing to render.\n");
}

namespace {

// The defaults here are what a plain call gets. The has_ flags tell an area that was given from
// the default one, since an empty rect is a valid value of --rect and can't serve as the mark for
// "not given".
struct Options {
  std::string file, out;
  int page = 1;
  std::string layer, mode = "color";
  int subsample = 1;
  bool has_rect = false, has_all = false, raw_gray = false;
  GRect rect, all;
  double gamma = 0;
  int align = 1;
  int band_pixels = 0; // 0: one render of the whole area
  bool annotations = false;
};

// Reads exactly `count` numbers separated by commas and fails on fewer or more. On failure the
// values before the bad part may already be overwritten, so callers must not use them.
bool parse_numbers(const char* text, int* values, int count) {
  std::string s(text);
  size_t from = 0;
  for (int i = 0; i < count; ++i) {
    size_t comma = s.find(',', from);
    bool last = i == count - 1;
    // Only the last number may have no comma after it. With count 4, "1,2,3" fails at the third
    // number, which lacks its comma, and "1,2,3,4,5" at the fourth, which still has one.
    if (last != (comma == std::string::npos)) return false;
    std::string part = s.substr(from, last ? std::string::npos : comma - from);
    if (!parse_int(part.c_str(), values[i])) return false;
    from = comma + 1;
  }
  return true;
}

// Takes two corners and stores origin and size: "10,20,110,70" becomes GRect(10, 20, 100, 50).
// Corners in the wrong order are refused, equal ones pass as an empty rectangle, and `rect`
// changes only on success.
bool parse_rect(const char* text, GRect& rect) {
  int v[4];
  if (!parse_numbers(text, v, 4) || v[2] < v[0] || v[3] < v[1]) return false;
  rect = GRect(v[0], v[1], v[2] - v[0], v[3] - v[1]);
  return true;
}

// Returns an error text, empty on success.
std::string parse(int argc, char** argv, Options& o) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      // The lambda has to return a pointer, so a missing value leaves by exception instead of by
      // the returned text; render_command gives both the same status 2.
      if (i + 1 >= argc) throw std::runtime_error("option " + a + " needs a value");
      return argv[++i];
    };
    if (a == "-o" || a == "--output") {
      o.out = value();
    } else if (a == "--page") {
      if (!parse_int(value(), o.page) || o.page < 1) return "--page needs a number from 1";
    } else if (a == "--layer") {
      o.layer = value();
      if (o.layer != "pixmap" && o.layer != "bitmap" && o.layer != "bg" && o.layer != "fg")
        return "--layer is pixmap, bitmap, bg or fg";
    } else if (a == "--mode") {
      o.mode = value();
      if (o.mode != "color" && o.mode != "bw" && o.mode != "bg" && o.mode != "fg")
        return "--mode is color, bw, bg or fg";
    } else if (a == "--subsample") {
      if (!parse_int(value(), o.subsample) || o.subsample < 1)
        return "--subsample needs a positive number";
    } else if (a == "--rect") {
      if (!parse_rect(value(), o.rect)) return "--rect needs XMIN,YMIN,XMAX,YMAX";
      o.has_rect = true;
    } else if (a == "--all") {
      // Unlike --rect, an empty area is refused here, because its width and height become the
      // scaled size of the whole page.
      if (!parse_rect(value(), o.all) || o.all.isempty()) return "--all needs XMIN,YMIN,XMAX,YMAX";
      o.has_all = true;
    } else if (a == "--size") {
      int v[2];
      if (!parse_numbers(value(), v, 2) || v[0] < 1 || v[1] < 1) return "--size needs W,H";
      o.all = GRect(0, 0, v[0], v[1]);
      o.has_all = true;
    } else if (a == "--gamma") {
      // `end` must have moved and must stand at the terminator, so both an empty value and
      // trailing text such as "1.8x" are refused.
      const char* text = value();
      char* end = nullptr;
      o.gamma = std::strtod(text, &end);
      if (end == text || *end) return "--gamma needs a number";
    } else if (a == "--align") {
      if (!parse_int(value(), o.align) || o.align < 1) return "--align needs a positive number";
    } else if (a == "--band-pixels") {
      if (!parse_int(value(), o.band_pixels) || o.band_pixels < 1)
        return "--band-pixels needs a positive number";
    } else if (a == "--raw-gray") {
      o.raw_gray = true;
    } else if (a == "--annotations") {
      o.annotations = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // A lone "-" doesn't count as an option and falls through to be taken as the input name.
      return "unknown option " + a;
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return "more than one input file";
    }
  }
  // Checks that involve several options wait until the loop is over, so the order of the arguments
  // doesn't matter.
  if (o.file.empty() || o.out.empty()) return "usage: nefo render FILE -o OUT [options]";
  if (image_format_of(o.out).empty()) return "the output name must end in .png, .ppm, .pgm or .pbm";
  if (o.raw_gray && image_format_of(o.out) != "pgm") return "--raw-gray writes a .pgm file";
  if (o.annotations && image_format_of(o.out) != "png" && image_format_of(o.out) != "ppm")
    return "--annotations writes a .png or .ppm file";
  return "";
}

// The request of the options: --rect and --all are y upward from the bottom
// row, the request counts from the top of the reduced or scaled page.
nefo::RenderRequest request_of(const Options& o, int page_width, int page_height) {
  nefo::RenderRequest r;
  // A given --layer wins over --mode, which always has a value because of its default.
  const std::string what = !o.layer.empty() ? o.layer : o.mode;
  r.mode = what == "bitmap" || what == "bw" ? nefo::DisplayMode::black_and_white
           : what == "bg"                   ? nefo::DisplayMode::background
           : what == "fg"                   ? nefo::DisplayMode::foreground
                                            : nefo::DisplayMode::color;
  // Only the viewer modes may fall back to the bitmap; an explicit layer gets that layer or
  // nothing.
  r.mask_when_no_color = o.layer.empty();
  r.gamma = o.gamma;
  r.format = o.raw_gray ? nefo::PixelFormat::mask_counts : nefo::PixelFormat::rgb;
  int height;
  GRect rect = o.rect;
  if (o.has_all) {
    r.width = o.all.width();
    r.height = height = o.all.height();
    // Moves the part into coordinates that start at the corner of the placed page. With --all
    // 100,100,500,700 a --rect of 150,200,250,300 becomes 50,100,150,200. Without --rect the next
    // line replaces the result with the whole area.
    rect.translate(-o.all.xmin, -o.all.ymin);
    if (!o.has_rect) rect = GRect(0, 0, r.width, r.height);
  } else {
    r.reduction = o.subsample;
    // Rounds up so that a partly filled last row still counts: 3301 rows at a reduction of 4 give
    // 826. The 1LL makes the sum long long, so a large page plus a large reduction can't overflow
    // int.
    height = static_cast<int>((page_height + o.subsample - 1LL) / o.subsample);
    if (!o.has_rect)
      rect = GRect(0, 0, static_cast<int>((page_width + o.subsample - 1LL) / o.subsample), height);
  }
  // Flips the vertical axis: at height 100, a part from y 10 to 30 starts 70 rows below the top
  // and is 20 rows high.
  r.rect = nefo::Rect{rect.xmin, height - rect.ymax, rect.width(), rect.height()};
  return r;
}

// Draws the page's hyperlinks over the rendered RGB picture, with the whole
// page placed on it as the request placed it.
void draw_hyperlinks(const std::string& annotation_text, const Options& o,
                     const nefo::PageInfo& info, RasterImage& picture) {
  GList<GP<HLinkObject>> links = links_of_text(GString(annotation_text.c_str()));
  const int k = o.subsample;
  // Must round the same way as request_of, or the links would drift from the picture beneath them.
  const GRect all = o.has_all ? o.all
                              : GRect(0, 0, static_cast<int>((info.width + k - 1LL) / k),
                                      static_cast<int>((info.height + k - 1LL) / k));
  const GRect area = o.has_rect ? o.rect : all;
  // The whole page's edges relative to the top left of the picture, y downward; they may lie
  // outside it. For a page of 800 x 1000 and the part 100,200,300,400 they are -100, -600, 700 and
  // 400.
  const ScreenRect page{all.xmin - area.xmin, area.ymax - all.ymax, all.xmax - area.xmin,
                        area.ymax - all.ymin};
  const size_t count = static_cast<size_t>(picture.width) * picture.height;
  std::vector<uint32_t> pixels(count);
  const unsigned char* p = picture.samples.data();
  // Relies on three samples per pixel. That holds because write_render forces RGB when annotations
  // are on, and parse keeps --raw-gray, which needs a .pgm name, from meeting them.
  for (size_t i = 0; i < count; ++i, p += 3)
    pixels[i] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  draw_links(links, pixels.data(), picture.width, picture.height, page, info.width, info.height);
  unsigned char* q = picture.samples.data();
  for (size_t i = 0; i < count; ++i) {
    *q++ = static_cast<unsigned char>(pixels[i] >> 16);
    *q++ = static_cast<unsigned char>(pixels[i] >> 8);
    *q++ = static_cast<unsigned char>(pixels[i]);
  }
}

// Writes the render top row first, one band of rows in memory at a time.
// The library's bands give exactly the rows of a single render; with
// --band-pixels each band is rendered on its own, as the viewer paints.
int write_render(nefo::Document& doc, int page, const Options& o, nefo::RenderRequest request) {
  const std::string format = image_format_of(o.out);
  nefo::PageSize size;
  // Asked before any writer runs, so a failure or an empty page leaves the output file untouched.
  if (nefo::Error e = doc.render_size(page, request, size)) {
    nefo_error(o.file, e.message.c_str());
    return 1;
  }
  if (size.nothing) {
    std::fprintf(stderr, "nothing to render\n");
    return 3;
  }
  // A render from the mask is written gray unless the name asks for PPM; any other render is gray
  // only for PGM and PBM. Links need colour, so annotations rule gray out.
  const bool gray_out =
      !o.annotations && (size.from_mask ? format != "ppm" : format == "pgm" || format == "pbm");
  if (!o.raw_gray) request.format = gray_out ? nefo::PixelFormat::gray : nefo::PixelFormat::rgb;
  const int channels = request.format == nefo::PixelFormat::rgb ? 3 : 1;
  const int maxval = o.raw_gray && size.from_mask ? size.mask_levels : 255;
  const int width = size.width, height = size.height;
  const size_t row_bytes = static_cast<size_t>(width) * channels;
  int band_rows = size.band_rows;
  // Turns the pixel budget into whole rows: 100000 pixels at a width of 2550 give 39 rows. A
  // budget below one row still gives one.
  if (o.band_pixels)
    band_rows = static_cast<int>(std::max<long long>(1, o.band_pixels / std::max(1, width)));
  band_rows = std::max(1, std::min(band_rows, height));
  // Rows [top, top + count) of the render, one after the other at `rows`.
  auto render_band = [&](int top, int count, unsigned char* rows) {
    // Returns nothing to the writers that call it, so an error travels as an exception through
    // them up to render_command, which reports it with status 1.
    nefo::Error e;
    if (o.band_pixels) {
      nefo::RenderRequest own = request;
      // The band is cut from the request's own rectangle, which request_of always sets; `top`
      // counts from the start of that rectangle, not of the page.
      own.rect = nefo::Rect{request.rect->x, request.rect->y + top, width, count};
      e = doc.render(page, own, rows, row_bytes);
    } else {
      e = doc.render_rows(page, request, top, count, rows, row_bytes);
    }
    if (e)
      throw std::runtime_error(e.kind == nefo::ErrorKind::not_found
                                   ? "a band of the page has nothing to render"
                                   : e.message);
  };
  if (format == "pbm") {
    std::vector<unsigned char> band;
    int band_top = 0, band_height = 0;
    write_pbm_rows(o.out, width, height, [&](int y, unsigned char* out) {
      // The writer asks for single rows, so the band that holds the row is kept and rendered again
      // only when y leaves it. The initial height of 0 makes the first row load one. With 39 rows
      // per band, row 45 loads the band that starts at 39.
      if (y < band_top || y >= band_top + band_height) {
        band_top = y - y % band_rows;
        band_height = std::min(band_rows, height - band_top);
        band.resize(row_bytes * band_height);
        render_band(band_top, band_height, band.data());
      }
      std::memcpy(out, band.data() + row_bytes * (y - band_top), row_bytes);
    });
  } else if (format != "png" && !o.annotations) {
    // Each band straight into the file's buffer.
    write_pnm_rows(o.out, width, height, channels, maxval, band_rows, render_band);
  } else {
    // Here the whole picture is held in memory: links are drawn across band borders once all rows
    // are there, and write_image takes a complete image.
    RasterImage img;
    img.width = width;
    img.height = height;
    img.channels = channels;
    img.maxval = maxval;
    img.samples.resize(row_bytes * height);
    for (int top = 0; top < height; top += band_rows)
      render_band(top, std::min(band_rows, height - top), img.samples.data() + row_bytes * top);
    if (o.annotations) {
      std::string text;
      if (nefo::Error e = doc.annotations(page, text)) {
        nefo_error(e.message.c_str());
        return 1;
      }
      nefo::PageInfo info;
      if (nefo::Error e = doc.info(page, info)) {
        nefo_error(e.message.c_str());
        return 1;
      }
      draw_hyperlinks(text, o, info, img);
    }
    write_image(o.out, img);
  }
  return 0;
}

} // namespace

int render_command(int argc, char** argv) {
  // Looks for help before any parsing, so it works even next to wrong options and without a file.
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      render_usage();
      return 0;
    }
  Options o;
  // Kept apart from the block below so that an exception from parsing ends as a usage error,
  // status 2, and not as a failure.
  try {
    std::string problem = parse(argc, argv, o);
    if (!problem.empty()) {
      nefo_error(problem.c_str());
      return 2;
    }
  } catch (const std::exception& ex) {
    nefo_error(ex.what());
    return 2;
  }
  try {
    std::unique_ptr<nefo::Document> doc;
    if (nefo::Error e = nefo::Document::open(o.file, doc)) {
      nefo_error(o.file, e.message.c_str());
      return 1;
    }
    int pages = 0;
    if (nefo::Error e = doc->page_count(pages)) {
      nefo_error(o.file, e.message.c_str());
      return 1;
    }
    // A page past the end counts as a usage error, status 2. The option counts pages from 1 and
    // the library from 0, hence the `o.page - 1` in the calls that follow.
    if (o.page > pages) {
      nefo_error(o.file, ("the document has " + std::to_string(pages) + " page(s)").c_str());
      return 2;
    }
    nefo::PageInfo info;
    if (nefo::Error e = doc->info(o.page - 1, info)) {
      nefo_error(o.file, e.message.c_str());
      return 1;
    }
    std::vector<std::string> warnings;
    // Warnings don't stop the render, and a failure to get them is passed over.
    if (!doc->warnings(o.page - 1, warnings))
      for (const std::string& w : warnings) nefo_warning(o.file, w.c_str());
    return write_render(*doc, o.page - 1, o, request_of(o, info.width, info.height));
  } catch (const GException& ex) {
    nefo_error(o.file, ex.get_message());
    return 1;
  } catch (const std::exception& ex) {
    nefo_error(o.file, ex.what());
    return 1;
  }
  return 0;
}
