/*
 * Runs the decoder directly on byte strings, on the calling thread and without a document, and
 * checks the resulting image and the callbacks made on the way. The decode helper turns an
 * exception into its message, so a test compares one string for success and failure alike. Owner
 * stands in for the document: it supplies the base URL and collects the callbacks as text.
 * Merging, reductions and target rectangles are then checked on images made the same way.
 */
#include "TestDocs.h"
#include "document/NefoDecoder.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testdocs;

namespace {

// Writes down the decoder's callbacks so that a test can compare their order and content as one
// string. Entries end with a semicolon, except in lines, where the texts bring their own line
// ends. The URL it returns is the base against which include names and directory entries are
// resolved.
class Owner : public NefoDecodeOwner {
public:
  GURL get_url() const override { return GURL("file:///docs/page.nefo"); }
  bool has_document() const override { return true; }
  void decoder_redisplay() override { ++redisplays; }
  void decoder_chunk_description(const GString& text) override { lines += text.c_str(); }
  void decoder_chunk_decoded(const GString& id) override { ids += std::string(id.c_str()) + ";"; }
  void decoder_include(const GURL& url) override { includes += std::string(url.c_str()) + ";"; }
  void decoder_error(const GString& m) override { errors += std::string(m.c_str()) + ";"; }
  int redisplays = 0;
  std::string lines, ids, includes, errors;
};

// Decodes the bytes; returns the error message or "".
std::string decode(const std::string& bytes, NefoImage& image, Owner* owner) {
  MemoryByteStream in(bytes.data(), static_cast<int>(bytes.size()));
  try {
    // A failure leaves the image with whatever was decoded before it, as the caller owns the image
    // and passes it by reference.
    NefoDecoder(in, owner).decode(image);
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "";
}

std::string info_bytes(std::initializer_list<int> bytes) {
  std::string s;
  // Appending single characters keeps zero bytes, which a C string would cut off.
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

} // namespace

TEST(NefoDecoder, InfoVariants) {
  struct Case {
    const char* name;
    std::string info;
    std::string error;
    int dpi;
    double gamma;
    int version;
  };
  // The nine bytes are width and height with the high byte first, the version, one more byte that
  // does not alter the reported version (17 stays 17 next to 0xFF), dpi with the low byte first,
  // and gamma in tenths. So 100, 0 is 100 dpi and 18 is gamma 1.8. Gammas of 0.2 and 6.0 are
  // expected to become 2.2, and a dpi of zero or with 0xFF in its high byte becomes 300.
  const Case cases[] = {
      {"four bytes", info_bytes({0, 10, 0, 10}),
       "Nefo Decoder: Corrupted file (No version number in INFO chunk)", 0, 0, 0},
      {"three bytes", info_bytes({0, 10, 0}), "Nefo Decoder: Corrupted file (Truncated INFO chunk)",
       0, 0, 0},
      {"zero width", info_bytes({0, 0, 0, 10, 21, 0, 0, 0, 22}),
       "Nefo Decoder: Corrupted file (Zero dimension in INFO chunk)", 0, 0, 0},
      {"dpi 0,0", info_bytes({0, 10, 0, 10, 21, 0, 0, 0, 22}), "", 300, 2.2, 21},
      {"dpi not given", info_bytes({0, 10, 0, 10, 21, 0, 0x58, 0xFF, 22}), "", 300, 2.2, 21},
      {"gamma 2", info_bytes({0, 10, 0, 10, 21, 0, 100, 0, 2}), "", 100, 2.2, 21},
      {"gamma 60", info_bytes({0, 10, 0, 10, 21, 0, 100, 0, 60}), "", 100, 2.2, 21},
      {"gamma 1.8", info_bytes({0, 10, 0, 10, 21, 0, 100, 0, 18}), "", 100, 1.8, 21},
      {"major 0xFF", info_bytes({0, 10, 0, 10, 17, 0xFF, 100, 0, 22}), "", 100, 2.2, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    GP<NefoImage> image = new NefoImage();
    EXPECT_EQ(decode(form("FORM:NEFO", {{"INFO", c.info}}), *image, &owner), c.error);
    // The failing cases carry zeros as placeholders for dpi, gamma and version, so they must not
    // reach the checks below.
    if (!c.error.empty()) continue;
    EXPECT_EQ(image->get_dpi(), c.dpi);
    EXPECT_DOUBLE_EQ(image->get_gamma(), c.gamma);
    EXPECT_EQ(image->get_version(), c.version);
  }
}

TEST(NefoDecoder, FreshImageAndNewerVersions) {
  GP<NefoImage> fresh = new NefoImage();
  EXPECT_EQ(fresh->get_version(), 20);
  EXPECT_EQ(fresh->get_dpi(), 65535);
  EXPECT_DOUBLE_EQ(fresh->get_gamma(), -0.1);
  // The page itself is well formed; the null owner is what makes the decoder throw.
  EXPECT_EQ(decode(page(4, 4), *fresh, nullptr),
            "Can't use the new decoding function when\nnothing is known about Nefo document.");

  // Version 22: only its INFO chunk, no error, no description.
  Owner owner;
  GP<NefoImage> image = new NefoImage();
  std::string v22 = form(
      "FORM:NEFO", {{"INFO", info_bytes({0, 8, 0, 6, 22, 0, 0, 0, 22})}, {"ANTa", "(never read)"}});
  EXPECT_EQ(decode(v22, *image, &owner), "");
  // The size from INFO is available although the rest of the page was skipped, so a client can
  // still lay the page out.
  EXPECT_EQ(image->get_width(), 8);
  EXPECT_EQ(image->get_version(), 22);
  EXPECT_TRUE(image->get_annotation().is_empty());
  EXPECT_TRUE(image->get_description().is_empty());
  // An image without layers answers with null and does not throw, so callers have to test the
  // result.
  EXPECT_FALSE(image->get_fg_pixmap(GRect(0, 0, 8, 6), 1, 0));
  EXPECT_FALSE(image->get_pixmap(GRect(0, 0, 8, 6), 1, 0));
}

TEST(NefoDecoder, TextChunksIncludesAndNotifications) {
  Owner owner;
  GP<NefoImage> image = new NefoImage();
  std::string bytes = page(100, 50,
                           {{"INCL", "\n\nshared dict.nefi\r\n"},
                            {"INCL", "../up.nefi"},
                            {"ANTa", "(a)"},
                            {"NDIR", "p1\np2\n"},
                            {"ANTa", "(b)\n"},
                            {"ANTa", "(c)"},
                            {"Wxyz", "?"}});
  EXPECT_EQ(decode(bytes, *image, &owner), "");
  // The surrounding line breaks are stripped, the blank is escaped, and the name is resolved in
  // the folder of the owner's URL. The refused "../up.nefi" does not appear here, and its error
  // does not end the decoding.
  EXPECT_EQ(owner.includes, "file://localhost/docs/shared%20dict.nefi;");
  EXPECT_EQ(owner.errors, "Refused to include '../up.nefi': an included file must be in the "
                          "same folder or bundle.;");
  // "(b)\n" already ends in a line break, so joining it with "(c)" adds no second one.
  EXPECT_EQ(std::string(image->get_annotation()), "(a)\n(b)\n(c)");
  ASSERT_TRUE(image->get_directory());
  EXPECT_EQ(image->get_directory()->page_to_url(1), GURL("file:///docs/p2"));
  // Eight ids for eight chunks, the refused include and the unknown one among them, followed by a
  // call with an empty id at the end of the page.
  EXPECT_EQ(owner.ids, "INFO;INCL;INCL;ANTa;NDIR;ANTa;ANTa;Wxyz;;");
  EXPECT_EQ(owner.redisplays, 1);
  EXPECT_NE(owner.lines.find("\t'INCL'\tInclude 'shared dict.nefi'.\n"), std::string::npos);
  EXPECT_NE(owner.lines.find("\t'Wxyz'\tUnknown chunk.\n"), std::string::npos);
  // Columns aligned: each text starts at the same column.
  std::string desc = image->get_description().c_str();
  // The notifications separate their columns with tabs, while the finished description has them
  // replaced by blanks.
  EXPECT_EQ(desc.find('\t'), std::string::npos);
  EXPECT_NE(desc.find(" 0.5 Kb  'INCL'  Include 'shared dict.nefi'.\n"), std::string::npos);
  EXPECT_EQ(desc.rfind("Compression ratio : ", std::string::npos) != std::string::npos, true);
}

TEST(NefoImage, ReductionsMergeAndTargetChecks) {
  // A reduction fits when both sides, divided and rounded up, match: 1000/3 gives 334 and 638/3
  // gives 213, hence 3. In the last case 335 matches no divisor, so the result is 0.
  EXPECT_EQ(NefoImage::find_reduction(334, 213, 1000, 638), 3);
  EXPECT_EQ(NefoImage::find_reduction(1000, 638, 1000, 638), 1);
  EXPECT_EQ(NefoImage::find_reduction(84, 54, 1000, 638), 12);
  EXPECT_EQ(NefoImage::find_reduction(335, 213, 1000, 638), 0);

  GP<NefoImage> a = new NefoImage(), b = new NefoImage();
  Owner owner;
  ASSERT_EQ(decode(page(10, 10), *a, &owner), "");
  // Two rows taller than the first image, which is enough for the merge to be refused.
  ASSERT_EQ(decode(page(10, 12, {{"NDIR", "x\n"}}), *b, &owner), "");
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const GException& ex) {
      return std::string(ex.get_message());
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { a->merge(nullptr); }), "Can't merge with NULL Nefo image.");
  EXPECT_EQ(message([&] { a->merge(b); }), "Can't merge with Nefo image of different size.");
  // An image that has not been decoded has no size to disagree with, so the merge goes through.
  GP<NefoImage> empty = new NefoImage();
  empty->merge(b);
  EXPECT_EQ(empty->get_directory(), b->get_directory());
  EXPECT_EQ(empty->get_width(), 0); // only layers and directory move

  // The first rectangle is larger than the second, which has to contain it. The next check passes
  // an empty rectangle, which is refused as well.
  EXPECT_EQ(message([&] { a->get_pixmap(GRect(0, 0, 20, 20), GRect(0, 0, 10, 10), 0); }),
            "(NefoImage::get_pixmap) Illegal target rectangles");
  EXPECT_EQ(message([&] { a->get_bitmap(GRect(5, 5, 0, 0), GRect(0, 0, 10, 10), 1); }),
            "(NefoImage::get_pixmap) Illegal target rectangles");
  EXPECT_FALSE(a->get_pixmap(GRect(0, 0, 5, 5), GRect(0, 0, 5, 5), 0)); // no layers
}
