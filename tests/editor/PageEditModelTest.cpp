// The page-editing model without a window: edits recorded, undone and
// redone; settings written to annotation text and read back; pages whose
// text has unknown or damaged parts.
#include "PageEditModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
const char kPage[] = "(custom 1 \"two\") (zoom d150)\n"
                     "(maparea \"http://a/\" \"first\" (rect 10 10 20 20) (xor))\n";

std::string str(const GString& s) {
  return static_cast<const char*>(s);
}

std::vector<std::string> undo_list(const PageEditModel& m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.history().undo_count(); ++i)
    out.push_back(str(m.history().undo_description(i)));
  return out;
}

std::vector<std::string> redo_list(const PageEditModel& m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.history().redo_count(); ++i)
    out.push_back(str(m.history().redo_description(i)));
  return out;
}

// One step of an editing session: an edit that sets the background and is
// recorded under a description and a kind, or an undo or redo of a number
// of steps with the refresh it must report (nothing when it is refused).
struct Step {
  enum Op { Edit, Undo, Redo } op;
  int value; // Edit: the background colour; Undo, Redo: the number of steps
  const char* description = "";
  UndoKind kind = UndoKind::Repaint;
  bool refused = false;
};

Step edit(int colour, const char* description, UndoKind kind) {
  return {Step::Edit, colour, description, kind};
}
Step undo(int steps, UndoKind kind) {
  return {Step::Undo, steps, "", kind};
}
Step redo(int steps, UndoKind kind) {
  return {Step::Redo, steps, "", kind};
}
Step refused_undo(int steps) {
  return {Step::Undo, steps, "", UndoKind::Nothing, true};
}
Step refused_redo(int steps) {
  return {Step::Redo, steps, "", UndoKind::Nothing, true};
}
} // namespace

TEST(PageEditModel, RecordUndoRedoSequences) {
  constexpr int kWhite = 0xffffff;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> undo_list; // most recent first
    std::vector<std::string> redo_list; // most recently undone first
    int background;
  } cases[] = {
      {"one edit undone and redone",
       {edit(0x0000ff, "Background color changed", UndoKind::Repaint), undo(1, UndoKind::Repaint),
        redo(1, UndoKind::Repaint)},
       {"Background color changed"},
       {},
       0x0000ff},
      {"undoing several steps combines their kinds",
       {edit(1, "Startup mode changed", UndoKind::Nothing),
        edit(2, "Alignment changed", UndoKind::Relayout),
        edit(3, "Move Hyperlink", UndoKind::Repaint), undo(2, UndoKind::Relayout),
        undo(1, UndoKind::Nothing)},
       {},
       {"Startup mode changed", "Alignment changed", "Move Hyperlink"},
       kWhite},
      {"a step that changed nothing visible reports Nothing",
       {edit(1, "Startup zoom changed", UndoKind::Nothing), undo(1, UndoKind::Nothing),
        redo(1, UndoKind::Nothing)},
       {"Startup zoom changed"},
       {},
       1},
      {"a new edit empties the redo list",
       {edit(1, "a", UndoKind::Repaint), edit(2, "b", UndoKind::Repaint),
        undo(1, UndoKind::Repaint), edit(3, "c", UndoKind::Repaint), refused_redo(1)},
       {"c", "a"},
       {},
       3},
      {"redoing part of the list leaves the rest",
       {edit(1, "a", UndoKind::Repaint), edit(2, "b", UndoKind::Relayout),
        edit(3, "c", UndoKind::Repaint), undo(3, UndoKind::Relayout), redo(2, UndoKind::Relayout)},
       {"b", "a"},
       {"c"},
       2},
      {"more steps than the list holds, or none, are refused",
       {edit(1, "a", UndoKind::Repaint), refused_undo(2), refused_undo(0), refused_undo(-1),
        refused_redo(1)},
       {"a"},
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageEditModel m;
    ASSERT_TRUE(m.read(kPage));
    for (const Step& s : c.steps) {
      if (s.op == Step::Edit) {
        m.settings().background = s.value;
        ASSERT_TRUE(m.record_edit(s.description, s.kind));
      } else {
        const std::optional<UndoKind> got = s.op == Step::Undo ? m.undo(s.value) : m.redo(s.value);
        if (s.refused)
          EXPECT_FALSE(got.has_value());
        else
          EXPECT_EQ(got, s.kind);
      }
      // The page's text is always the one the history holds as current,
      // and the settings are those it gives.
      EXPECT_EQ(str(m.page_text()), str(m.history().get_current()));
      PageEditModel reader;
      ASSERT_TRUE(reader.read(m.page_text()));
      EXPECT_EQ(reader.settings(), m.settings());
    }
    EXPECT_EQ(undo_list(m), c.undo_list);
    EXPECT_EQ(redo_list(m), c.redo_list);
    EXPECT_EQ(m.settings().background, c.background);
    // The hyperlink and the unknown entry survive every step.
    EXPECT_EQ(m.links().size(), 1);
    EXPECT_NE(str(m.page_text()).find("(custom 1 \"two\""), std::string::npos);
  }
}

