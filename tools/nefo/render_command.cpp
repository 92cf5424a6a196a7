// nefo render FILE -o OUT [options]: writes what the library renders.
#include "commands.h"

#include "ImageWriter.h"
#include "PageLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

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
              "                        can differ from a single render along their edges)\n\n"
              "Exit status: 0 written, 1 failure, 2 usage, 3 nothing to render.\n");
}

namespace {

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
};

bool parse_numbers(const char* text, int* values, int count) {
  std::string s(text);
  size_t from = 0;
  for (int i = 0; i < count; ++i) {
    size_t comma = s.find(',', from);
    bool last = i == count - 1;
    if (last != (comma == std::string::npos)) return false;
    std::string part = s.substr(from, last ? std::string::npos : comma - from);
    if (!parse_int(part.c_str(), values[i])) return false;
    from = comma + 1;
  }
  return true;
}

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
      if (!parse_rect(value(), o.all) || o.all.isempty()) return "--all needs XMIN,YMIN,XMAX,YMAX";
      o.has_all = true;
    } else if (a == "--size") {
      int v[2];
      if (!parse_numbers(value(), v, 2) || v[0] < 1 || v[1] < 1) return "--size needs W,H";
      o.all = GRect(0, 0, v[0], v[1]);
      o.has_all = true;
    } else if (a == "--gamma") {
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
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return "unknown option " + a;
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return "more than one input file";
    }
  }
  if (o.file.empty() || o.out.empty()) return "usage: nefo render FILE -o OUT [options]";
  if (image_format_of(o.out).empty()) return "the output name must end in .png, .ppm, .pgm or .pbm";
  if (o.raw_gray && image_format_of(o.out) != "pgm") return "--raw-gray writes a .pgm file";
  return "";
}

// Row y of the output (0 = top) from a pixmap, as RGB or as gray.
void pixmap_row(const GPixmap& pm, int y, bool gray, unsigned char* out) {
  const GPixel* row = pm[pm.rows() - 1 - y];
  for (int x = 0; x < pm.columns(); ++x) {
    if (gray) {
      *out++ = static_cast<unsigned char>((row[x].r * 77 + row[x].g * 151 + row[x].b * 28) >> 8);
    } else {
      *out++ = row[x].r;
      *out++ = row[x].g;
      *out++ = row[x].b;
    }
  }
}

// The output sample of each gray count of a bitmap. Raw counts go out as
// they are (overlapping shapes may count more than the levels); the gray
// image saturates at black.
struct BitmapSamples {
  BitmapSamples(const GBitmap& bm, bool raw) {
    levels = bm.get_grays() - 1;
    if (levels < 1) levels = 1;
    for (int count = 0; count < 256; ++count) {
      int v = count > levels ? levels : count;
      sample[count] = raw ? static_cast<unsigned char>(count)
                          : static_cast<unsigned char>(255 - (v * 255 + levels / 2) / levels);
    }
  }
  int levels;
  unsigned char sample[256];
};

void bitmap_row(const GBitmap& bm, int y, const BitmapSamples& table, int channels,
                unsigned char* out) {
  const unsigned char* row = bm[bm.rows() - 1 - y];
  for (int x = 0; x < bm.columns(); ++x) {
    unsigned char s = table.sample[row[x]];
    for (int c = 0; c < channels; ++c) *out++ = s;
  }
}

// What one request gives: a pixmap, or a bitmap, or nothing.
struct Layers {
  GP<GPixmap> pm;
  GP<GBitmap> bm;
};

// The page's area to render, in the request's coordinates.
GRect whole_area(const NefoImage& image, const Options& o) {
  if (o.has_all) return o.has_rect ? o.rect : o.all;
  if (o.has_rect) return o.rect;
  const int k = o.subsample;
  return GRect(0, 0, static_cast<int>((image.get_width() + k - 1LL) / k),
               static_cast<int>((image.get_height() + k - 1LL) / k));
}

Layers render_rect(const NefoImage& image, const Options& o, const std::string& what,
                   const GRect& rect) {
  Layers out;
  if (o.has_all) {
    if (what == "pixmap") out.pm = image.get_pixmap(rect, o.all, o.gamma);
    if (what == "bg") out.pm = image.get_bg_pixmap(rect, o.all, o.gamma);
    if (what == "fg") out.pm = image.get_fg_pixmap(rect, o.all, o.gamma);
    if (what == "bitmap" || (!out.pm && o.layer.empty() && o.mode == "color"))
      out.bm = image.get_bitmap(rect, o.all, o.align);
  } else {
    const int k = o.subsample;
    if (what == "pixmap") out.pm = image.get_pixmap(rect, k, o.gamma);
    if (what == "bg") out.pm = image.get_bg_pixmap(rect, k, o.gamma);
    if (what == "fg") out.pm = image.get_fg_pixmap(rect, k, o.gamma);
    if (what == "bitmap" || (!out.pm && o.layer.empty() && o.mode == "color"))
      out.bm = image.get_bitmap(rect, k, o.align);
  }
  return out;
}

