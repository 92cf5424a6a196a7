// The conversion driver: every document it writes decodes with our decoders
// to the input (exactly for lossless black and white), the shape-count rule,
// the clipboard bitmap header arithmetic, and failures reported, not thrown.
#include "driver/ConversionDriver.h"
#include "IW44EncoderTestUtil.h"
#include "codec/JB2Codec.h"
#include "codec/JB2Image.h"
#include "driver/DocumentEncoders.h"
#include "pixel/Callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Shared by remember, Capture and the tests. The reporter is a plain function without captures, so
// the messages have to go into a variable at namespace scope.
std::vector<std::string> reported;
void remember(const char* message, const char*, int) {
  reported.push_back(message);
}

// Collects reported messages for as long as the object lives, then puts the previous reporter
// back. Build it before the conversion under test, otherwise the messages go to the old reporter.
struct Capture {
  // The initializer runs before the constructor body, so remember is installed first and the list
  // is emptied after that.
  Reporter old = set_reporter(remember);
  Capture() { reported.clear(); }
  ~Capture() { set_reporter(old); }
  std::string all() const {
    std::string s;
    for (const auto& m : reported) s += m + "\n";
    return s;
  }
};

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // The running test's name keeps the directories of different tests apart. current_test_info()
    // is null outside a running test, so a TempDir can only be built inside a test body.
    path = std::filesystem::temp_directory_path() /
           ("orvex-convert-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string p = (path / name).string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps newline bytes in the pixels unchanged.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

// A document split into its chunks (page chunks of the one FORM:NEFO).
struct Parsed {
  std::string form;
  std::vector<std::pair<std::string, std::vector<unsigned char>>> chunks;
  // Returns the first chunk with this id, or null when there is none. The pointer refers into
  // chunks and is valid only while the Parsed object lives unchanged.
  const std::vector<unsigned char>* find(const char* id) const {
    for (const auto& c : chunks)
      if (c.first == id) return &c.second;
    return nullptr;
  }
};

Parsed parse(MemoryByteStream& doc) {
  Parsed p;
  GP<GCArray> data = doc.get_data();
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(data && data->size() > 4 && std::memcmp(data->data(), "ZANT", 4) == 0);
  MemoryByteStream in(data->data(), data->size());
  IFFByteStream iff(in);
  GString id;
  // Without an outer chunk the result has an empty form and no chunks, which the callers' checks
  // then report.
  if (!iff.get_chunk(id)) return p;
  p.form = id.c_str();
  // The first get_chunk opened the form, so these calls walk the chunks inside it. A size of 0
  // ends the loop, and close_chunk must come before the next chunk is opened.
  while (int size = iff.get_chunk(id)) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    iff.readall(bytes.data(), size);
    p.chunks.emplace_back(id.c_str(), std::move(bytes));
    iff.close_chunk();
  }
  return p;
}

// Runs the JB2 decoder over the bytes of one mask chunk and renders the shapes into a single
// bitmap, so that tests compare pixels and not coded bytes.
GP<GBitmap> decode_mask(const std::vector<unsigned char>& sjbz) {
  MemoryByteStream in(sjbz.data(), static_cast<int>(sjbz.size()));
  GP<JB2Image> image = new JB2Image;
  JB2Codec codec(in);
  codec.code(image);
  return image->get_bitmap(1, 1);
}

// A grey PGM (top row first) and the bitmap thresholding must give.
struct GreyPage {
  int w, h;
  std::vector<uint8_t> pixels;
  std::string pgm() const {
    std::string s = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    s.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return s;
  }
  // Grey 127 is ink and 128 is paper. The index is computed in size_t from the first factor on, so
  // it cannot overflow int.
  bool ink(int x, int y_from_top) const { return pixels[size_t(y_from_top) * w + x] < 128; }
};