TEST(PageEditModel, UndoingEverythingGivesBackThePageText) {
  PageEditModel m;
  ASSERT_TRUE(m.read(kPage));
  EXPECT_FALSE(m.changed());
  // Delete the hyperlink, then change the alignment.
  m.remove_link(m.links()[m.links().firstpos()]);
  ASSERT_TRUE(m.record_edit("Hyperlink delete", UndoKind::Repaint));
  m.settings().align_h = Alignment::Left;
  ASSERT_TRUE(m.record_edit("Alignment changed", UndoKind::Relayout));
  EXPECT_TRUE(m.changed());
  EXPECT_EQ(m.links().size(), 0);
  EXPECT_EQ(m.undo(2), UndoKind::Relayout);
  EXPECT_EQ(str(m.page_text()), kPage); // byte for byte, not a rebuilt text
  EXPECT_FALSE(m.changed());
  ASSERT_EQ(m.links().size(), 1);
  EXPECT_EQ(str(m.links()[m.links().firstpos()]->get_url()), "http://a/");
  EXPECT_EQ(m.settings().align_h, Alignment::Center);
  EXPECT_EQ(m.settings().zoom, ZoomCode::Z150);
  // Redo both: the hyperlink goes again, the alignment comes back.
  EXPECT_EQ(m.redo(2), UndoKind::Relayout);
  EXPECT_EQ(m.links().size(), 0);
  EXPECT_EQ(m.settings().align_h, Alignment::Left);
}

