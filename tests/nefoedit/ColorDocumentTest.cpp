// Colour pages: what each separation and encoding setting does to the mask,
// the text colours and the background, seen through our page decoder.
#include "common/QuietDecodeOwner.h"
#include "document/NefoImage.h"
#include "driver/ColorDocumentEncoder.h"
#include "driver/ConversionDriver.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "io/MemoryByteStream.h"
#include "pixel/Callbacks.h"
#include "readers/InputToPixel.h"
#include "separation/ColorSeparation.h"
#include "separation/LayerSampling.h"
#include "separation/PageRaise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb WHITE{255, 255, 255}, BLACK{0, 0, 0}, RED{200, 20, 20}, PALE{150, 150, 150},
    FAINT{228, 228, 228}, NAVY{20, 20, 90};

// A page at 100 dpi (the largest shape is then 225 pixels), white, and the
// marks drawn into it.
struct TestPage {
  GP<PixelImage> image;
  explicit TestPage(int w = 400, int h = 300) {
    image = PixelImage::create(w, h, false);
    image->set_resolution(100, 100);
    fill(0, 0, w, h, WHITE);
  }
  void fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = image->row(y) + 3 * x;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
  }
  // A row of letter-sized bars (3 x 12 pixels, 4 apart).
  void letters(int x, int y, int count, Rgb c) {
    for (int i = 0; i < count; ++i) fill(x + 7 * i, y, x + 7 * i + 3, y + 12, c);
  }
  // A dark spot with a soft edge on a noisy ground, as in a photograph.
  void photo_detail(int x0, int y0) {
    uint32_t state = 7;
    for (int y = y0; y < y0 + 40; ++y)
      for (int x = x0; x < x0 + 40; ++x) {
        state = state * 1664525u + 1013904223u;
        const double r = std::hypot(x - x0 - 20, y - y0 - 20);
        const int v = std::min(240, static_cast<int>(30 + 9 * r)) + static_cast<int>(state >> 27);
        fill(x, y, x + 1, y + 1, {static_cast<uint8_t>(v), static_cast<uint8_t>(v * 3 / 4), 60});
      }
  }
};

bool ink(const DocumentImage& page, int x, int y) {
  return page.mask->row(y)[x] == 0;
}

Rgb colour_at(const DocumentImage& page, int x, int y) {
  const uint8_t* p = page.foreground->row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// The grey of pixel (x, y) when the shape `inside` is drawn anti-aliased
// in black on white (8 x 8 samples a pixel).
uint8_t drawn_grey(const std::function<bool(double, double)>& inside, int x, int y) {
  int covered = 0;
  for (int sy = 0; sy < 8; ++sy)
    for (int sx = 0; sx < 8; ++sx) covered += inside(x + (sx + 0.5) / 8, y + (sy + 0.5) / 8);
  return static_cast<uint8_t>(255 - covered * 255 / 64);
}

GP<DocumentImage> separate(const TestPage& page,
                           const std::function<void(ColorMaskSettings&)>& set) {
  ColorMaskSettings s;
  set(s);
  return separate_colors(*page.image, s);
}

// A small page of one grey at 300 dpi, the resolution small images are
// taken at before they are raised.
TestPage small_grey_page(int w, int h, uint8_t grey) {
  TestPage page(w, h);
  page.image->set_resolution(300, 300);
  page.fill(0, 0, w, h, {grey, grey, grey});
  return page;
}

// The picture raised by `factor` and separated as a raised page.
GP<DocumentImage> separate_raised(const PixelImage& picture, int factor) {
  ColorMaskSettings s;
  s.raised_page = true;
  return separate_colors(*raise_page(picture, factor), s);
}

TEST(ColorSeparation, SettingsMoveMarksIntoAndOutOfTheMask) {
  TestPage page;
  page.letters(20, 20, 8, BLACK);      // text
  page.letters(20, 60, 8, PALE);       // pale text
  page.letters(200, 60, 8, FAINT);     // barely visible marks
  page.fill(20, 100, 270, 110, BLACK); // a rule 250 pixels long: larger than 2.25 inches
  page.photo_detail(300, 20);
  page.fill(20, 150, 120, 210, NAVY); // a dark box with light text
  page.letters(30, 170, 8, WHITE);
  page.fill(20, 250, 30, 262, BLACK); // a black bar touching a red one
  page.fill(30, 250, 40, 262, RED);
  struct Probe {
    const char* what;
    int x, y;
  };
  const Probe text{"black text", 21, 25}, pale{"pale text", 21, 65}, faint{"faint marks", 201, 65},
      rule{"long rule", 100, 105}, detail{"photo detail", 320, 40},
      light{"light text on dark", 31, 175}, box{"dark box", 22, 152};
  struct Case {
    const char* what;
    std::function<void(ColorMaskSettings&)> set;
    std::vector<Probe> in, out;
  } cases[] = {
      {"defaults", [](ColorMaskSettings&) {}, {text, pale, light}, {faint, rule, detail, box}},
      {"high filter level leaves pale text out",
       [](ColorMaskSettings& s) { s.filter_level = 150; },
       {text, light},
       {pale, faint, rule, detail}},
      {"low filter level takes faint marks",
       [](ColorMaskSettings& s) { s.filter_level = -150; },
       {text, pale, faint},
       {rule}},
      {"no size filter keeps the long rule",
       [](ColorMaskSettings& s) { s.filter_flags = ColorMaskSettings::NO_SIZE_FILTER; },
       {text, rule},
       {detail}},
      // The spot fills most of its neighbourhood, which the inversion
      // filter would take for a dark ground.
      {"no colour filter keeps the photo detail",
       [](ColorMaskSettings& s) {
         s.filter_flags =
             ColorMaskSettings::NO_COLOR_FILTER | ColorMaskSettings::NO_INVERSION_FILTER;
       },
       {text, detail},
       {rule}},
      {"no inversion filter takes the dark box, not its light text",
       [](ColorMaskSettings& s) { s.filter_flags = ColorMaskSettings::NO_INVERSION_FILTER; },
       {text, box},
       {light}},
  };
  for (const Case& c : cases) {
    GP<DocumentImage> doc = separate(page, c.set);
    for (const Probe& p : c.in) EXPECT_TRUE(ink(*doc, p.x, p.y)) << c.what << ": " << p.what;
    for (const Probe& p : c.out) EXPECT_FALSE(ink(*doc, p.x, p.y)) << c.what << ": " << p.what;
    EXPECT_EQ(doc->xdpi, 100) << c.what;
  }
}

// Print on a box of one vivid colour (a magenta is a middle grey in
// luminance) stays in the mask: the colour filter holds marks on vivid
// grounds to a plain ground, and a box is one.
TEST(ColorSeparation, PrintOnAVividBoxStays) {
  TestPage page;
  page.fill(0, 0, 400, 300, {176, 29, 176});
  page.fill(132, 132, 148, 148, {40, 1, 41});
  page.letters(20, 20, 8, BLACK);
  GP<DocumentImage> doc = separate(page, [](ColorMaskSettings&) {});
  EXPECT_TRUE(ink(*doc, 140, 140)) << "a dark square";
  EXPECT_TRUE(ink(*doc, 21, 25)) << "black letters";
}

TEST(ColorSeparation, SplitLevelGivesTouchingColoursMarksOfTheirOwn) {
  TestPage page;
  page.fill(20, 20, 30, 32, BLACK);
  page.fill(30, 20, 40, 32, RED);
  page.letters(100, 20, 10, BLACK);
  SeparationCounts joined, split;
  ColorMaskSettings s;
  GP<DocumentImage> one = separate_colors(*page.image, s, &joined);
  s.mask_split_level = 128;
  GP<DocumentImage> two = separate_colors(*page.image, s, &split);
  EXPECT_EQ(split.kept, joined.kept + 1);
  // Joined, both halves take one colour; split, each keeps its own.
  const Rgb a = colour_at(*one, 22, 25), b = colour_at(*one, 38, 25);
  EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b);
  EXPECT_LT(colour_at(*two, 22, 25).r, 40);
  EXPECT_GT(colour_at(*two, 38, 25).r, 150);
  EXPECT_LT(colour_at(*two, 38, 25).g, 60);
}

