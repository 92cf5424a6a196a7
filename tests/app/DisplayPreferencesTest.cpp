/*
 * Follows the display preferences from a store, through the dialog that edits them, and back. The
 * store is a map in memory whose values carry a type, so wrong types and unusable texts can be
 * planted before loading. Gammas travel as texts with two decimals and the other settings as
 * 32-bit numbers; whatever cannot be read leaves the default in place. The dialog model works
 * directly on the preferences, limiting them when it is built and storing the slider positions
 * when it is accepted. The last tests check the size and the pixels of the gamma scale picture.
 */
#include "model/DisplayPreferences.h"
#include "model/GammaScale.h"
#include "model/PreferencesDialogModel.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace {

// A value of a type that is neither a number nor a text (a binary blob).
struct Blob {};
using Stored = std::variant<std::int64_t, std::string, Blob>;

// Reading under the wrong type gives nullopt, just as a missing name does, so the loading code
// cannot tell the two apart and must fall back in both cases.
class MemoryStore : public PreferenceStore {
public:
  std::map<std::string, Stored> values;
  // Set to false, it stands for a store that cannot be opened. The reads and writes do not look at
  // it; respecting the result of open() is up to the code under test.
  bool can_open = true;
  // Counts every write, including one that stores the value already there, which a look at the
  // values would miss.
  int writes = 0;

  bool open() override { return can_open; }
  std::optional<std::int64_t> read_number(const std::string& name) const override {
    const auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<std::int64_t>(it->second))
      return std::nullopt;
    return std::get<std::int64_t>(it->second);
  }
  std::optional<std::string> read_text(const std::string& name) const override {
    const auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
  }
  void write_number(const std::string& name, std::int32_t value) override {
    // Widened, because the variant holds integers as 64 bits only; read_number would not find a
    // value of another type.
    values[name] = std::int64_t{value};
    ++writes;
  }
  void write_text(const std::string& name, const std::string& text) override {
    values[name] = text;
    ++writes;
  }
  // For the tests' own checks: a missing name or a wrong type throws here and does not pass for an
  // empty value.
  std::string text(const std::string& name) const { return std::get<std::string>(values.at(name)); }
  std::int64_t number(const std::string& name) const {
    return std::get<std::int64_t>(values.at(name));
  }
};

// Loads into a fresh object, so a field that loading does not touch shows its default.
DisplayPreferences loaded(MemoryStore& store) {
  DisplayPreferences prefs;
  prefs.load_preferences(store);
  return prefs;
}

TEST(DisplayPreferences, DefaultsWhenNothingIsStored) {
  MemoryStore store;
  const DisplayPreferences prefs = loaded(store);
  EXPECT_EQ(prefs.screen_gamma, 2.5);
  EXPECT_EQ(prefs.printer_gamma, 0.0);
  EXPECT_FALSE(prefs.printer_hires);
  EXPECT_EQ(prefs.resolution, 40036);
  EXPECT_EQ(prefs.display_mode, 40020);
  // A printer gamma of 0 means that the printer follows the screen, so the effective value is the
  // screen's 2.5.
  EXPECT_EQ(prefs.effective_printer_gamma(), 2.5);
}