GreyPage text_like_page(int w, int h) {
  GreyPage g{w, h, std::vector<uint8_t>(size_t(w) * h, 230)};
  // Repeated glyph-like blocks with grey levels on both sides of the threshold.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The pattern repeats in cells of 14 by 20 pixels. A block covers columns 3 to 10 and rows 4
      // to 15 of its cell, with a hole at columns 5 to 8 and rows 7 to 12. Ink gets greys 0 to
      // 119, while the noise at 140 and the paper at 230 stay above the limit of 128.
      const int cx = x % 14, cy = y % 20;
      const bool glyph =
          cy >= 4 && cy < 16 && cx >= 3 && cx < 11 && !(cx >= 5 && cx < 9 && cy >= 7 && cy < 13);
      if (glyph)
        g.pixels[size_t(y) * w + x] = static_cast<uint8_t>((x * 7 + y * 3) % 120);
      else if ((x + y) % 9 == 0)
        g.pixels[size_t(y) * w + x] = 140; // light noise, not ink
    }
  return g;
}

// ASSERT leaves only this helper, not the calling test. The size checks come first because the
// loop indexes the decoded bitmap with the page's dimensions.
void expect_same(const GBitmap& decoded, const GreyPage& g) {
  ASSERT_EQ(decoded.columns(), g.w);
  ASSERT_EQ(decoded.rows(), g.h);
  long long diff = 0;
  // Decoded rows count from the bottom and page rows from the top: on a page 207 rows high, y = 0
  // is compared with decoded row 206. Counting the differences gives one failure instead of one
  // for each wrong pixel.
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) diff += (decoded[g.h - 1 - y][x] != 0) != g.ink(x, y);
  EXPECT_EQ(diff, 0);
}

uint32_t le32(const unsigned char* p) {
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// A packed bitmap: 40-byte header, palette, rows bottom-up.
std::vector<unsigned char> make_dib(int w, int h, int bits, uint32_t colors,
                                    const std::vector<uint32_t>& palette,
                                    const std::vector<unsigned char>& rows) {
  // Fields not set below stay 0, among them the compression field, which marks the rows as
  // uncompressed. The caller must pass rows already padded to a multiple of 4 bytes.
  std::vector<unsigned char> d(40, 0);
  // Stores a 32-bit value with the low byte first, whatever the byte order of the machine.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(0, 40);
  put(4, w);
  put(8, h);
  d[12] = 1;
  d[14] = static_cast<unsigned char>(bits);
  put(32, colors);
  // Low byte first gives the order blue, green, red, zero, so 0xFFFFFF is stored as FF FF FF 00.
  for (uint32_t c : palette)
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<unsigned char>(c >> (8 * i)));
  d.insert(d.end(), rows.begin(), rows.end());
  return d;
}

} // namespace

// The other tests set only a few fields and leave the rest to these defaults, so a changed default
// can also shift their results.
TEST(ConversionSettings, DefaultsOfTheRecords) {
  ConversionSettings s;
  EXPECT_EQ(s.color_mask.size, 36);
  EXPECT_EQ(s.color_mask.document_dpi, 300);
  EXPECT_EQ(s.color_mask.largest_shape, 225);
  EXPECT_EQ(s.color_mask.level_block, 125);
  EXPECT_EQ(s.document.size, 28);
  EXPECT_FLOAT_EQ(s.document.gamma, 2.2f);
  EXPECT_EQ(s.document.background_quality, 75);
  EXPECT_EQ(s.document.text_color_dpi, 25);
  EXPECT_EQ(s.document.background_dpi, 100);
  EXPECT_EQ(s.photo.size, 20);
  EXPECT_EQ(s.photo.quality, 75);
  EXPECT_EQ(s.photo.color_flags, 0);
  EXPECT_TRUE(s.automatic_resolution);
  EXPECT_EQ(s.bw_flags, 0);
  EXPECT_EQ(s.bw_dpi, 300);
}