// At 300 dpi a mark of at most 2 pixels is a speck. The dot of an i, a
// period and an apostrophe are that small beside the letters they belong to;
// the same dots inside a frame, away from any text, or beside a mark too
// small to be a letter, are noise.
TEST(ColorSeparation, SpecksBesideLettersStayAndIsolatedOnesGo) {
  TestPage page(400, 200);
  page.image->set_resolution(300, 300);
  page.letters(20, 40, 6, BLACK);   // a word: bars 12 pixels tall, x 20..58
  page.fill(28, 34, 29, 36, BLACK); // i-dot 4 pixels above the second bar
  page.fill(61, 51, 63, 52, BLACK); // period after the last bar, on the line
  page.fill(62, 36, 63, 38, BLACK); // apostrophe, above the line
  page.fill(0, 90, 200, 200, NAVY); // light text on a dark ground, with a dot
  page.letters(30, 140, 6, WHITE);
  page.fill(38, 134, 39, 136, WHITE);
  // A frame too tall to be a letter (the specks need some ink around them
  // to be told from the paper at all).
  page.fill(250, 10, 390, 13, BLACK);
  page.fill(250, 187, 390, 190, BLACK);
  page.fill(250, 10, 253, 190, BLACK);
  page.fill(387, 10, 390, 190, BLACK);
  page.fill(270, 60, 272, 61, BLACK);   // specks inside it
  page.fill(360, 120, 361, 122, BLACK); //
  page.fill(300, 150, 303, 154, BLACK); // a mark too small to be a letter
  page.fill(306, 150, 308, 151, BLACK); // and a speck beside it
  struct Probe {
    const char* what;
    int x, y;
    bool kept;
  } probes[] = {
      {"i-dot", 28, 34, true},
      {"period", 61, 51, true},
      {"apostrophe", 62, 36, true},
      {"dot over light text", 38, 134, true},
      {"speck in the frame", 270, 60, false},
      {"another speck in the frame", 360, 120, false},
      {"speck beside a tiny mark", 306, 150, false},
  };
  SeparationCounts counts;
  GP<DocumentImage> doc = separate_colors(*page.image, ColorMaskSettings{}, &counts);
  ColorMaskSettings no_size;
  no_size.filter_flags = ColorMaskSettings::NO_SIZE_FILTER;
  GP<DocumentImage> all = separate_colors(*page.image, no_size);
  for (const Probe& p : probes) {
    EXPECT_EQ(ink(*doc, p.x, p.y), p.kept) << p.what;
    EXPECT_TRUE(ink(*all, p.x, p.y)) << p.what << " is ink without the size filter";
  }
  EXPECT_EQ(counts.specks_kept, 4);
}

// A caption a few pixels below a dark picture shares the picture's blocks,
// whose ground is dark: the caption's paper must not pass for light marks
// on it, nor its letters lose their upper part.
TEST(ColorSeparation, CaptionCloseBelowADarkPictureKeepsItsWholeHeight) {
  TestPage page(400, 300);
  uint32_t state = 11;
  for (int y = 40; y < 136; ++y)
    for (int x = 60; x < 340; ++x) {
      state = state * 1664525u + 1013904223u;
      const uint8_t v = static_cast<uint8_t>(50 + (state >> 27));
      page.fill(x, y, x + 1, y + 1, {v, static_cast<uint8_t>(v + 20), v});
    }
  const int top = 139; // three rows of paper between picture and caption
  page.letters(150, top, 10, NAVY);
  GP<DocumentImage> doc = separate(page, [](ColorMaskSettings&) {});
  for (int i = 0; i < 10; ++i)
    for (int y = top; y < top + 12; ++y)
      ASSERT_TRUE(ink(*doc, 150 + 7 * i + 1, y)) << "letter " << i << ", row " << y - top;
  EXPECT_FALSE(ink(*doc, 150 + 4, top + 6)) << "the paper between the letters";
}

TEST(ColorSeparation, SplitLevelNeedsAFilter) {
  ColorMaskSettings s;
  s.filter_flags = ColorMaskSettings::NO_COLOR_FILTER | ColorMaskSettings::NO_SIZE_FILTER |
                   ColorMaskSettings::NO_INVERSION_FILTER;
  EXPECT_NO_THROW(check_color_mask_settings(s));
  s.mask_split_level = 1;
  try {
    check_color_mask_settings(s);
    ADD_FAILURE() << "no error";
  } catch (const GException& e) {
    EXPECT_STREQ(e.get_message(),
                 "Atleast one filter need to be specified if Mask Split level is greater than 0");
  }
  s.filter_flags &= ~ColorMaskSettings::NO_SIZE_FILTER;
  EXPECT_NO_THROW(check_color_mask_settings(s));
}

