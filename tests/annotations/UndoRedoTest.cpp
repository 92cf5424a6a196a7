/*
 * Checks a history of whole texts: reset sets the base, push records a new text with its
 * description and kind, and undo and redo return the text that becomes current. Indices count from
 * the nearest step, so undo(0) goes back one step and undo(1) two. An index outside a list throws
 * and must leave the history as it was.
 */
#include "UndoRedo.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <string>

TEST(UndoRedo, UndoAndRedoSwapTexts) {
  UndoRedo h;
  h.reset("t0");
  h.push("Move Hyperlink", "t1", 1);
  h.push("Move Hyperlink", "t2", 1);
  EXPECT_EQ(std::string(h.undo(0)), "t1");
  EXPECT_EQ(h.undo_count(), 1);
  EXPECT_EQ(h.redo_count(), 1);
  EXPECT_EQ(std::string(h.undo_description(0)), "Move Hyperlink");
  EXPECT_EQ(std::string(h.redo_description(0)), "Move Hyperlink");
  EXPECT_EQ(std::string(h.redo(0)), "t2");
  // Two steps back from t2 pass t1 and reach the base; the redo that follows starts with the
  // nearest step, t1.
  EXPECT_EQ(std::string(h.undo(1)), "t0");
  EXPECT_EQ(std::string(h.redo(0)), "t1");
  // A new change after an undo empties the redo list.
  h.push("Hyperlink delete", "t3", 1);
  EXPECT_EQ(h.redo_count(), 0);
  EXPECT_EQ(h.undo_count(), 2);
  EXPECT_EQ(std::string(h.undo(1)), "t0");
  EXPECT_EQ(std::string(h.redo(1)), "t3");
}

TEST(UndoRedo, SeveralStepsAndKinds) {
  UndoRedo h;
  h.reset("");
  const char* names[] = {"Startup mode changed", "Created Hyperlink", "Alignment changed"};
  const int kinds[] = {0, 1, 3};
  for (int i = 0; i < 11; ++i)
    h.push(names[i % 3], ("t" + std::to_string(i + 1)).c_str(), kinds[i % 3]);
  EXPECT_EQ(h.undo_count(), 11);
  // The three most recent steps: i = 10, 9, 8.
  int kind = h.undo_kind(0) | h.undo_kind(1) | h.undo_kind(2);
  // With i % 3 these steps have kinds 1, 0 and 3, which combine to 3.
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(std::string(h.undo_description(0)), "Created Hyperlink");
  // Index 2 undoes t11, t10 and t9, so t8 remains and the nearest redo is the step that made t9.
  EXPECT_EQ(std::string(h.undo(2)), "t8");
  EXPECT_EQ(std::string(h.redo_description(0)), "Alignment changed");
  EXPECT_EQ(std::string(h.redo_description(2)), "Created Hyperlink");
  // Undoing everything gives the base text back exactly.
  EXPECT_EQ(std::string(h.undo(h.undo_count() - 1)), "");
  EXPECT_EQ(h.redo_count(), 11);
  EXPECT_EQ(std::string(h.redo(10)), "t11");
}

// With one undo step and no redo step, undo index 1 and redo index 0 are the first ones out of
// range.
TEST(UndoRedo, IndicesBeyondTheListsThrow) {
  UndoRedo h;
  h.reset("base");
  h.push("Hyperlink edit", "x", 1);
  struct Case {
    void (*call)(UndoRedo&);
    const char* message;
  } cases[] = {
      {[](UndoRedo& u) { u.undo(1); }, "The undo list is not that long."},
      {[](UndoRedo& u) { u.undo(-1); }, "The undo list is not that long."},
      {[](UndoRedo& u) { u.undo_kind(1); }, "The undo list is not that long."},
      {[](UndoRedo& u) { u.undo_description(5); }, "The undo list is not that long."},
      {[](UndoRedo& u) { u.redo(0); }, "The redo list is not that long."},
      {[](UndoRedo& u) { u.redo_kind(0); }, "The redo list is not that long."},
      {[](UndoRedo& u) { u.redo_description(0); }, "The redo list is not that long."},
  };
  for (const Case& c : cases) {
    try {
      c.call(h);
      ADD_FAILURE() << "no exception: " << c.message;
    } catch (const GException& ex) {
      EXPECT_STREQ(ex.get_message(), c.message);
    }
  }
  // Nothing changed.
  EXPECT_EQ(std::string(h.get_current()), "x");
  EXPECT_EQ(h.undo_count(), 1);
  h.reset("other");
  EXPECT_EQ(h.undo_count(), 0);
  EXPECT_EQ(std::string(h.get_current()), "other");
}