TEST(ConversionDriver, ShapeCountRuleChoosesLossless) {
  // The cases fit a limit of 16 pixels a shape: on 8 by 8 pixels, 4 shapes need exactly 64 and
  // stay lossy, while 5 would need 80. The last case needs 4800000000 against an area of
  // 4294836225; in 32 bits the product would wrap to 505032704 and turn the answer round.
  struct Case {
    int shapes, w, h;
    bool lossless;
  } cases[] = {{4, 8, 8, false}, {5, 8, 8, true}, {0, 1, 1, false},
               {1, 4, 4, false}, {2, 4, 4, true}, {300000000, 65535, 65535, true}};
  for (const Case& c : cases)
    EXPECT_EQ(needs_lossless_mask(c.shapes, c.w, c.h), c.lossless)
        << c.shapes << " shapes on " << c.w << "x" << c.h;

  // A page of isolated dots (one shape per 4 pixels) gets the lossless bit
  // even when aggressive coding was asked for, and decodes exactly.
  GreyPage dots{40, 24, std::vector<uint8_t>(40 * 24, 255)};
  // Dots two pixels apart do not touch even at their corners, so each one is a shape of its own:
  // 12 rows of 20 make 240.
  for (int y = 0; y < 24; y += 2)
    for (int x = 0; x < 40; x += 2) dots.pixels[size_t(y) * 40 + x] = 0;
  GP<PixelImage> image = PixelImage::create(40, 24, true);
  for (int y = 0; y < 24; ++y) std::memcpy(image->row(y), &dots.pixels[size_t(y) * 40], 40);
  GP<DocumentImage> page = threshold_to_document(*image);
  EXPECT_EQ(page->shape_count, 240);
  // The lossless bit is added to the requested flags, and the aggressive bit stays set beside it.
  DocumentSettings s = black_and_white_settings(DocumentSettings::AGGRESSIVE_MASK, *page);
  EXPECT_EQ(s.flags, DocumentSettings::AGGRESSIVE_MASK | DocumentSettings::LOSSLESS_MASK);
  EXPECT_EQ(s.size, 28);
  EXPECT_EQ(s.background_quality, 75);

  Capture capture;
  TempDir dir;
  ConversionSettings settings;
  // Only the aggressive flag is passed in, so an exact result shows that convert_file applies the
  // shape-count rule by itself.
  settings.bw_flags = DocumentSettings::AGGRESSIVE_MASK;
  MemoryByteStream out;
  ASSERT_TRUE(convert_file(dir.write("dots.pgm", dots.pgm()).c_str(), out,
                           DocumentType::BlackAndWhite, settings))
      << capture.all();
  Parsed p = parse(out);
  ASSERT_TRUE(p.find("Sjbz"));
  expect_same(*decode_mask(*p.find("Sjbz")), dots);
}

TEST(ConversionDriver, BlackAndWhitePageDecodesToTheThresholdedImage) {
  Capture capture;
  TempDir dir;
  GreyPage g = text_like_page(301, 207);
  const std::string path = dir.write("page.pgm", g.pgm());
  // Flag value 1 must give back every pixel. The other two values may alter shapes, so they are
  // only held to a small share of wrong pixels.
  for (int flags : {1, 0, 4}) {
    ConversionSettings settings;
    settings.bw_flags = flags;
    // Differs from the default of 300, so the check on the INFO chunk shows that this setting is
    // the one written.
    settings.bw_dpi = 400;
    MemoryByteStream out;
    ASSERT_TRUE(convert_file(path.c_str(), out, DocumentType::BlackAndWhite, settings))
        << capture.all();
    Parsed p = parse(out);
    EXPECT_EQ(p.form, "FORM:NEFO");
    ASSERT_EQ(p.chunks.size(), 2u);
    EXPECT_EQ(p.chunks[0].first, "INFO");
    EXPECT_EQ(p.chunks[1].first, "Sjbz");
    const std::vector<unsigned char> info = p.chunks[0].second;
    ASSERT_EQ(info.size(), 9u);
    // Width and height are stored high byte first, so 301 is the bytes 1 and 45. The resolution
    // further down is stored low byte first, so 400 is 144 and then 1.
    EXPECT_EQ((info[0] << 8) | info[1], 301);
    EXPECT_EQ((info[2] << 8) | info[3], 207);
    EXPECT_EQ(info[4] + 256 * info[5], 21);
    EXPECT_EQ(info[6] | (info[7] << 8), 400); // the black-and-white resolution
    // Ten times the gamma: the default of 2.2 is written as 22, just as the photo test's 1.8 is
    // written as 18.
    EXPECT_EQ(info[8], 22);
    GP<GBitmap> decoded = decode_mask(p.chunks[1].second);
    if (flags == 1) {
      expect_same(*decoded, g);
    } else {
      ASSERT_EQ(decoded->columns(), 301);
      long long diff = 0;
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) diff += ((*decoded)[g.h - 1 - y][x] != 0) != g.ink(x, y);
      // Integer division: 301 * 207 / 50 is 1246, so fewer than 1246 of the 62307 pixels, about 2
      // percent, may differ.
      EXPECT_LT(diff, g.w * g.h / 50) << "flags " << flags;
    }
  }
}

