// The compression settings dialogs without widgets: starting values, the
// coupling of sliders and edits, exclusive boxes, validation, Defaults and
// what OK stores.
#include "model/CompressionForms.h"
#include "model/ConvertedName.h"

#include <gtest/gtest.h>

using namespace compression_forms;

// Two failures are told apart. Text that is no integer, or is too long for one such as
// 99999999999, gets the general message; an integer outside the range gets the message with the
// limits. Both limits are themselves accepted, and so are spaces around the number.
TEST(CompressionForms, EditTextsAreCheckedAgainstTheirRanges) {
  struct Case {
    std::string text;
    IntegerRange range;
    std::optional<std::string> message;
  };
  const std::string bad_number = "Please enter an integer.";
  const Case cases[] = {
      {"0", color::kFilterLevel, std::nullopt},
      {"-200", color::kFilterLevel, std::nullopt},
      {"-201", color::kFilterLevel, "Please enter an integer between -200 and 200."},
      {" 200 ", color::kFilterLevel, std::nullopt},
      {"256", color::kMaskSplitLevel, "Please enter an integer between 0 and 255."},
      {"19", color::kDocumentDpi, "Please enter an integer between 20 and 9999."},
      {"9999", color::kDocumentDpi, std::nullopt},
      {"10", color::kTextColorDpi, std::nullopt},
      {"9", color::kTextColorDpi, "Please enter an integer between 10 and 9999."},
      {"101", color::kBackgroundQuality, "Please enter an integer between 20 and 100."},
      {"", color::kBackgroundQuality, bad_number},
      {"7.5", color::kBackgroundDpi, bad_number},
      {"abc", color::kBackgroundDpi, bad_number},
      {"-", color::kFilterLevel, bad_number},
      {"99999999999", color::kDocumentDpi, bad_number},
      {"65279", black_and_white::kResolution, std::nullopt},
      // A page cannot record more; the original range went to 99999.
      {"65280", black_and_white::kResolution, "Please enter an integer between 20 and 65279."},
      {"99999", black_and_white::kResolution, "Please enter an integer between 20 and 65279."},
  };
  for (const Case& c : cases) {
    const std::optional<FieldError> error = check_integer(c.text, c.range);
    EXPECT_EQ(error.has_value(), c.message.has_value()) << c.text;
    // When only one side has a message, the line above has already reported it; the test on both
    // keeps an empty optional from being read.
    if (error && c.message) {
      EXPECT_EQ(error->message, *c.message) << c.text;
      // The error carries the control of the range that was checked, which tells the dialog where
      // the bad edit is.
      EXPECT_EQ(error->control, c.range.control);
    }
  }
}

// Unlike the check at OK, the slider follows the edit while it is typed and so never refuses. A
// number outside the range moves it to the nearer end, 500 to 100 and 5 to 20; text that is no
// number leaves it at `current`.
TEST(CompressionForms, EditMovesItsSliderWithinTheSliderRange) {
  struct Case {
    std::string text;
    int min, max, current, expected;
  };
  const Case cases[] = {
      {"50", 20, 100, 75, 50}, {"5", 20, 100, 75, 20},  {"500", 20, 100, 75, 100},
      {"x", 20, 100, 75, 75},  {"", -200, 200, 10, 10}, {"-150", -200, 200, 0, -150},
      {" 42 ", 0, 255, 0, 42},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slider_position(c.text, c.min, c.max, c.current), c.expected) << c.text;
}