TEST(LayerSampling, ThinStrokesThickenAndLayersReduce) {
  struct Case {
    int page_dpi, layer_dpi, reduction;
  } reductions[] = {{300, 25, 12},  {300, 100, 3}, {600, 25, 12}, {300, 300, 1},
                    {300, 9999, 1}, {150, 100, 2}, {0, 100, 1}};
  for (const Case& c : reductions)
    EXPECT_EQ(layer_reduction(c.page_dpi, c.layer_dpi), c.reduction)
        << c.page_dpi << "/" << c.layer_dpi;

  // Rows go up: row 0 is the bottom of the picture.
  GBitmap mask(12, 12);
  for (int c = 0; c < 12; ++c) mask[6][c] = 1; // a hairline across
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mask[r][c] = 1; // a 3 x 3 block
  for (int c = 6; c < 9; ++c) mask[10][c] = 1;  // a short thin stroke, as in a small letter
  thicken_thin_strokes(mask);
  for (int c = 0; c < 12; ++c)
    EXPECT_TRUE(mask[5][c]) << "hairline thickened downwards, column " << c;
  EXPECT_FALSE(mask[7][0]);
  EXPECT_FALSE(mask[9][7]) << "the short stroke stays as it was";
  EXPECT_FALSE(mask[0][3]) << "the block stays as it was";
}

// A page through the encoder and our decoder.
GP<NefoImage> decode(MemoryByteStream& doc) {
  GP<GCArray> bytes = doc.get_data();
  MemoryByteStream in(bytes->data(), bytes->size());
  QuietDecodeOwner owner;
  GP<NefoImage> image = new NefoImage();
  NefoDecoder(in, &owner).decode(*image);
  return image;
}

int pixel_count(const GBitmap& bm) {
  int n = 0;
  for (int r = 0; r < bm.rows(); ++r)
    for (int c = 0; c < bm.columns(); ++c) n += bm[r][c] ? 1 : 0;
  return n;
}

