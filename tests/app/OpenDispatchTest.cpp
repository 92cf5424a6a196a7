// The open-or-convert decision and the Open dialog's file types.
#include "model/OpenDispatch.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a path and whether its name counts as a Nefo file.
struct ExtensionCase {
  const char* path;
  bool nefo;
};

class NefoFileName : public ::testing::TestWithParam<ExtensionCase> {};

// Checks the predicate and the route for each row, so the two cannot drift apart: a Nefo name must
// give OpenDocument and any other name Convert.
TEST_P(NefoFileName, DecidesByTheFileNameExtension) {
  const ExtensionCase& c = GetParam();
  EXPECT_EQ(is_nefo_file_name(c.path), c.nefo) << c.path;
  EXPECT_EQ(choose_open_route(c.path), c.nefo ? OpenRoute::OpenDocument : OpenRoute::Convert)
      << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NefoFileName,
    ::testing::Values(
        // The four extensions, any case.
        ExtensionCase{"/home/u/page.nefo", true}, ExtensionCase{"page.nef", true},
        ExtensionCase{"page.iw44", true}, ExtensionCase{"page.iw4", true},
        ExtensionCase{"scan.NEF", true}, ExtensionCase{"page.IW4", true},
        ExtensionCase{"Book.NeFo", true}, ExtensionCase{"x.Iw44", true},
        // Images and near misses.
        ExtensionCase{"photo.JPG", false}, ExtensionCase{"a.bmp", false},
        ExtensionCase{"a.nefo2", false}, ExtensionCase{"a.ne", false}, ExtensionCase{"a.iw", false},
        ExtensionCase{"a.iw444", false}, ExtensionCase{"a.nefo ", false},
        // Only the last dot counts.
        ExtensionCase{"file.nefo.bmp", false}, ExtensionCase{"file.bmp.nefo", true},
        // No extension at all, or an empty one.
        ExtensionCase{"README", false}, ExtensionCase{"/tmp/scan", false},
        ExtensionCase{"page.", false}, ExtensionCase{"", false},
        // A dot only in a folder name does not make an extension.
        ExtensionCase{"/data/book.nefo/scan", false}, ExtensionCase{"dir.nef/page", false},
        ExtensionCase{"/data/v1.2/page.nefo", true}, ExtensionCase{"/data/x.nefo/", false},
        // Hidden files: the text after the dot is still the extension.
        ExtensionCase{".nefo", true}, ExtensionCase{"/home/u/.NEF", true},
        ExtensionCase{".bashrc", false}));

// The extension is looked for only in the part after the last slash, so "/a/b.c/d" has none. It
// comes back without its dot, and a name that ends in a dot gives the same empty string as a name
// without one.
TEST(FileNameParts, SplitAtTheLastSlashAndDot) {
  EXPECT_EQ(file_name_of("/a/b.c/d.e"), "d.e");
  EXPECT_EQ(file_name_of("plain"), "plain");
  EXPECT_EQ(file_extension_of("/a/b.c/d"), "");
  EXPECT_EQ(file_extension_of("/a/b/d.tar.gz"), "gz");
  EXPECT_EQ(file_extension_of("/a/b/d."), "");
}

// The string alternates descriptions and pattern lists, separated by bars, with semicolons between
// patterns and a double bar at the end. The order matters, because the state stores the chosen
// filter as an index.
TEST(OpenFilters, ExactListInOrder) {
  EXPECT_STREQ(kOpenFilterString,
               "Nefo File (*.nefo; *.nef)|*.nefo;*.nef|iw44 File (*.iw44; *.iw4)|*.iw44;*.iw4|"
               "BMP File (*.bmp)|*.bmp|jpeg File (*.jpeg; *.jpg)|*.jpeg;*.jpg|Gif File "
               "(*.gif)|*.gif|tiff File (*.tiff; *.tif)|*.tiff;*.tif|pnm File (*.ppm; *.pgm; "
               "*.pbm)|*.ppm;*.pgm;*.pbm||");
  const std::vector<FileFilter>& filters = open_filters();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Nefo File (*.nefo; *.nef)", {"*.nefo", "*.nef"}},
      {"iw44 File (*.iw44; *.iw4)", {"*.iw44", "*.iw4"}},
      {"BMP File (*.bmp)", {"*.bmp"}},
      {"jpeg File (*.jpeg; *.jpg)", {"*.jpeg", "*.jpg"}},
      {"Gif File (*.gif)", {"*.gif"}},
      {"tiff File (*.tiff; *.tif)", {"*.tiff", "*.tif"}},
      {"pnm File (*.ppm; *.pgm; *.pbm)", {"*.ppm", "*.pgm", "*.pbm"}}};
  // Stops the test on a different count, since the loop below indexes both lists.
  ASSERT_EQ(filters.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(filters[i].description, expected[i].first);
    EXPECT_EQ(filters[i].patterns, expected[i].second);
  }
}

// The bracketed part of the description is replaced by the patterns with spaces between them:
// "(*.nefo; *.nef)" becomes "(*.nefo *.nef)". A description without brackets, such as "Plain",
// gets them appended.
TEST(OpenFilters, ToolkitFormKeepsTheLabelAndListsThePatterns) {
  const std::vector<std::string> expected = {
      "Nefo File (*.nefo *.nef)",    "iw44 File (*.iw44 *.iw4)", "BMP File (*.bmp)",
      "jpeg File (*.jpeg *.jpg)",    "Gif File (*.gif)",         "tiff File (*.tiff *.tif)",
      "pnm File (*.ppm *.pgm *.pbm)"};
  ASSERT_EQ(open_filters().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(to_toolkit_filter(open_filters()[i]), expected[i]);
  EXPECT_EQ(to_toolkit_filter({"Plain", {"*.a"}}), "Plain (*.a)");
}

// Each pattern loses its star and becomes a file name, "*.nef" giving "/x/file.nef". The test i <
// 2 relies on the Nefo and iw44 filters being the first two, so a filter inserted before them
// breaks it.
TEST(OpenFilters, EveryPatternAgreesWithTheDispatch) {
  // Files chosen under the two Nefo filters are opened, the rest converted.
  for (size_t i = 0; i < open_filters().size(); ++i)
    for (const std::string& pattern : open_filters()[i].patterns)
      EXPECT_EQ(is_nefo_file_name("/x/file" + pattern.substr(1)), i < 2) << pattern;
}

// An empty description ends the list, which is how the double bar works: after "A|*.a" the next
// field is empty, and B is never reached.
TEST(OpenFilters, ParserStopsAtTheTerminatorAndDropsHalfPairs) {
  EXPECT_TRUE(parse_filter_string("").empty());
  EXPECT_TRUE(parse_filter_string("||").empty());
  const auto filters = parse_filter_string("A|*.a||B|*.b||");
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].description, "A");
  // B has no pattern field after it, so only the pair for A remains.
  EXPECT_EQ(parse_filter_string("A|*.a|B").size(), 1u);
  // The empty entry between the two semicolons is skipped, and a single closing bar is enough to
  // complete the pair.
  EXPECT_EQ(parse_filter_string("A|*.a;;*.b|").at(0).patterns,
            (std::vector<std::string>{"*.a", "*.b"}));
}

} // namespace