TEST(ConversionDriver, PhotoDecodesWithinAFewLevels) {
  Capture capture;
  TempDir dir;
  GP<GPixmap> picture = iw44_test::make_picture(97, 61);
  std::string ppm = "P6\n97 61\n255\n";
  // The file wants its top row first while the pixmap counts rows from the bottom, so the loop
  // runs downwards from row 60.
  for (int y = 60; y >= 0; --y)
    for (int x = 0; x < 97; ++x) {
      const GPixel px = (*picture)[y][x];
      ppm += static_cast<char>(px.r);
      ppm += static_cast<char>(px.g);
      ppm += static_cast<char>(px.b);
    }
  const std::string path = dir.write("photo.ppm", ppm);
  ConversionSettings settings;
  // Full quality and full colour keep the coding loss small enough for the limit of 4 levels
  // checked below.
  settings.photo.quality = 100;
  settings.photo.color_flags = PhotoSettings::FULL_COLOR;
  settings.photo.target_gamma = 1.8f;
  MemoryByteStream out;
  ASSERT_TRUE(convert_file(path.c_str(), out, DocumentType::Photo, settings)) << capture.all();
  Parsed p = parse(out);
  ASSERT_GE(p.chunks.size(), 2u);
  EXPECT_EQ(p.chunks[0].first, "INFO");
  EXPECT_EQ(p.chunks[0].second[8], 18);
  EXPECT_EQ(p.chunks[0].second[6] | (p.chunks[0].second[7] << 8), 100); // no resolution: 100
  // One image takes the BG44 chunks in file order. They are successive refinements of the same
  // picture, so a new image for each chunk, or another order, would not decode.
  GP<IWPixmap> image = new IWPixmap;
  for (size_t i = 1; i < p.chunks.size(); ++i) {
    EXPECT_EQ(p.chunks[i].first, "BG44");
    MemoryByteStream chunk(p.chunks[i].second.data(), static_cast<int>(p.chunks[i].second.size()));
    image->decode_chunk(chunk);
  }
  iw44_test::Diff d = iw44_test::compare(*picture, *image->get_pixmap());
  EXPECT_LE(d.max_error, 4);

  // Automatic resolution off: the document resolution is written.
  settings.automatic_resolution = false;
  // 150 is neither the default of 300 nor the fallback of 100, so finding it in the INFO chunk
  // proves where the value came from. It is read from the colour mask record even though the
  // document is a photo.
  settings.color_mask.document_dpi = 150;
  settings.photo.color_flags = PhotoSettings::ELIMINATE_COLORS;
  MemoryByteStream grey;
  ASSERT_TRUE(convert_file(path.c_str(), grey, DocumentType::Photo, settings));
  Parsed q = parse(grey);
  EXPECT_EQ(q.chunks[0].second[6] | (q.chunks[0].second[7] << 8), 150);
}