TEST(ColorDocument, EncodingSettingsShowInTheDecodedPage) {
  TestPage page(400, 300);
  for (int y = 0; y < 300; ++y) // a background that is not plain
    page.fill(0, y, 400, y + 1, {255, static_cast<uint8_t>(200 + y / 6), 200});
  page.letters(20, 20, 20, BLACK);
  page.letters(20, 60, 20, RED);
  page.fill(20, 120, 200, 121, BLACK); // a one-pixel rule
  GP<DocumentImage> doc = separate(page, [](ColorMaskSettings&) {});
  const GRect all(0, 0, 400, 300);
  struct Case {
    const char* what;
    std::function<void(DocumentSettings&)> set;
    std::function<void(const NefoImage&, const std::string&)> check;
  } cases[] = {
      {"defaults: all layers at their resolutions", [](DocumentSettings&) {},
       [&](const NefoImage& im, const std::string& desc) {
         EXPECT_NE(desc.find("IW44 foreground, 25 dpi"), std::string::npos) << desc;
         EXPECT_NE(desc.find("IW44 background, 100 dpi"), std::string::npos) << desc;
         EXPECT_NEAR(im.get_gamma(), 2.2, 1e-6);
         GP<GPixmap> pm = im.get_pixmap(all, 1, 0);
         ASSERT_TRUE(pm);
         const GPixel black = (*pm)[300 - 1 - 25][21], red = (*pm)[300 - 1 - 65][21];
         EXPECT_LT(black.r + black.g + black.b, 3 * 60) << "black text stays black";
         EXPECT_GT(red.r, 140);
         EXPECT_LT(red.g, 80);
         // The background under the text keeps the page's colour.
         GP<GPixmap> bg = im.get_bg_pixmap(all, 1, 0);
         const GPixel under = (*bg)[300 - 1 - 25][21];
         EXPECT_GT(under.g, 180) << "no text colour in the background";
         EXPECT_GT(under.r, 230);
       }},
      {"text colour and background resolutions",
       [](DocumentSettings& s) { s.text_color_dpi = 50, s.background_dpi = 50; },
       [](const NefoImage&, const std::string& desc) {
         EXPECT_NE(desc.find("IW44 foreground, 50 dpi"), std::string::npos) << desc;
         EXPECT_NE(desc.find("IW44 background, 50 dpi"), std::string::npos) << desc;
       }},
      {"gamma into the page", [](DocumentSettings& s) { s.gamma = 1.0f; },
       [](const NefoImage& im, const std::string&) { EXPECT_NEAR(im.get_gamma(), 1.0, 1e-6); }},
      {"gamma 0 reads as 2.2", [](DocumentSettings& s) { s.gamma = 0.0f; },
       [](const NefoImage& im, const std::string&) { EXPECT_NEAR(im.get_gamma(), 2.2, 1e-6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentSettings s;
    c.set(s);
    MemoryByteStream out;
    encode_color(*doc, s, page.image.get(), out);
    GP<NefoImage> im = decode(out);
    ASSERT_EQ(im->get_width(), 400);
    c.check(*im, std::string(im->get_description()));
  }

  // Mask flags: lossless gives the separated (thickened) mask exactly; no
  // thickening leaves the one-pixel rule thin; aggressive is no larger.
  auto mask_of = [&](int flags, size_t* size) {
    DocumentSettings s;
    s.flags = flags;
    MemoryByteStream out;
    encode_color(*doc, s, page.image.get(), out);
    *size = static_cast<size_t>(out.size());
    return decode(out)->get_bitmap(all, 1);
  };
  size_t lossless_size, thin_size, lossy_size, aggressive_size;
  GP<GBitmap> lossless = mask_of(DocumentSettings::LOSSLESS_MASK, &lossless_size);
  GP<GBitmap> thin = mask_of(
      DocumentSettings::LOSSLESS_MASK | DocumentSettings::NO_CHARACTER_THICKENING, &thin_size);
  mask_of(0, &lossy_size);
  mask_of(DocumentSettings::AGGRESSIVE_MASK, &aggressive_size);
  GP<GBitmap> expected = new GBitmap(300, 400);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) (*expected)[300 - 1 - y][x] = ink(*doc, x, y);
  EXPECT_EQ(pixel_count(*thin), pixel_count(*expected));
  thicken_thin_strokes(*expected);
  EXPECT_EQ(pixel_count(*lossless), pixel_count(*expected));
  EXPECT_EQ(pixel_count(*lossless) - pixel_count(*thin), 180) << "the rule gains a row";
  EXPECT_LE(aggressive_size, lossless_size);
}

TEST(ColorDocument, DriverConvertsAndChoosesTheType) {
  TestPage text;
  for (int row = 0; row < 8; ++row) text.letters(20, 20 + 30 * row, 40, BLACK);
  TestPage photo;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      photo.fill(x, y, x + 1, y + 1,
                 {static_cast<uint8_t>(x * 255 / 400), static_cast<uint8_t>(y * 255 / 300), 128});
  GP<PixelImage> bilevel = PixelImage::create(40, 40, true);
  bilevel->set(PixelImage::BILEVEL);
  ColorMaskSettings s;
  EXPECT_EQ(choose_document_type(*text.image, s), DocumentType::Color);
  EXPECT_EQ(choose_document_type(*photo.image, s), DocumentType::Photo);
  EXPECT_EQ(choose_document_type(*bilevel, s), DocumentType::BlackAndWhite);
}

TEST(PageRaise, SmallImagesAreRaisedWithinThePixelBudget) {
  struct Case {
    int w, h, factor;
  } cases[] = {
      {556, 257, 3},   // a screen capture of small print
      {408, 408, 3},   // the largest square raised three times
      {409, 409, 2},   //
      {558, 563, 2},   //
      {612, 612, 2},   // the largest square raised twice
      {613, 613, 1},   //
      {2550, 3300, 1}, // a scanned page
      {0, 0, 1},       //
  };
  for (const Case& c : cases) EXPECT_EQ(page_raise_factor(c.w, c.h), c.factor) << c.w << "x" << c.h;
}

// Rings a few pixels wide, drawn anti-aliased as print looks in a small
// image: at the image's own resolution the mask makes blocks of them; from
// the raised image it follows their curves.
TEST(PageRaise, SmallPrintKeepsItsShapeInTheMask) {
  constexpr int W = 120, H = 40, RINGS = 9, F = 3;
  constexpr double OUTER = 4.2, INNER = 2.4;
  auto in_ring = [&](double x, double y) {
    for (int i = 0; i < RINGS; ++i) {
      const double r = std::hypot(x - (10.5 + 12 * i), y - 20.5);
      if (r <= OUTER && r >= INNER) return true;
    }
    return false;
  };
  TestPage page(W, H);
  page.image->set_resolution(300, 300);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t v = drawn_grey(in_ring, x, y);
      page.fill(x, y, x + 1, y + 1, {v, v, v});
    }
  const ColorMaskSettings settings;
  GP<DocumentImage> own = separate_colors(*page.image, settings);
  GP<PixelImage> raised = raise_page(*page.image, F);
  ASSERT_EQ(raised->width(), W * F);
  ASSERT_EQ(raised->xdpi(), 300 * F);
  GP<DocumentImage> fine = separate_colors(*raised, settings);
  // Pixels of the raised page where each mask differs from the true rings.
  int own_wrong = 0, fine_wrong = 0, holes_open = 0;
  for (int y = 0; y < H * F; ++y)
    for (int x = 0; x < W * F; ++x) {
      const bool truth = in_ring((x + 0.5) / F, (y + 0.5) / F);
      own_wrong += ink(*own, x / F, y / F) != truth;
      fine_wrong += ink(*fine, x, y) != truth;
    }
  for (int i = 0; i < RINGS; ++i) holes_open += !ink(*fine, (10 + 12 * i) * F + 1, 20 * F + 1);
  EXPECT_EQ(holes_open, RINGS) << "each ring keeps its hole";
  EXPECT_LT(fine_wrong * 3, own_wrong * 2) << "raised " << fine_wrong << ", own " << own_wrong;

  // Through the driver: the page is coded three times as large, at three
  // times the resolution, so it keeps its size on paper.
  std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  for (int y = 0; y < H; ++y) ppm.append(reinterpret_cast<const char*>(page.image->row(y)), 3 * W);
  MemoryByteStream in(ppm.data(), ppm.size());
  MemoryByteStream out;
  ConversionSettings conversion;
  ASSERT_TRUE(convert_stream(in, out, DocumentType::Color, conversion));
  GP<NefoImage> im = decode(out);
  EXPECT_EQ(im->get_width(), W * F);
  EXPECT_EQ(im->get_height(), H * F);
  EXPECT_EQ(im->get_dpi(), conversion.color_mask.document_dpi * F);
}

// Grey print on a grey box, as in a photograph of a newspaper: in a small
// image its letters blur into the box and stand out by 30 levels, less than
// a scan's print must. On a raised page they are text, the box around them
// being plain; a page at its own resolution keeps the usual contrast.
TEST(PageRaise, FaintPrintOnAPlainGroundIsText) {
  constexpr int W = 100, H = 60, F = 3;
  TestPage page = small_grey_page(W, H, 100);
  // Strokes 2 pixels wide and 9 tall, 5 apart.
  for (int i = 0; i < 10; ++i) page.fill(10 + 5 * i, 25, 12 + 5 * i, 34, {70, 70, 70});
  auto strokes_inked = [](const DocumentImage& doc, int f) {
    int n = 0;
    for (int i = 0; i < 10; ++i) n += ink(doc, (10 + 5 * i + 1) * f, 29 * f + f / 2);
    return n;
  };
  GP<DocumentImage> raised = separate_raised(*page.image, F);
  EXPECT_EQ(strokes_inked(*raised, F), 10) << "raised";
  GP<DocumentImage> own = separate_colors(*page.image, ColorMaskSettings());
  EXPECT_EQ(strokes_inked(*own, 1), 0) << "at its own resolution";
}

// A rule as faint as that print, one pixel thin, would come out as dashes
// where its contrast goes up and down; it stays in the background whole.
TEST(PageRaise, AFaintThinRuleStaysInTheBackground) {
  constexpr int W = 100, H = 60, F = 3;
  TestPage page = small_grey_page(W, H, 100);
  page.fill(10, 30, 90, 31, {70, 70, 70});
  page.fill(10, 40, 90, 42, {70, 70, 70}); // two pixels: thick enough
  GP<DocumentImage> raised = separate_raised(*page.image, F);
  EXPECT_FALSE(ink(*raised, 50 * F, 30 * F + 1));
  EXPECT_TRUE(ink(*raised, 50 * F, 41 * F));
}

// Grey print on a grey box beside lighter paper: the paper sets the
// threshold of the blocks around the box's edge, and the blurred gaps
// between the letters there, darker than the box, pass for ink; the
// letters would run together into one blot. Cut again on their own ground
// they stay apart.
TEST(PageRaise, FaintLettersBesideLighterPaperStayApart) {
  constexpr int W = 120, H = 40, F = 3, PAIRS = 5;
  TestPage page = small_grey_page(W, H, 100);
  page.fill(80, 0, W, H, {125, 125, 125});
  // Pairs of strokes 2 pixels wide, a blurred gap of one pixel between.
  auto stroke_x = [](int pair, int second) { return 40 + 8 * pair + 3 * second; };
  for (int p = 0; p < PAIRS; ++p) {
    page.fill(stroke_x(p, 0), 15, stroke_x(p, 0) + 2, 26, {65, 65, 65});
    page.fill(stroke_x(p, 0) + 2, 15, stroke_x(p, 0) + 3, 26, {92, 92, 92});
    page.fill(stroke_x(p, 1), 15, stroke_x(p, 1) + 2, 26, {65, 65, 65});
  }
  GP<DocumentImage> raised = separate_raised(*page.image, F);
  const int y = 20 * F;
  for (int p = 0; p < PAIRS; ++p) {
    EXPECT_TRUE(ink(*raised, stroke_x(p, 0) * F + F, y)) << "first stroke of pair " << p;
    EXPECT_TRUE(ink(*raised, stroke_x(p, 1) * F + F, y)) << "second stroke of pair " << p;
    EXPECT_FALSE(ink(*raised, (stroke_x(p, 0) + 2) * F + F / 2, y)) << "gap of pair " << p;
  }
}

// A raised page's mask is coded exactly unless an aggressive one is asked
// for: the lossy coding's clean-up of edge noise would take off detail the
// raising brought out (the serif ends of small print; a lone I then reads as
// a bar).
TEST(PageRaise, RaisedPagesKeepTheirMaskExactly) {
  constexpr int W = 200, H = 40, RINGS = 15, F = 3;
  // Rings at different fractions of a pixel: each is drawn a little
  // differently, as the letters of a line of small print are.
  auto in_ring = [&](double x, double y) {
    for (int i = 0; i < RINGS; ++i) {
      const double r = std::hypot(x - (8.5 + 12.37 * i), y - (20.5 + 0.23 * i));
      if (r <= 4.4 && r >= 2.3) return true;
    }
    return false;
  };
  std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ppm.append(3, static_cast<char>(drawn_grey(in_ring, x, y)));
    }
  ASSERT_EQ(page_raise_factor(W, H), F);
  auto mask_with = [&](int flags, long long& bytes) {
    MemoryByteStream in(ppm.data(), ppm.size()), coded;
    ConversionSettings s;
    s.document.flags = flags;
    EXPECT_TRUE(convert_stream(in, coded, DocumentType::Color, s));
    bytes = coded.size();
    return decode(coded)->get_bitmap(GRect(0, 0, W * F, H * F), 1);
  };
  long long default_bytes, lossless_bytes, aggressive_bytes;
  GP<GBitmap> by_default = mask_with(0, default_bytes);
  GP<GBitmap> exact = mask_with(DocumentSettings::LOSSLESS_MASK, lossless_bytes);
  mask_with(DocumentSettings::AGGRESSIVE_MASK, aggressive_bytes);
  ASSERT_TRUE(by_default && exact);
  int differing = 0;
  for (int r = 0; r < H * F; ++r)
    for (int x = 0; x < W * F; ++x) differing += (*by_default)[r][x] != (*exact)[r][x];
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(default_bytes, lossless_bytes);
  EXPECT_LT(aggressive_bytes, lossless_bytes) << "an aggressive mask is still lossy";
}