// Gamma is held as a whole number of tenths from 0 to 50, so repeated slider steps add up without
// rounding errors. Typed text is rounded to the nearest tenth, with a half going up: 2.25 gives 23
// and 2.24 gives 22. Above 5.0, below 0 or unreadable gives no value.
TEST(CompressionForms, GammaHoldsWholeTenths) {
  struct Case {
    std::string text;
    std::optional<int> tenths;
  };
  const Case cases[] = {{"2.2", 22},
                        {"5", 50},
                        {"5.0", 50},
                        {"0", 0},
                        {".5", 5},
                        {"2.25", 23},
                        {"2.24", 22},
                        {"5.1", std::nullopt},
                        {"-1", std::nullopt},
                        {"", std::nullopt},
                        {"a", std::nullopt},
                        {"1.2.3", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_gamma_tenths(c.text), c.tenths) << c.text;
  // The text has one decimal even for whole numbers, so 50 reads "5.0" and not "5".
  EXPECT_EQ(gamma_text(22), "2.2");
  EXPECT_EQ(gamma_text(50), "5.0");
  EXPECT_EQ(gamma_text(0), "0.0");
  // A float gamma near a tenth reads as that tenth, so 28 steps from 2.2
  // land on exactly 5.0.
  EXPECT_EQ(gamma_tenths(4.9999976f), 50);
  EXPECT_EQ(gamma_tenths(2.2f), 22);
}

// Follows one form through the whole cycle: load from default settings, edit, check, store, load
// again. Most edits are held as typed text, so the check has to pass before the store turns them
// into numbers.
TEST(CompressionForms, ColourFormStartsFromTheRecordsAndStoresThemBack) {
  ConversionSettings settings;
  ColorDocumentForm form = load_color_form(settings);
  EXPECT_EQ(form.filter_level, "0");
  EXPECT_EQ(form.mask_split_level, "0");
  EXPECT_EQ(form.document_dpi, "300");
  EXPECT_EQ(form.gamma_tenths, 22);
  EXPECT_EQ(form.background_quality, "75");
  EXPECT_EQ(form.text_color_dpi, "25");
  EXPECT_EQ(form.background_dpi, "100");
  EXPECT_TRUE(form.automatic_resolution);

  form.filter_level = "-35";
  form.mask_split_level = "12";
  form.no_size_filter = true;
  form.no_inversion_filter = true;
  form.document_dpi = "600";
  form.automatic_resolution = false;
  form.gamma_tenths = 18;
  form.background_quality = "40";
  // Set through the function and not the field, because the function also keeps the aggressive box
  // from being on at the same time.
  set_lossless_mask(form, true);
  form.no_thickening = true;
  form.text_color_dpi = "50";
  form.background_dpi = "150";
  // An empty result means that no edit is wrong, so ASSERT_FALSE asks for a form that may be
  // stored.
  ASSERT_FALSE(check_color_form(form));
  store_color_form(form, settings);
  EXPECT_EQ(settings.color_mask.filter_level, -35);
  EXPECT_EQ(settings.color_mask.mask_split_level, 12);
  // The two filter boxes are separate bits of one number: both on give 2 | 4 = 6.
  EXPECT_EQ(settings.color_mask.filter_flags, 2 | 4);
  EXPECT_EQ(settings.color_mask.document_dpi, 600);
  EXPECT_FALSE(settings.automatic_resolution);
  // 18 tenths are stored as the float 1.8, compared with the small tolerance that FLOAT_EQ allows.
  EXPECT_FLOAT_EQ(settings.document.gamma, 1.8f);
  EXPECT_EQ(settings.document.background_quality, 40);
  // The lossless mask and the thickening box share this flag word; with both on it holds 1 | 2 =
  // 3.
  EXPECT_EQ(settings.document.flags, 1 | 2);
  EXPECT_EQ(settings.document.text_color_dpi, 50);
  EXPECT_EQ(settings.document.background_dpi, 150);
  // The fixed fields are left alone.
  EXPECT_EQ(settings.color_mask.largest_shape, 225);
  EXPECT_EQ(settings.color_mask.level_block, 125);
  // Loading what was stored must give back the edited form, which also catches a field that is
  // stored but not read, or the reverse.
  EXPECT_EQ(load_color_form(settings), form);
}

// Turning one box on turns the other off, but turning one off leaves the other alone, so both may
// be off together. The steps share one form, each starting from the state the previous one left.
TEST(CompressionForms, LosslessAndAggressiveMaskExcludeEachOther) {
  struct Step {
    bool lossless_box; // which box is clicked
    bool on;
    bool lossless, aggressive;
  };
  const Step steps[] = {
      {true, true, true, false},   {false, true, false, true}, {true, true, true, false},
      {true, false, false, false}, {false, true, false, true}, {false, false, false, false},
  };
  ColorDocumentForm form = load_color_form(ConversionSettings{});
  for (const Step& s : steps) {
    if (s.lossless_box)
      set_lossless_mask(form, s.on);
    else
      set_aggressive_mask(form, s.on);
    EXPECT_EQ(form.lossless_mask, s.lossless);
    EXPECT_EQ(form.aggressive_mask, s.aggressive);
  }
}

TEST(CompressionForms, ColourCheckReportsTheFirstBadEditInDialogOrder) {
  ColorDocumentForm form = load_color_form(ConversionSettings{});
  // Both edits are out of range, 5 for the background and 300 where 255 is the limit, and they are
  // set here in the reverse of the dialog's order. One error comes back, and its control shows
  // which edit was looked at first.
  form.background_dpi = "5";
  form.mask_split_level = "300";
  const std::optional<FieldError> error = check_color_form(form);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->control, 1039);
}

TEST(CompressionForms, DefaultsReloadEverythingButTheAutomaticBox) {
  // The automatic box keeps what the user has chosen, so both states are tried: with one alone, a
  // reset to that same value would pass.
  for (bool automatic : {true, false}) {
    ColorDocumentForm shown = load_color_form(ConversionSettings{});
    shown.filter_level = "100";
    shown.gamma_tenths = 40;
    shown.aggressive_mask = true;
    // Defaults must work on a form that would not pass its check, so an unreadable edit is
    // replaced and not reported.
    shown.document_dpi = "garbage";
    shown.automatic_resolution = automatic;
    ColorDocumentForm expected = load_color_form(ConversionSettings{});
    expected.automatic_resolution = automatic;
    EXPECT_EQ(color_defaults(shown), expected);
  }
  EXPECT_EQ(photo_defaults(), load_photo_form(PhotoSettings{}));
  EXPECT_EQ(black_and_white_defaults().encoding, BlackAndWhiteForm::Lossy);
  EXPECT_EQ(black_and_white_defaults().resolution, "300");
}

