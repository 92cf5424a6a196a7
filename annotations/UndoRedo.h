// The edit history of a page's annotations: whole annotation texts, the one
// before each step on the undo side and the one after it on the redo side.
#pragma once
#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"

class UndoRecord : public GPEnabled {
public:
  // What to refresh when the step is undone or redone.
  enum Kind { NOTHING = 0, REPAINT = 1, RELAYOUT = 3 };

  UndoRecord(const char* description, const char* text, int kind)
      : description(description), text(text), kind(kind) {}

  GString description;
  GString text;
  int kind;
};

class UndoRedo {
public:
  // The history starts over from this text.
  void reset(const char* text);
  // Records a step: the current text goes to the undo list, text becomes
  // current, and the redo list is emptied.
  void push(const char* description, const char* text, int kind);
  // Undoes n + 1 steps and returns the text now current; "The undo list is
  // not that long." when there are not that many.
  GString undo(int n);
  GString redo(int n);

  GString undo_description(int n) const;
  int undo_kind(int n) const;
  GString redo_description(int n) const;
  int redo_kind(int n) const;
  int undo_count() const { return undo_list.size(); }
  int redo_count() const { return redo_list.size(); }
  const GString& get_current() const { return current; }

private:
  GList<GP<UndoRecord>> undo_list; // most recent first
  GList<GP<UndoRecord>> redo_list; // most recently undone first
  GString current;
};