// Text drawn for a flat screen colours each third of a pixel on its own, so
// every stroke has a coloured fringe on each side (a pixel inked in its blue
// third only is yellow, in its red third only cyan). Judged on luminance,
// which weighs the thirds unequally, the one-pixel gap between close strokes
// ("rn", "ri") fills in where it falls on a green third. On a page the
// conversion raised, such gaps stay open and thin strokes stay whole.
TEST(PageRaise, FringedStrokesKeepTheirGapsWhenRaised) {
  constexpr int W = 80, H = 30, F = 3, TOP = 8, BOTTOM = 22;
  struct Stroke {
    double x, slope, width; // left edge at TOP, pixels across per pixel down, width
  };
  struct Case {
    const char* what;
    Stroke first;
    double gap; // to a second, upright stroke one pixel wide; 0 for none
  } cases[] = {
      {"strokes a pixel apart, on a pixel's edge", {10.0, 0, 1.0}, 1.0},
      {"strokes a pixel apart, a third into a pixel", {20.33, 0, 1.0}, 1.0},
      {"an upright stroke", {30.33, 0, 1.0}, 0},
      {"a steep stroke", {40.2, 0.25, 1.0}, 0},
      {"a steep stroke the other way", {54.8, -0.25, 1.0}, 0},
      {"a slanted stroke", {60.1, 0.5, 1.0}, 0},
  };
  auto covered = [&](double x, double y) {
    if (y < TOP || y >= BOTTOM) return 0.0;
    for (const Case& c : cases) {
      const double left = c.first.x + c.first.slope * (y - TOP);
      if (x >= left && x < left + c.first.width) return 1.0;
      const double second = c.first.x + c.first.width + c.gap;
      if (c.gap > 0 && x >= second && x < second + 1) return 1.0;
    }
    return 0.0;
  };
  TestPage page(W, H);
  page.fill(2, TOP, 5, BOTTOM, BLACK); // a bold letter: the page holds a full black
  // Coverage of each third, spread over its neighbours as screens filter it
  // (weights 1, 2, 3, 2, 1), so the fringes are tinted rather than pure.
  for (int y = 0; y < H; ++y) {
    std::vector<double> third(3 * W, 0.0);
    for (int t = 18; t < 3 * W; ++t)
      for (int sy = 0; sy < 6; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          third[t] += covered((t + (sx + 0.5) / 4) / 3, y + (sy + 0.5) / 6) / 24;
    for (int x = 6; x < W; ++x) {
      uint8_t rgb[3];
      for (int c = 0; c < 3; ++c) {
        const int t = 3 * x + c;
        double v = 0;
        for (int k = -2; k <= 2; ++k)
          if (t + k >= 0 && t + k < 3 * W) v += third[t + k] * (3 - std::abs(k)) / 9;
        rgb[c] = static_cast<uint8_t>(std::lround(255 * (1 - v)));
      }
      page.fill(x, y, x + 1, y + 1, {rgb[0], rgb[1], rgb[2]});
    }
  }
  GP<PixelImage> raised = raise_page(*page.image, F);
  ColorMaskSettings settings;
  settings.raised_page = true;
  GP<DocumentImage> doc = separate_colors(*raised, settings);
  for (const Case& c : cases) {
    int broken = 0, closed = 0;
    for (int y = TOP * F + 3; y < BOTTOM * F - 3; ++y) {
      const double left = c.first.x + c.first.slope * ((y + 0.5) / F - TOP);
      const int centre = static_cast<int>((left + c.first.width / 2) * F);
      bool stroke = false, gap_open = false;
      for (int x = centre - 2; x <= centre + 2; ++x) stroke |= ink(*doc, x, y);
      const double gap_left = c.first.x + c.first.width;
      for (int x = static_cast<int>(std::ceil(gap_left * F));
           x < static_cast<int>(std::floor((gap_left + c.gap) * F)); ++x)
        gap_open |= !ink(*doc, x, y);
      broken += !stroke;
      closed += c.gap > 0 && !gap_open;
    }
    EXPECT_EQ(broken, 0) << c.what << ": rows where the stroke breaks";
    EXPECT_EQ(closed, 0) << c.what << ": rows where the gap fills in";
  }
}

// Whether ink pixels a and b of the mask lie in one 8-connected mark.
bool one_mark(const DocumentImage& page, int ax, int ay, int bx, int by) {
  const int w = page.mask->width(), h = page.mask->height();
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  std::vector<std::pair<int, int>> todo{{ax, ay}};
  seen[static_cast<size_t>(ay) * w + ax] = 1;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x == bx && y == by) return true;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink(page, nx, ny)) continue;
        char& s = seen[static_cast<size_t>(ny) * w + nx];
        if (!s) s = 1, todo.push_back({nx, ny});
      }
  }
  return false;
}