// At a byte budget the colour is coded in whichever way decodes closer to
// the picture: never farther than half resolution chrominance alone, and
// closer on a picture with sharp colour edges at some budget.
TEST(ConversionDriver, PhotoAtABudgetCodesColourTheCloserWay) {
  const int w = 160, h = 120;
  GP<GPixmap> picture = iw44_test::make_picture(w, h, 3);
  GP<PixelImage> image = PixelImage::create(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const GPixel px = (*picture)[h - 1 - y][x];
      uint8_t* p = image->row(y) + 3 * x;
      p[0] = px.r, p[1] = px.g, p[2] = px.b;
    }
  // Encodes the picture at a byte budget, checks that the whole document fits it, decodes the
  // result and returns the sum of squared differences over the three channels. The sum is not
  // averaged, because it is only compared with others from the same picture.
  auto decoded_error = [&](int color_flags, long long budget) {
    PhotoSettings s;
    s.color_flags = color_flags;
    s.target_bytes = budget;
    MemoryByteStream out;
    encode_photo(*image, s, out);
    EXPECT_LE(out.size(), budget);
    Parsed page = parse(out);
    GP<IWPixmap> coded = new IWPixmap;
    for (const auto& chunk : page.chunks)
      if (chunk.first == "BG44") {
        MemoryByteStream in(chunk.second.data(), static_cast<int>(chunk.second.size()));
        coded->decode_chunk(in);
      }
    GP<GPixmap> pm = coded->get_pixmap();
    double error = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Both pixmaps count rows from the bottom, so the same index serves for both and no flip
        // is needed here.
        const GPixel a = (*picture)[y][x], b = (*pm)[y][x];
        error += (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
      }
    return error;
  };
  int closer = 0;
  for (const long long budget : {1500LL, 4000LL, 9000LL}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    const double chosen = decoded_error(PhotoSettings::DEFAULT_COLOR, budget);
    const double half = decoded_error(PhotoSettings::HALF_COLOR, budget);
    // An exact comparison of doubles is sound here: the errors are sums of whole numbers far below
    // the limit where a double loses precision. Equality is allowed for budgets at which half
    // resolution wins.
    EXPECT_LE(chosen, half);
    // Adds 1 for a strictly smaller error. One such budget out of the three is enough for the
    // check after the loop.
    closer += chosen < half;
  }
  EXPECT_GT(closer, 0) << "the full resolution chrominance was never taken";
}

// A photo at a budget is coded many times over while the size is sought:
// the progress moves on with the passes, and a stop asked for through the
// progress report ends the search at once.
TEST(ConversionDriver, PhotoBudgetSearchReportsProgressAndStops) {
  const int w = 160, h = 120;
  GP<PixelImage> image = PixelImage::create(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image->row(y) + 3 * x;
      // Multiplication binds tighter than ^, and the casts keep the low 8 bits: at x = 40, y = 0
      // the red value 280 becomes 24. The 57600 bytes of samples have to fit a budget of 3000.
      p[0] = uint8_t(x * 7 ^ y * 3), p[1] = uint8_t(y * 5), p[2] = uint8_t((x + y) * 2);
    }
  PhotoSettings s;
  s.target_bytes = 3000;
  std::vector<int> percents;
  {
    // The surrounding block ends this scope before the second one is installed, so the reports of
    // the stopped run do not reach percents.
    ThreadCallbackScope scope(
        {nullptr, [&](const char*, int percent, void*) { percents.push_back(percent); }});
    MemoryByteStream out;
    encode_photo(*image, s, out);
  }
  // ASSERT, because the checks below read the last two entries.
  ASSERT_GE(percents.size(), 6u);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // The last report is 100 in any case. The one before it shows that the passes advanced the
  // progress, rather than a single jump at the end.
  EXPECT_GT(percents[percents.size() - 2], 80) << "the passes moved the progress little";

  int reports = 0;
  ThreadCallbackScope scope({nullptr, [&](const char*, int, void*) {
                               // Throws on the third report, in the middle of the search. The
                               // count must still be 3 afterwards: a further pass would have
                               // reported again.
                               if (++reports == 3) throw GException(GErrorKind::Stopped, "STOP");
                             }});
  MemoryByteStream out;
  EXPECT_THROW(encode_photo(*image, s, out), GException);
  EXPECT_EQ(reports, 3);
}

