// The page being edited, without a toolkit: its settings and hyperlinks in
// the form the editor works on, the annotation text they are read from and
// written back to, and the history of edits. The document object keeps the
// page itself and copies `page_text()` into it after every change.
#pragma once

#include "HLinkObject.h"
#include "PageSettings.h"
#include "UndoRedo.h"
#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"

#include <optional>

class PageEditModel {
public:
  // Reads settings and hyperlinks from the page's annotation text (each map
  // area that is a rectangle, an oval or a polygon becomes a hyperlink, in
  // text order). The first read after `clear` makes the page editable and
  // starts the history from `text`; later reads keep the history. A text
  // that does not parse, or that was damaged when the page was read, leaves
  // the page without hyperlinks and not editable, so it is never rewritten:
  // false.
  bool read(const GString& text, bool damaged = false);
  // The page was left: no hyperlinks, no history, nothing editable until
  // the next page is read. The settings stay for the next page to replace.
  void clear();
  bool editable() const { return loaded; }

  // Editing commands change these, then call record_edit.
  PageSettings& settings() { return page_settings; }
  const PageSettings& settings() const { return page_settings; }
  // The hyperlinks, in drawing order.
  GList<GP<HLinkObject>>& links() { return areas; }
  const GList<GP<HLinkObject>>& links() const { return areas; }
  bool has_link(const GP<HLinkObject>& link) const;
  // Removes `link` (nothing when it is not in the list).
  void remove_link(const GP<HLinkObject>& link);

  // The annotation text of the current settings and hyperlinks over the
  // page's text: what the editor does not handle keeps its place. Throws
  // the parser's GException when the page's text does not parse.
  GString text() const;
  // The page's annotation text as last read, recorded, undone, redone or
  // stored.
  const GString& page_text() const { return current_text; }
  // The text differs from the one built right after the page was read.
  bool changed() const;
  // Makes text() the page's text (before the page is saved or left).
  const GString& store();

  // Records a change of the settings or hyperlinks: the page's text becomes
  // text(), the history gets a step and loses its redo list. False (nothing
  // recorded) when the page is not editable.
  bool record_edit(const char* description, UndoKind kind);
  // Takes back `steps` steps (1 is the latest) and reads the page's text
  // again. Gives what the screen must refresh (the steps' kinds combined),
  // or nothing when the page is not editable or the list is shorter.
  std::optional<UndoKind> undo(int steps);
  std::optional<UndoKind> redo(int steps);
  const UndoRedo& history() const { return edits; }

private:
  PageSettings page_settings;
  GList<GP<HLinkObject>> areas;
  UndoRedo edits;
  GString current_text;
  // The page was read (and may be written back); the text built right after
  // reading tells whether it changed since.
  bool loaded = false;
  GString loaded_text;

  std::optional<UndoKind> step(bool back, int steps);
};