TEST(DisplayPreferences, StoredGammaTexts) {
  struct Case {
    const char* what;
    Stored screen;
    double screen_gamma;
    Stored printer;
    double printer_gamma;
  };
  const std::string at_limit = "2." + std::string(101, '5'); // 103 bytes
  const std::string too_long = "2." + std::string(102, '5'); // 104 bytes: no room for the NUL
  // The strings with a NUL are built with an explicit length, since without it they would end at
  // the NUL and "3.5" would be accepted. The literal is split so that the 9 stays apart from the
  // escape.
  const Case cases[] = {
      {"plain values", std::string("1.80"), 1.8, std::string("2.20"), 2.2},
      {"above the range", std::string("25"), 2.0, std::string("10.5"), 0.0},
      {"below the range", std::string("0.05"), 2.0, std::string("0.05"), 0.0},
      {"range limits", std::string("18"), 18.0, std::string("0.1"), 0.1},
      {"wide but accepted", std::string("8.0"), 8.0, std::string("10"), 10.0},
      {"number-typed values are ignored", std::int64_t{3}, 2.5, std::int64_t{3}, 0.0},
      {"other types are ignored", Blob{}, 2.5, Blob{}, 0.0},
      {"trailing text", std::string("3.5x"), 2.5, std::string("3.5x"), 0.0},
      {"empty text", std::string(""), 2.5, std::string(""), 0.0},
      {"not a number", std::string("abc"), 2.5, std::string("."), 0.0},
      {"not finite", std::string("inf"), 2.5, std::string("nan"), 0.0},
      {"huge exponent", std::string("1e999"), 2.5, std::string("-1e999"), 0.0},
      {"embedded NUL",
       std::string("3.5\0"
                   "9",
                   5),
       2.5, std::string("3\0", 2), 0.0},
      {"decimal comma is not the C locale", std::string("3,5"), 2.5, std::string("1,5"), 0.0},
      {"103 bytes fit", at_limit, std::stod(at_limit), at_limit, std::stod(at_limit)},
      {"104 bytes do not", too_long, 2.5, too_long, 0.0},
      {"negative", std::string("-2.5"), 2.0, std::string("-1"), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    store.values["ScreenGamma"] = c.screen;
    store.values["PrinterGamma"] = c.printer;
    const DisplayPreferences prefs = loaded(store);
    EXPECT_EQ(prefs.screen_gamma, c.screen_gamma);
    EXPECT_EQ(prefs.printer_gamma, c.printer_gamma);
  }
}

// One value goes under all three names, to show that each falls back to its own default.
// 4294967296 is 2 to the 32nd: cut to 32 bits it would be 0, a value that is accepted, so the
// expected 40036 proves that it was refused and not cut.
TEST(DisplayPreferences, StoredNumbers) {
  struct Case {
    const char* what;
    Stored value;
    int resolution;
    bool hires;
  };
  const Case cases[] = {
      {"numbers", std::int64_t{40037}, 40037, true},
      {"zero", std::int64_t{0}, 0, false},
      {"negative 32-bit", std::int64_t{-5}, -5, true},
      {"32-bit limits", std::int64_t{INT32_MIN}, INT32_MIN, true},
      {"beyond 32 bits", std::int64_t{INT64_C(4294967296)}, 40036, false},
      {"number as text", std::string("40037"), 40036, false},
      {"other type", Blob{}, 40036, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    store.values["Resolution"] = c.value;
    store.values["DisplayMode"] = c.value;
    store.values["PrinterHires"] = c.value;
    const DisplayPreferences prefs = loaded(store);
    EXPECT_EQ(prefs.resolution, c.resolution);
    // No case stores 40036 itself, so finding it in `resolution` means the value was refused, and
    // the display mode must then be at its own default, 40020.
    EXPECT_EQ(prefs.display_mode, c.resolution == 40036 ? 40020 : c.resolution);
    EXPECT_EQ(prefs.printer_hires, c.hires);
  }
}

TEST(DisplayPreferences, SavesNumbersAndTwoDecimalTexts) {
  DisplayPreferences prefs;
  prefs.screen_gamma = 2.2;
  prefs.printer_gamma = 0.0;
  prefs.printer_hires = true;
  prefs.resolution = 40040;
  prefs.display_mode = -7;
  MemoryStore store;
  prefs.save_preferences(store);
  EXPECT_EQ(store.text("ScreenGamma"), "2.20");
  EXPECT_EQ(store.text("PrinterGamma"), "0.00");
  EXPECT_EQ(store.number("PrinterHires"), 1);
  EXPECT_EQ(store.number("Resolution"), 40040);
  EXPECT_EQ(store.number("DisplayMode"), -7);
  // Read back as it was written.
  const DisplayPreferences again = loaded(store);
  // Exact equality holds because "2.20" parses to the same double as the literal 2.2. A gamma with
  // more decimals would come back rounded to two.
  EXPECT_EQ(again.screen_gamma, 2.2);
  EXPECT_EQ(again.printer_gamma, 0.0);
  EXPECT_TRUE(again.printer_hires);
  EXPECT_EQ(again.resolution, 40040);
  EXPECT_EQ(again.display_mode, -7);
}

// 0.125 is exact in binary and lies halfway between two texts; the tie goes to the even digit,
// 0.12. 2.345678 is no tie and simply rounds up.
TEST(DisplayPreferences, GammaTextFormat) {
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.50"}, {0.0, "0.00"}, {18.0, "18.00"}, {0.125, "0.12"}, {2.345678, "2.35"}};
  for (const auto& [gamma, text] : cases) EXPECT_EQ(DisplayPreferences::format_gamma(gamma), text);
}

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one,
// or one compiled into `folder` when the system has only C and POSIX.
bool use_decimal_comma_locale(const std::filesystem::path& folder) {
  // setlocale returns null and changes nothing when a locale is not installed, so the second name
  // is tried only after the first has failed.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    return true;
  // The path is quoted for the shell, and the output is discarded because a system without
  // localedef is an expected outcome, reported through the exit status.
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.utf8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // LOCPATH makes the C library look for locales in this folder. It is needed only while setlocale
  // loads the new one, and is removed right after so that later lookups use the system's folders.
  setenv("LOCPATH", folder.c_str(), 1);
  const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  return switched;
}

TEST(DisplayPreferences, DecimalPointWhateverTheUserLocale) {
  // The user's locale may use a decimal comma; texts stay in the C locale.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because the string setlocale returns may be overwritten by the next call, and the name
  // is needed at the end to switch back.
  const std::string saved = previous ? previous : "C";
  // A writable array, since mkdtemp replaces the X's in place; `folder` then points into it.
  char pattern[] = "/tmp/orvex-locale-XXXXXX";
  const char* folder = mkdtemp(pattern);
  ASSERT_TRUE(folder);
  const bool switched = use_decimal_comma_locale(folder);
  // Only EXPECT is used in this block: an ASSERT would leave the test early, with the comma locale
  // still in force for the tests after it.
  if (switched) {
    char comma[16];
    std::snprintf(comma, sizeof comma, "%1.2f", 1.5);
    EXPECT_STREQ(comma, "1,50"); // the locale is really in force
    EXPECT_EQ(DisplayPreferences::format_gamma(1.5), "1.50");
    EXPECT_EQ(DisplayPreferences::parse_gamma_text("1.5"), 1.5);
    EXPECT_EQ(DisplayPreferences::parse_gamma_text("1,5"), std::nullopt);
  }
  // Restoring and removing come before the skip, because GTEST_SKIP returns from the test.
  std::setlocale(LC_NUMERIC, saved.c_str());
  std::filesystem::remove_all(folder);
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma can be installed or made";
}

// The stored 1.5 and the 3.0 in memory differ on purpose: a load that went ahead would change the
// one, a save the other.
TEST(DisplayPreferences, UnopenableStoreIsNeitherReadNorWritten) {
  MemoryStore store;
  store.values["ScreenGamma"] = std::string("1.5");
  store.can_open = false;
  DisplayPreferences prefs;
  prefs.screen_gamma = 3.0;
  prefs.load_preferences(store);
  EXPECT_EQ(prefs.screen_gamma, 3.0);
  prefs.save_preferences(store);
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(store.text("ScreenGamma"), "1.5");
}

TEST(PreferencesDialogModel, OpeningLimitsTheGammasAtOnce) {
  struct Case {
    double screen, printer;
    double screen_after, printer_after;
    int screen_pos, printer_pos;
    bool match;
  };
  const Case cases[] = {
      {8.0, 0.0, 5.0, 0.0, 50, 50, true},   {0.1, 7.5, 0.5, 5.0, 5, 50, false},
      {2.5, 0.1, 2.5, 0.1, 25, 5, false},   {2.2, 1.8, 2.2, 1.8, 22, 18, false},
      {2.25, 0.0, 2.25, 0.0, 23, 23, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    DisplayPreferences prefs;
    prefs.screen_gamma = c.screen;
    prefs.printer_gamma = c.printer;
    const PreferencesDialogModel model(prefs);
    EXPECT_EQ(prefs.screen_gamma, c.screen_after);
    EXPECT_EQ(prefs.printer_gamma, c.printer_after);
    EXPECT_EQ(model.screen_position(), c.screen_pos);
    EXPECT_EQ(model.printer_position(), c.printer_pos);
    EXPECT_EQ(model.match_screen_colors(), c.match);
  }
}

// accept() returns whether the screen gamma differs from the one before the dialog opened; printer
// changes alone never ask for a repaint. A ticked match box stores 0 for the printer, whatever its
// slider shows. With 2.25 shown at 23, OK stores 2.3 and repaints although nobody moved the
// slider.
TEST(PreferencesDialogModel, OkStoresTheControlsAndTellsWhetherToRepaint) {
  struct Case {
    const char* what;
    double screen, printer;
    int screen_pos, printer_pos;
    bool match, repaint;
    double screen_after, printer_after;
  };
  const Case cases[] = {
      {"nothing moved", 2.3, 1.7, 23, 17, false, false, 2.3, 1.7},
      {"only the printer slider", 2.5, 0.0, 25, 40, false, false, 2.5, 4.0},
      {"screen slider", 2.5, 0.0, 30, 30, true, true, 3.0, 0.0},
      {"match screen colors", 2.5, 3.0, 25, 25, true, false, 2.5, 0.0},
      // The value before the limits counts: 8.0 shown as 5.0 changes the views.
      {"limited at opening", 8.0, 0.0, 50, 50, true, true, 5.0, 0.0},
      {"stored between two positions", 2.25, 0.0, 23, 23, true, true, 2.3, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayPreferences prefs;
    prefs.screen_gamma = c.screen;
    prefs.printer_gamma = c.printer;
    PreferencesDialogModel model(prefs);
    // The third argument is the high-resolution box, on in every case and checked below.
    EXPECT_EQ(model.accept(c.screen_pos, c.printer_pos, true, c.match), c.repaint);
    EXPECT_EQ(prefs.screen_gamma, c.screen_after);
    EXPECT_EQ(prefs.printer_gamma, c.printer_after);
    EXPECT_TRUE(prefs.printer_hires);
  }
}

// The gamma of a position must be the very double its text parses to, compared without tolerance.
// Then saving and loading give back the same value, and opening the dialog again puts the slider
// where it was.
TEST(PreferencesDialogModel, EveryPositionGivesTheGammaOfItsText) {
  for (int pos = PreferencesDialogModel::kMinPosition; pos <= PreferencesDialogModel::kMaxPosition;
       ++pos) {
    const double gamma = PreferencesDialogModel::gamma_of(pos);
    const std::string text = DisplayPreferences::format_gamma(gamma);
    EXPECT_EQ(DisplayPreferences::parse_gamma_text(text), gamma) << text;
    EXPECT_EQ(PreferencesDialogModel::position_of(gamma), pos);
  }
}

// The side is the smaller dimension less 10, rounded down to an even number: 120 by 100 gives 90,
// and 101 gives 91 and then 90. At 11 the remaining 1 rounds to 0, and an empty area gives 0 as
// well, not a negative size. Being even lets the picture split into equal quadrants.
TEST(GammaScale, SideIsTheLargestEvenSquareInsideTheMargins) {
  EXPECT_EQ(gamma_scale_side(120, 100), 90);
  EXPECT_EQ(gamma_scale_side(101, 200), 90);
  EXPECT_EQ(gamma_scale_side(12, 12), 2);
  EXPECT_EQ(gamma_scale_side(11, 40), 0);
  EXPECT_EQ(gamma_scale_side(0, 0), 0);
}

TEST(GammaScale, StripedLowerLeftAndUpperRightQuadrants) {
  const int s = 8;
  // A gamma of 1.0 corrects nothing, so the flat quadrants show the plain 128.
  const GP<GPixmap> pm = make_gamma_scale(s, 1.0);
  ASSERT_EQ(pm->rows(), s);
  ASSERT_EQ(pm->columns(), s);
  for (int row = 0; row < s; ++row)
    for (int x = 0; x < s; ++x) {
      // Striped where row and column lie in the same half, with rows counted from the bottom. At
      // side 8, row 1 and x 3 are both in the lower half, and the odd row makes the pixel black;
      // row 1 and x 5 fall in a flat quadrant.
      const bool striped = (row < s / 2) == (x < s / 2);
      const int expected = striped ? (row % 2 == 0 ? 255 : 0) : 128;
      const GPixel& p = (*pm)[row][x];
      ASSERT_EQ(p.r, expected) << "row " << row << " x " << x;
      ASSERT_EQ(p.g, expected);
      ASSERT_EQ(p.b, expected);
    }
}

TEST(GammaScale, ColourCorrectedWithTheGivenGamma) {
  const GP<GPixmap> pm = make_gamma_scale(4, 2.5);
  // The expected grey follows from the formula: 128 / 255 is about 0.502, to the power 1 / 2.5
  // about 0.759, times 255 about 193.6, rounded to 194. The black and white lines stay as they
  // are, since 0 and 1 are unchanged by any such power.
  const int grey = static_cast<int>(std::floor(std::pow(128 / 255.0, 1 / 2.5) * 255 + 0.5));
  EXPECT_EQ((*pm)[0][3].g, grey); // flat quadrant
  EXPECT_EQ((*pm)[0][0].g, 255);  // white line
  EXPECT_EQ((*pm)[1][0].g, 0);    // black line
  // This pixel and the next lie in the upper right quadrant, striped too: row 3 is odd and black,
  // row 2 even and white. Reading red and blue here, after green above, covers the other channels.
  EXPECT_EQ((*pm)[3][2].r, 0);
  EXPECT_EQ((*pm)[2][3].b, 255);
}

} // namespace