TEST(ConversionDriver, ClipboardBitmapHeaderArithmetic) {
  struct Case {
    const char* what;
    int w, h, bits;
    uint32_t colors_in;
    uint32_t colors, offset, file_size;
  } cases[] = {
      {"1 bit, no colour count", 33, 3, 1, 0, 2, 62, 62 + 8 * 3},
      {"4 bits, no colour count", 5, 2, 4, 0, 16, 118, 118 + 4 * 2},
      {"8 bits, 3 colours", 3, 2, 8, 3, 3, 66, 66 + 4 * 2},
      {"24 bits", 2, 2, 24, 0, 0, 54, 54 + 8 * 2},
  };
  for (const Case& c : cases) {
    // Rows are padded to 4 bytes: 33 pixels of 1 bit give (33 + 31) / 32 = 2 words, so 8 bytes.
    // The pixel offset is 14 + 40 + 4 * colours, which is 62 for 2 colours and 118 for 16.
    const int row = ((c.bits * c.w + 31) / 32) * 4;
    std::vector<uint32_t> palette(c.colors, 0);
    for (uint32_t i = 0; i < c.colors; ++i) palette[i] = i ? 0xFFFFFF : 0;
    std::vector<unsigned char> dib = make_dib(c.w, c.h, c.bits, c.colors_in, palette,
                                              std::vector<unsigned char>(row * c.h, 0x55));
    const std::vector<unsigned char> before = dib;
    std::vector<unsigned char> bmp = dib_to_bmp_file(dib.data(), static_cast<int>(dib.size()));
    EXPECT_EQ(dib, before) << c.what; // the input is never changed
    ASSERT_EQ(bmp.size(), c.file_size) << c.what;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(&bmp[2]), c.file_size) << c.what;
    EXPECT_EQ(le32(&bmp[6]), 0u);
    EXPECT_EQ(le32(&bmp[10]), c.offset) << c.what;
    // The count is filled in where the input gave 0: 2 colours at 1 bit, 16 at 4 bits. At 24 bits
    // there is no palette and it stays 0.
    EXPECT_EQ(le32(&bmp[14 + 32]), c.colors) << c.what;
    // The file is the bitmap with a 14-byte header in front, so offset 62 in the file is offset 48
    // in the input.
    EXPECT_EQ(0, std::memcmp(&bmp[c.offset], &dib[c.offset - 14], row * c.h)) << c.what;
  }

  // Damaged bitmaps are refused with a message.
  std::vector<unsigned char> good =
      make_dib(16, 4, 1, 0, {0, 0xFFFFFF}, std::vector<unsigned char>(16, 0));
  // The intact bitmap has 40 + 8 + 16 = 64 bytes, so this one lacks the last byte of its pixels.
  std::vector<unsigned char> short_one(good.begin(), good.end() - 1);
  std::vector<unsigned char> huge = good;
  // Sets the height to 0x7FFFFFFF. With rows of 4 bytes the pixel size is 8589934588, which does
  // not fit 32 bits and would wrap to -4.
  huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;
  std::vector<unsigned char> bad_header = good;
  // Claims a header of 200 bytes, more than the 64 bytes there are.
  bad_header[0] = 200;
  for (auto* d : {&short_one, &huge, &bad_header})
    EXPECT_THROW(dib_to_bmp_file(d->data(), static_cast<int>(d->size())), GException);
  // One byte less than the 40-byte header, so its fields cannot all be read.
  EXPECT_THROW(dib_to_bmp_file(good.data(), 39), GException);
}