TEST(PageEditModel, SettingsRoundTripThroughTheText) {
  struct Case {
    PageSettings settings;
    const char* text; // the page's text when it started empty
  } cases[] = {
      {{}, ""},
      {{0x0000ff, ZoomCode::Z150, StartupMode::Color, Alignment::Right, Alignment::Top},
       "(background #FF0000 ) \n(zoom d150 ) \n(mode color ) \n(align right top ) \n"},
      {{0x123456, ZoomCode::FitPage, StartupMode::BlackAndWhite, Alignment::Left,
        Alignment::Bottom},
       "(background #563412 ) \n(zoom page ) \n(mode bw ) \n(align left bottom ) \n"},
      // The mode codes of the two layers are not in the order of their names.
      {{0xffffff, ZoomCode::Z25, StartupMode::Foreground, Alignment::Center, Alignment::Center},
       "(zoom d25 ) \n(mode fore ) \n"},
      {{0xffffff, ZoomCode::FitWidth, StartupMode::Background, Alignment::Center,
        Alignment::Bottom},
       "(zoom width ) \n(mode back ) \n(align center bottom ) \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PageEditModel m;
    ASSERT_TRUE(m.read(""));
    m.settings() = c.settings;
    ASSERT_TRUE(m.record_edit("settings", UndoKind::Relayout));
    EXPECT_EQ(str(m.page_text()), c.text);
    PageEditModel back;
    ASSERT_TRUE(back.read(m.page_text()));
    EXPECT_EQ(back.settings(), c.settings);
  }
}

TEST(PageEditModel, ReadingUnknownAndDamagedParts) {
  struct Case {
    const char* name;
    const char* text;
    bool damaged;
    bool editable;
    int links;
    PageSettings settings;
  } cases[] = {
      {"unknown keys are kept, known ones read",
       kPage,
       false,
       true,
       1,
       {0xffffff, ZoomCode::Z150, StartupMode::Default, Alignment::Center, Alignment::Center}},
      {"values no code stands for read as not set",
       "(zoom huge) (mode odd) (background \"red\")",
       false,
       true,
       0,
       {0x0000ff, ZoomCode::Default, StartupMode::Default, Alignment::Center, Alignment::Center}},
      {"a crossing polygon is dropped, the rest kept",
       "(maparea \"u\" \"\" (poly 0 0 10 10 10 0 0 10) (xor))"
       "(maparea \"v\" \"\" (oval 0 0 10 10) (xor))",
       false,
       true,
       1,
       {}},
      {"a text that does not parse",
       "(maparea \"u\" \"\" (rect 1 2 3 4) (xor)) (broken",
       false,
       false,
       0,
       {}},
      {"a text cut short when the page was read", kPage, true, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageEditModel m;
    EXPECT_EQ(m.read(c.text, c.damaged), c.editable);
    EXPECT_EQ(m.editable(), c.editable);
    EXPECT_EQ(m.links().size(), c.links);
    if (c.editable) {
      EXPECT_EQ(m.settings(), c.settings);
      EXPECT_EQ(str(m.history().get_current()), c.text);
      continue;
    }
    // A page that cannot be read is never written back: nothing records.
    m.settings().background = 0x00ff00;
    EXPECT_FALSE(m.record_edit("Background color changed", UndoKind::Repaint));
    EXPECT_EQ(m.history().undo_count(), 0);
    EXPECT_FALSE(m.undo(1).has_value());
    EXPECT_EQ(str(m.store()), c.text);
  }
  // The rebuilt text keeps the unknown entry first, then the settings, then
  // the map areas.
  PageEditModel m;
  ASSERT_TRUE(m.read(kPage));
  m.settings().mode = StartupMode::BlackAndWhite;
  ASSERT_TRUE(m.record_edit("Startup mode changed", UndoKind::Nothing));
  EXPECT_EQ(str(m.page_text()), "(custom 1 \"two\" ) \n(zoom d150 ) \n(mode bw ) \n"
                                "(maparea \"http://a/\" \"first\" (rect 10 10 20 20 ) (xor ) ) \n");
}

TEST(PageEditModel, AnUnknownHalfOfTheAlignmentKeepsItsValue) {
  PageEditModel m;
  ASSERT_TRUE(m.read("(align right bottom)"));
  m.clear(); // the next page
  // A horizontal "top" is no horizontal value: that half stays Right.
  ASSERT_TRUE(m.read("(align top top)"));
  EXPECT_EQ(m.settings().align_h, Alignment::Right);
  EXPECT_EQ(m.settings().align_v, Alignment::Top);
  // No align key at all is centre, centre.
  m.clear();
  ASSERT_TRUE(m.read("(zoom d100)"));
  EXPECT_EQ(m.settings().align_h, Alignment::Center);
  EXPECT_EQ(m.settings().align_v, Alignment::Center);
}

TEST(PageEditModel, LeavingThePageStopsEditingUntilTheNextIsRead) {
  PageEditModel m;
  ASSERT_TRUE(m.read(kPage));
  m.settings().background = 0x00ff00;
  ASSERT_TRUE(m.record_edit("Background color changed", UndoKind::Repaint));
  // Reading the same page again (its decoding reported twice) keeps the
  // history.
  ASSERT_TRUE(m.read(m.page_text()));
  EXPECT_EQ(m.history().undo_count(), 1);
  m.clear();
  EXPECT_FALSE(m.editable());
  EXPECT_EQ(m.links().size(), 0);
  EXPECT_EQ(m.history().undo_count(), 0);
  EXPECT_FALSE(m.record_edit("x", UndoKind::Repaint));
  // The next page starts a history of its own from its text.
  ASSERT_TRUE(m.read("(zoom d50)"));
  EXPECT_EQ(m.history().undo_count(), 0);
  EXPECT_EQ(str(m.history().get_current()), "(zoom d50)");
  EXPECT_EQ(m.settings().zoom, ZoomCode::Z50);
}