// The rendered area row by row from the top, one band in memory at a time
// (the whole area is a single band unless --band-pixels is given).
class BandedRender {
public:
  BandedRender(const NefoImage& image, const Options& o, std::string what)
      : image(image), options(o), what(std::move(what)), area(whole_area(image, o)) {
    const long long pixels = o.band_pixels ? o.band_pixels : 0;
    band_rows = pixels ? static_cast<int>(std::max<long long>(1, pixels / std::max(1, width())))
                       : std::max(1, height());
    load_band(0);
  }
  int width() const { return area.width(); }
  int height() const { return area.height(); }
  bool empty() const { return !current.pm && !current.bm; }
  // The layers of the first band decide the output format.
  bool is_pixmap() const { return first_is_pixmap; }
  const GBitmap* first_bitmap() const { return first_bm.get(); }

  // The band holding row y (0 = top) and the row's number in it, counted
  // from the band's top; the band is rendered when first needed.
  Layers row(int y, int& band_row) {
    if (y < band_top || y >= band_top + band_height) load_band(y - y % band_rows);
    if (empty()) throw std::runtime_error("a band of the page has nothing to render");
    band_row = y - band_top;
    return current;
  }

private:
  const NefoImage& image;
  const Options& options;
  std::string what;
  GRect area;
  int band_rows = 1;
  int band_top = 0, band_height = 0;
  Layers current;
  bool first_is_pixmap = false;
  GP<GBitmap> first_bm;

  void load_band(int top) {
    const int bottom = std::min(height(), top + band_rows);
    const GRect rect(area.xmin, area.ymax - bottom, area.width(), bottom - top);
    current = render_rect(image, options, what, rect);
    if (top == 0) {
      first_is_pixmap = current.pm != nullptr;
      first_bm = current.bm;
    }
    band_top = top;
    band_height = bottom - top;
  }
};

void write_render(const std::string& path, BandedRender& render, bool raw) {
  std::string format = image_format_of(path);
  const bool pixmap = render.is_pixmap();
  int channels = pixmap ? (format == "pgm" || format == "pbm" ? 1 : 3) : (format == "ppm" ? 3 : 1);
  int width = render.width();
  int height = render.height();
  int maxval = 255;
  std::unique_ptr<BitmapSamples> table;
  if (!pixmap) {
    table = std::make_unique<BitmapSamples>(*render.first_bitmap(), raw);
    if (raw) maxval = table->levels;
  }
  auto fill = [&](int y, unsigned char* out) {
    int band_row = 0;
    Layers band = render.row(y, band_row);
    if (band.pm) {
      pixmap_row(*band.pm, band_row, channels == 1, out);
    } else if (table) {
      bitmap_row(*band.bm, band_row, *table, channels, out);
    } else {
      // A band may fall back to the bitmap even when the first did not.
      bitmap_row(*band.bm, band_row, BitmapSamples(*band.bm, raw), channels, out);
    }
  };
  if (format == "pbm") {
    write_pbm_rows(path, width, height, fill);
    return;
  }
  if (format != "png") {
    write_pnm_rows(path, width, height, channels, maxval, fill);
    return;
  }
  RasterImage img;
  img.width = width;
  img.height = height;
  img.channels = channels;
  img.maxval = maxval;
  size_t row_bytes = static_cast<size_t>(width) * channels;
  img.samples.resize(row_bytes * height);
  for (int y = 0; y < height; ++y) fill(y, img.samples.data() + row_bytes * y);
  write_image(path, img);
}

} // namespace

int render_command(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      render_usage();
      return 0;
    }
  Options o;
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
    PageLoader loader(o.file);
    GP<NefoDocument> doc = loader.document();
    if (o.page > loader.page_count()) {
      nefo_error(("the document has " + std::to_string(doc->get_pages_num()) + " page(s)").c_str());
      return 2;
    }
    std::string error;
    GP<NefoImage> image = loader.load(o.page - 1, error);
    if (!image) {
      nefo_error(error.c_str());
      return 1;
    }
    std::string what = !o.layer.empty()    ? o.layer
                       : o.mode == "color" ? "pixmap"
                       : o.mode == "bw"    ? "bitmap"
                                           : o.mode;
    BandedRender render(*image, o, what);
    if (render.empty()) {
      std::fprintf(stderr, "nothing to render\n");
      return 3;
    }
    write_render(o.out, render, o.raw_gray);
  } catch (const GException& ex) {
    nefo_error(ex.get_message());
    return 1;
  } catch (const std::exception& ex) {
    nefo_error(ex.what());
    return 1;
  }
  return 0;
}