// The low two bits select the radio button; each of their four values has one. A higher bit is
// dropped on the way through: 5 is 4 | 1, reads as FullColor and is stored as 1.
TEST(CompressionForms, PhotoColourFlagsAndRadioButtons) {
  struct Case {
    int flags;
    PhotoForm::Colors colors;
    int stored;
  };
  const Case cases[] = {
      {0, PhotoForm::Default, 0},
      {1, PhotoForm::FullColor, 1},
      {3, PhotoForm::HalfColor, 3},
      {2, PhotoForm::EliminateColors, 2},
      // Other bits are ignored when reading.
      {5, PhotoForm::FullColor, 1},
      {6, PhotoForm::EliminateColors, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(photo_colors(c.flags), c.colors) << c.flags;
    EXPECT_EQ(photo_color_flags(c.colors), c.stored) << c.flags;
  }
}

// The quality is checked before the gamma: with both unreadable the error names 1058, the
// quality's control, and 1048 appears only when the quality is good.
TEST(CompressionForms, PhotoFormChecksAndStores) {
  struct Case {
    std::string quality, gamma;
    std::optional<int> error_control;
  };
  const Case cases[] = {
      {"75", "2.2", std::nullopt},
      {"20", "0", std::nullopt},
      {"100", "5.0", std::nullopt},
      {"19", "2.2", 1058},
      {"101", "2.2", 1058},
      {"75", "5.5", 1048},
      {"75", "", 1048},
      {"x", "x", 1058},
  };
  for (const Case& c : cases) {
    PhotoForm form = photo_defaults();
    form.quality = c.quality;
    form.target_gamma = c.gamma;
    const std::optional<FieldError> error = check_photo_form(form);
    // Turned into an optional number so that "no error" and "an error at this control" are
    // compared in one step.
    EXPECT_EQ(error ? std::optional<int>(error->control) : std::nullopt, c.error_control)
        << c.quality << " " << c.gamma;
  }
  PhotoSettings settings;
  // The initializers follow the order of the fields: quality, gamma, colours.
  PhotoForm form{"40", "1.5", PhotoForm::HalfColor};
  store_photo_form(form, settings);
  EXPECT_EQ(settings.quality, 40);
  EXPECT_FLOAT_EQ(settings.target_gamma, 1.5f);
  EXPECT_EQ(settings.color_flags, 3);
  EXPECT_EQ(load_photo_form(settings), form);
}

// Bit 1 is lossless and bit 4 aggressive; with neither set the encoding is lossy, so 2 counts as
// lossy. Storing writes the flag of the chosen encoding alone, which turns 5 into 1 and 2 into 0.
TEST(CompressionForms, BlackAndWhiteEncodingFromAndToTheFlags) {
  struct Case {
    int flags;
    BlackAndWhiteForm::Encoding encoding;
    int stored;
  };
  const Case cases[] = {
      {0, BlackAndWhiteForm::Lossy, 0},      {1, BlackAndWhiteForm::Lossless, 1},
      {4, BlackAndWhiteForm::Aggressive, 4}, {5, BlackAndWhiteForm::Lossless, 1}, // lossless wins
      {2, BlackAndWhiteForm::Lossy, 0},
  };
  for (const Case& c : cases) {
    ConversionSettings settings;
    settings.bw_flags = c.flags;
    BlackAndWhiteForm form = load_black_and_white_form(settings);
    EXPECT_EQ(form.encoding, c.encoding) << c.flags;
    form.resolution = "400";
    // The settings still hold the old flags here. The store has to replace them: merging the new
    // flag in would leave 5 as 5.
    store_black_and_white_form(form, settings);
    EXPECT_EQ(settings.bw_flags, c.stored);
    EXPECT_EQ(settings.bw_dpi, 400);
  }
}

// Only the last extension goes, and only from the file's own name: archive.tar.bmp keeps ".tar",
// and the dot in the folder /scans.d is no extension. A name that merely begins with a dot, like
// .hidden, stays whole. The title is the last component of the resulting path.
TEST(ConvertedName, TitleAndPathFromTheImagePath) {
  struct Case {
    std::string source, title, path;
  };
  const Case cases[] = {
      {"/scans/photo.jpg", "photo", "/scans/photo"},
      {"/scans/photo.JPG", "photo", "/scans/photo"},
      {"/scans/archive.tar.bmp", "archive.tar", "/scans/archive.tar"},
      {"/scans.d/noextension", "noextension", "/scans.d/noextension"},
      {"relative.pgm", "relative", "relative"},
      {"/scans/.hidden", ".hidden", "/scans/.hidden"},
  };
  for (const Case& c : cases) {
    const ConvertedName name = converted_name(c.source);
    EXPECT_EQ(name.title, c.title) << c.source;
    EXPECT_EQ(name.path, c.path) << c.source;
  }
  EXPECT_EQ(untitled_name(3), "Orvex3");
}