// Grey levels of small print as scanned or drawn on screen, where the
// feet, serifs and arms of neighbouring letters come within a pixel of
// each other: the narrow gap between them is paler than the strokes on
// both sides, yet darker than the rows above and below, as a thin level
// stroke would be. It must stay a gap; a real hairline between two stems
// must stay a stroke.
TEST(ColorSeparation, NarrowGapsBetweenLettersStayOpen) {
  struct Point {
    int x, y;
  };
  struct Case {
    const char* what;
    int raise; // 1: separated as it is, at 300 dpi; else raised as the driver does
    std::vector<std::vector<int>> grey;
    Point a, b; // a pixel of each stroke
    bool joined;
    // The grey of a bold letter beside the fixture, which sets the page's
    // ink level: black, or as pale as the darkest ink of a page of small
    // print alone.
    int ink = 0;
  } cases[] = {
      {"a capital's foot serif beside the next letter's stem, 300 dpi",
       1,
       {{251, 251, 250, 253, 252, 250, 250, 250, 250, 251, 252, 252, 251, 251},
        {250, 232, 211, 215, 215, 212, 235, 251, 253, 251, 249, 250, 250, 252},
        {236, 153, 61, 59, 62, 68, 169, 240, 251, 246, 240, 250, 250, 245},
        {240, 177, 97, 30, 39, 109, 189, 243, 252, 249, 244, 246, 247, 247},
        {253, 254, 229, 71, 88, 246, 253, 254, 254, 254, 253, 242, 244, 253},
        {253, 251, 224, 76, 92, 238, 248, 251, 248, 251, 254, 250, 247, 245},
        {253, 248, 220, 77, 94, 237, 248, 235, 189, 180, 190, 234, 225, 181},
        {254, 248, 219, 71, 92, 246, 254, 204, 67, 29, 47, 188, 174, 48},
        {255, 251, 224, 71, 89, 248, 252, 224, 153, 72, 15, 87, 126, 141},
        {254, 254, 229, 70, 87, 247, 250, 247, 244, 128, 9, 35, 117, 241},
        {254, 254, 229, 70, 87, 245, 252, 252, 251, 130, 23, 149, 220, 251},
        {246, 249, 229, 73, 90, 246, 250, 250, 253, 133, 30, 186, 252, 254},
        {236, 243, 230, 77, 95, 247, 247, 246, 252, 135, 34, 185, 250, 254},
        {248, 245, 218, 70, 85, 231, 245, 250, 249, 131, 32, 187, 252, 254},
        {254, 214, 151, 47, 57, 158, 214, 232, 185, 90, 23, 137, 207, 245},
        {254, 147, 24, 6, 7, 22, 154, 190, 53, 11, 4, 29, 109, 228},
        {254, 203, 144, 139, 139, 143, 206, 223, 158, 140, 138, 142, 179, 241},
        {254, 253, 251, 250, 250, 251, 253, 254, 253, 251, 250, 245, 247, 254}},
       {3, 8},
       {10, 10},
       false},
      {"the arm of r a pixel from the next i, raised 3x",
       3,
       {{250, 254, 254, 254, 254, 250, 254, 248, 254, 254},
        {254, 254, 254, 250, 254, 254, 250, 254, 254, 254},
        {246, 167, 22, 43, 22, 144, 54, 111, 246, 242},
        {239, 242, 67, 192, 250, 254, 183, 123, 244, 179},
        {238, 236, 78, 201, 254, 254, 189, 123, 246, 131},
        {236, 233, 78, 201, 250, 254, 189, 120, 246, 122},
        {238, 236, 78, 207, 254, 250, 194, 110, 250, 131},
        {82, 154, 22, 137, 254, 236, 79, 30, 207, 233},
        {250, 254, 254, 254, 254, 254, 254, 254, 254, 254}},
       {2, 5},
       {7, 5},
       false},
      {"a pale hairline between two stems, 300 dpi",
       1,
       {{250, 250, 250, 250, 250, 250, 250, 250, 250, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 190, 190, 190, 190, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 20, 20, 250, 250, 250, 250, 20, 20, 250},
        {250, 250, 250, 250, 250, 250, 250, 250, 250, 250}},
       {1, 1},
       {8, 1},
       true},
      {"the faint top of a small a where it meets the stem, raised 3x",
       3,
       {{254, 254, 254, 254, 250, 250, 254, 254, 254, 250},
        {254, 254, 250, 125, 123, 167, 74, 236, 254, 254},
        {254, 254, 240, 69, 194, 236, 72, 189, 254, 254},
        {254, 254, 254, 254, 209, 116, 29, 192, 254, 254},
        {250, 254, 242, 101, 169, 240, 67, 192, 254, 254},
        {254, 254, 209, 77, 228, 236, 69, 192, 254, 254},
        {254, 254, 236, 54, 2, 14, 30, 30, 207, 250},
        {254, 254, 254, 254, 254, 250, 254, 254, 254, 254}},
       {3, 2},
       {6, 4},
       true,
       46},
  };
  constexpr int LEFT = 10, TOP = 10;
  for (const Case& c : cases) {
    TestPage page(40, 40);
    page.image->set_resolution(300 / c.raise, 300 / c.raise);
    const auto ink_grey = static_cast<uint8_t>(c.ink);
    page.fill(2, TOP, 5, TOP + 20, {ink_grey, ink_grey, ink_grey});
    for (int y = 0; y < static_cast<int>(c.grey.size()); ++y)
      for (int x = 0; x < static_cast<int>(c.grey[y].size()); ++x) {
        const auto v = static_cast<uint8_t>(c.grey[y][x]);
        page.fill(LEFT + x, TOP + y, LEFT + x + 1, TOP + y + 1, {v, v, v});
      }
    ColorMaskSettings settings;
    GP<PixelImage> image = page.image;
    if (c.raise > 1) {
      image = raise_page(*page.image, c.raise);
      settings.raised_page = true;
    }
    GP<DocumentImage> doc = separate_colors(*image, settings);
    const int f = c.raise, mid = c.raise / 2;
    const Point a{(LEFT + c.a.x) * f + mid, (TOP + c.a.y) * f + mid};
    const Point b{(LEFT + c.b.x) * f + mid, (TOP + c.b.y) * f + mid};
    ASSERT_TRUE(ink(*doc, a.x, a.y) && ink(*doc, b.x, b.y)) << c.what << ": both strokes are ink";
    EXPECT_EQ(one_mark(*doc, a.x, a.y, b.x, b.y), c.joined) << c.what;
  }
}

} // namespace