TEST(ConversionDriver, ClipboardBitmapConvertsToBlackAndWhite) {
  // 1-bit, 16 x 4, colour 0 black: a vertical bar in columns 0..3.
  std::vector<unsigned char> rows(16, 0xFF);
  // The highest bit is the leftmost pixel, so 0x0F gives four pixels of colour 0, black, and then
  // four of colour 1. Rows are 4 bytes apart, of which the last 2 are padding.
  for (int r = 0; r < 4; ++r) rows[r * 4] = 0x0F;
  std::vector<unsigned char> dib = make_dib(16, 4, 1, 0, {0x000000, 0xFFFFFF}, rows);
  const std::vector<unsigned char> before = dib;
  Capture capture;
  ConversionSettings settings;
  settings.bw_flags = 1;
  MemoryByteStream out;
  ASSERT_TRUE(convert_dib(dib.data(), static_cast<int>(dib.size()), out,
                          DocumentType::BlackAndWhite, settings))
      << capture.all();
  EXPECT_EQ(dib, before);
  Parsed p = parse(out);
  GP<GBitmap> m = decode_mask(*p.find("Sjbz"));
  ASSERT_EQ(m->columns(), 16);
  ASSERT_EQ(m->rows(), 4);
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 16; ++x) EXPECT_EQ((*m)[r][x] != 0, x < 4) << x << "," << r;

  // A damaged one fails through the reporter and writes nothing.
  MemoryByteStream none;
  // 50 bytes hold the header, the palette and only 2 of the 16 pixel bytes.
  EXPECT_FALSE(convert_dib(dib.data(), 50, none, DocumentType::BlackAndWhite, settings));
  EXPECT_FALSE(reported.empty());
  EXPECT_EQ(none.size(), 0);
}

TEST(ConversionDriver, FailuresAreReportedAndWriteNothing) {
  TempDir dir;
  const std::string pgm = dir.write("g.pgm", text_like_page(20, 20).pgm());
  // The header promises 20 * 20 = 400 samples, but only 3 follow.
  const std::string broken = dir.write("broken.pgm", "P5\n20 20\n255\nabc");
  struct Case {
    const char* what;
    std::string path;
    DocumentType type;
    const char* message;
    int split_level = 0;
  } cases[] = {
      {"split level with every filter off", pgm, DocumentType::Color,
       "Atleast one filter need to be specified if Mask Split level is greater than 0", 1},
      {"missing file", (dir.path / "none.pgm").string(), DocumentType::Photo, ""},
      {"truncated image", broken, DocumentType::BlackAndWhite, ""},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so reported[0] is the first message of this conversion and not one
    // left from the case before.
    Capture capture;
    ConversionSettings settings;
    settings.color_mask.mask_split_level = c.split_level;
    // The filters are off in all three cases, but only the first case also asks for a split level,
    // and that combination is what gets refused.
    settings.color_mask.filter_flags = ColorMaskSettings::NO_COLOR_FILTER |
                                       ColorMaskSettings::NO_SIZE_FILTER |
                                       ColorMaskSettings::NO_INVERSION_FILTER;
    MemoryByteStream out;
    EXPECT_FALSE(convert_file(c.path.c_str(), out, c.type, settings)) << c.what;
    ASSERT_FALSE(reported.empty()) << c.what;
    EXPECT_NE(reported[0].find(c.message), std::string::npos) << c.what << ": " << capture.all();
    EXPECT_EQ(out.size(), 0) << c.what;
  }
  // A stream that holds no BMP or PNM file.
  Capture capture;
  ConversionSettings settings;
  MemoryByteStream in("GIF89a", 6), out;
  EXPECT_FALSE(convert_stream(in, out, DocumentType::Photo, settings));
  EXPECT_FALSE(reported.empty());
}
