/*
 * Keeps the current text and two stacks of records, newest first, for stepping back and forward. A
 * record on the undo stack holds the text from before its change, one on the redo stack the text
 * from after it. undo() and redo() are the same exchange with the stacks swapped.
 */
#include "UndoRedo.h"

#include "core/GException.h"

namespace {

const char undo_too_short[] = "The undo list is not that long.";
const char redo_too_short[] = "The redo list is not that long.";

const GP<UndoRecord>& nth(const GList<GP<UndoRecord>>& list, int n, const char* message) {
  if (n < 0 || n >= list.size()) G_THROW(message);
  GPosition pos = list.firstpos();
  for (int i = 0; i < n; ++i) ++pos;
  return list[pos];
}

// Moves n + 1 records from one list to the other, exchanging each record's
// text with the current one.
GString shift(GList<GP<UndoRecord>>& from, GList<GP<UndoRecord>>& to, GString& current, int n,
              const char* message) {
  // Checked before the first move, so a refused request leaves both lists and the current text as
  // they were.
  if (n < 0 || n >= from.size()) G_THROW(message);
  for (int i = 0; i <= n; ++i) {
    GPosition pos = from.firstpos();
    GP<UndoRecord> record = from[pos];
    from.del(pos);
    GString text = record->text;
    // With current C and undo records B, A, a shift with n = 1 stores C in the first and B in the
    // second, ending with current A and redo records B, C.
    record->text = current;
    current = text;
    to.prepend(record);
  }
  return current;
}

} // namespace

void UndoRedo::reset(const char* text) {
  current = text;
  undo_list.empty();
  redo_list.empty();
}

void UndoRedo::push(const char* description, const char* text, int kind) {
  // The record must take the old current text before it is replaced below.
  undo_list.prepend(new UndoRecord(description, current, kind));
  redo_list.empty();
  current = text;
}

GString UndoRedo::undo(int n) {
  return shift(undo_list, redo_list, current, n, undo_too_short);
}

GString UndoRedo::redo(int n) {
  return shift(redo_list, undo_list, current, n, redo_too_short);
}

GString UndoRedo::undo_description(int n) const {
  return nth(undo_list, n, undo_too_short)->description;
}

int UndoRedo::undo_kind(int n) const {
  return nth(undo_list, n, undo_too_short)->kind;
}

GString UndoRedo::redo_description(int n) const {
  return nth(redo_list, n, redo_too_short)->description;
}

int UndoRedo::redo_kind(int n) const {
  return nth(redo_list, n, redo_too_short)->kind;
}