// Dark parts of a photograph with hard edges (deep shadow, a band of dark
// grass) stand out from the flowers around them about as much as letters
// do from paper, but their surroundings vary far more than paper beside
// print: taken into the mask, they show as flat dark patches with straight
// edges. The page is a real one: a scanned sheet of test pictures, their
// captions beside them.
TEST(ColorSeparation, DarkPartsOfPhotographsStayOutOfTheMask) {
  const std::filesystem::path file =
      std::filesystem::path(ORVEX_INPUTS_DIR) / "compound/gs9cm-p19-300dpi-rgb.tif";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no input image " << file;
  GP<PixelImage> image = inputtopixel("-", 1, file.c_str(), 300);
  GP<DocumentImage> doc = separate_colors(*image, ColorMaskSettings());
  auto ink_in = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += ink(*doc, x, y);
    return n;
  };
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    bool text;
  } cases[] = {
      {"deep shadow in the corner of the flower photograph", 1457, 1144, 1519, 1216, false},
      {"dark grass along the foot of the flower photograph", 1560, 1368, 1784, 1390, false},
      {"a leaf's shadow among the flowers", 1684, 1272, 1699, 1287, false},
      // Grass is a coloured ground, and no box of one colour.
      {"sunlit patches of grass in the flower photograph", 1470, 1217, 1520, 1274, false},
      {"a dark patch of grass in the flower photograph", 1545, 1316, 1581, 1340, false},
      // Dark shadows among magenta flowers: they stand out from a ground of
      // middle grey luminance, but one of vivid, uneven colour.
      {"shadows in the left magenta photograph", 617, 1748, 745, 1862, false},
      {"shadows in the right magenta photograph", 1558, 1748, 1720, 1900, false},
      {"the caption beside it, RGB Graphic", 1989, 1372, 2094, 1392, true},
      // Six pixels below the green photograph: its blocks are mostly dark.
      {"the top rows of the caption under the green photograph", 575, 1396, 660, 1403, true},
      {"the running text below the pictures", 300, 2259, 1600, 2300, true},
  };
  // Print covers a good part of its box; a photograph keeps at most a few
  // specks of its texture.
  for (const Case& c : cases) {
    const int n = ink_in(c.x0, c.y0, c.x1, c.y1), area = (c.x1 - c.x0) * (c.y1 - c.y0);
    if (c.text)
      EXPECT_GT(n, area / 20) << c.what;
    else
      EXPECT_LE(n, area / 50) << c.what;
  }
}

// The end of a grey box beside lighter paper: there the paper sets the
// threshold above the box's grey, the box's end passes for ink and takes
// the print on it into one flat patch of grey. Cut again on its own, the
// patch gives back the print and the box goes to the background.
TEST(PageRaise, PrintAtTheEndOfAGreyBoxKeepsItsShape) {
  constexpr int W = 120, H = 40, F = 3;
  TestPage page = small_grey_page(W, H, 170);
  page.fill(10, 12, 90, 29, {100, 100, 100});
  for (int i = 0; i < 6; ++i) page.fill(62 + 4 * i, 15, 64 + 4 * i, 26, {45, 45, 45});
  GP<DocumentImage> raised = separate_raised(*page.image, F);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(ink(*raised, (63 + 4 * i) * F, 20 * F)) << "stroke " << i;
    EXPECT_FALSE(ink(*raised, (65 + 4 * i) * F, 20 * F)) << "the box after stroke " << i;
  }
  EXPECT_FALSE(ink(*raised, 87 * F, 20 * F)) << "the box's end";
}

// Faint bold print: strokes far wider than the surroundings looked at for
// counters, their grey a little uneven. Within them no pixel stands out
// from its surroundings, and none may be taken out.
TEST(PageRaise, FaintBoldStrokesStayWhole) {
  constexpr int W = 100, H = 60, F = 3;
  TestPage page = small_grey_page(W, H, 100);
  uint32_t state = 11;
  for (int y = 15; y < 45; ++y)
    for (int x = 20; x < 80; ++x) {
      if (x >= 32 && x < 68 && y >= 23 && y < 37) continue; // a thick frame
      state = state * 1664525u + 1013904223u;
      const uint8_t v = static_cast<uint8_t>(68 + (state >> 29)); // 68..75
      page.fill(x, y, x + 1, y + 1, {v, v, v});
    }
  GP<DocumentImage> raised = separate_raised(*page.image, F);
  int holes = 0;
  for (int y = 17 * F; y < 21 * F; ++y)
    for (int x = 22 * F; x < 78 * F; ++x) holes += !ink(*raised, x, y);
  EXPECT_EQ(holes, 0);
  EXPECT_FALSE(ink(*raised, 50 * F, 30 * F)) << "the inside of the frame";
}

// A photograph of a newspaper, small enough to be raised: its header is
// grey print on a grey box beside the lighter paper, its letters blurred
// into each other and standing out from the box by 20 to 35 levels.
TEST(PageRaise, GreyBoxesBesideLighterPaperKeepTheirPrint) {
  const std::filesystem::path file =
      std::filesystem::path(ORVEX_INPUTS_DIR) / "compound/sudoku.ppm";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no input image " << file;
  GP<PixelImage> image = inputtopixel("-", 1, file.c_str(), 300);
  const int f = page_raise_factor(image->width(), image->height());
  ASSERT_EQ(f, 2);
  GP<DocumentImage> doc = separate_raised(*image, f);
  auto inked_share = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += ink(*doc, x, y);
    return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
  };
  // The faintest letters of "blogs" (raised pixels).
  EXPECT_GT(inked_share(300, 15, 314, 30), 0.2) << "b";
  EXPECT_GT(inked_share(317, 15, 323, 30), 0.2) << "l";
  EXPECT_GT(inked_share(358, 19, 366, 30), 0.2) << "s";
  // "funnies", at the box's edge, was one blot: its u and its s are ink
  // and apart.
  ASSERT_TRUE(ink(*doc, 399, 52) && ink(*doc, 476, 52));
  EXPECT_FALSE(one_mark(*doc, 399, 52, 476, 52));
  // The end of the next grey box, beside the paper: its print ("Grams")
  // is ink, the box is not.
  EXPECT_GT(inked_share(880, 85, 940, 105), 0.2) << "Grams";
  EXPECT_LT(inked_share(1000, 80, 1030, 110), 0.2) << "the box's end";
}

// A page budget: the page is never larger, and no more than a few per cent
// smaller; only the background pays for it (the mask is the unbudgeted
// page's), and a larger budget gives a background closer to the picture.
TEST(ColorDocument, ByteBudgetCutsOnlyTheBackground) {
  TestPage page(400, 300);
  for (int y = 0; y + 40 <= 300; y += 40)
    for (int x = 0; x + 40 <= 400; x += 40) page.photo_detail(x, y);
  for (int row = 0; row < 6; ++row) page.letters(20, 20 + 45 * row, 30, BLACK);
  GP<DocumentImage> doc = separate(page, [](ColorMaskSettings&) {});
  const GRect all(0, 0, 400, 300);
  auto encode = [&](const std::function<void(DocumentSettings&)>& set) {
    DocumentSettings s;
    set(s);
    auto out = std::make_shared<MemoryByteStream>();
    encode_color(*doc, s, page.image.get(), *out);
    return out;
  };
  auto unbudgeted = encode([](DocumentSettings& s) { s.background_quality = 100; });
  GP<GBitmap> mask = decode(*unbudgeted)->get_bitmap(all, 1);
  GP<GPixmap> truth = decode(*unbudgeted)->get_bg_pixmap(all, 1, 0);
  auto background_error = [&](const NefoImage& im) {
    GP<GPixmap> bg = im.get_bg_pixmap(all, 1, 0);
    double sum = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) sum += std::abs((*bg)[y][x].g - (*truth)[y][x].g);
    return sum / (400 * 300);
  };

  double previous_error = 1e9;
  for (const double share : {0.35, 0.55, 0.8}) {
    const long long budget = std::llround(share * unbudgeted->size());
    SCOPED_TRACE("budget " + std::to_string(budget) + " of " + std::to_string(unbudgeted->size()));
    auto out = encode([&](DocumentSettings& s) { s.target_bytes = budget; });
    EXPECT_LE(out->size(), budget);
    EXPECT_GE(out->size(), budget * 97 / 100);
    GP<NefoImage> im = decode(*out);
    GP<GBitmap> coded_mask = im->get_bitmap(all, 1);
    EXPECT_EQ(pixel_count(*coded_mask), pixel_count(*mask));
    const double error = background_error(*im);
    EXPECT_LT(error, previous_error);
    previous_error = error;
  }
  // The search reports its passes as progress.
  std::vector<int> percents;
  {
    ThreadCallbackScope scope(
        {nullptr, [&](const char*, int percent, void*) { percents.push_back(percent); }});
    encode([&](DocumentSettings& s) { s.target_bytes = unbudgeted->size() / 2; });
  }
  EXPECT_GT(
      std::count_if(percents.begin(), percents.end(), [](int p) { return p > 60 && p < 100; }), 3);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  // The same budget as bits per pixel of the page.
  auto bpp = encode([](DocumentSettings& s) { s.target_bpp = 0.5; });
  EXPECT_LE(bpp->size(), 400 * 300 / 16);
  EXPECT_GE(bpp->size(), 400 * 300 / 16 * 97 / 100);

  EXPECT_THROW(
      {
        try {
          encode([](DocumentSettings& s) { s.target_bytes = 200; });
        } catch (const GException& e) {
          EXPECT_STREQ(e.get_message(), "The size budget is too small for this page");
          throw;
        }
      },
      GException);
}
