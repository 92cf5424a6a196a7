/*
 * Keeps settings, hyperlinks, annotation text and undo history of one page in step. Edits change
 * the live objects, and record_edit then builds the text from them and pushes it to the history.
 * Undo and redo go the other way: they fetch a stored text and rebuild the objects through read,
 * so link pointers held from before are no longer in the list. The `loaded` flag guards store,
 * record_edit and step against rewriting a page that could not be read.
 */
#include "PageEditModel.h"

#include "AnnotationText.h"
#include "core/GException.h"

bool PageEditModel::read(const GString& text, bool damaged) {
  current_text = text;
  // Zoom and mode absent from the text read as not set, so undoing their
  // first change restores them; each half of an unknown alignment keeps its
  // value.
  AnnotationSettings read_settings;
  read_settings.align_h = page_codes::align_h_to_annotation(page_settings.align_h);
  read_settings.align_v = page_codes::align_v_to_annotation(page_settings.align_v);
  // Parsing goes into locals, so a text that throws halfway leaves page_settings as they were.
  GList<GP<MapArea>> read_areas;
  try {
    // Damaged text was cut short when the page was read: never rewrite it.
    if (damaged) G_THROW("Damaged annotation text");
    load_annotation_text(text, read_settings, read_areas);
  } catch (const GException&) {
    // clear leaves current_text alone, so page_text and store still give the unreadable text
    // unchanged.
    clear();
    return false;
  }
  page_settings = from_annotation(read_settings, page_settings);
  areas.empty();
  for (GPosition pos = read_areas.firstpos(); pos; ++pos)
    if (GP<HLinkObject> link = HLinkObject::create(read_areas[pos])) areas.append(link);
  if (!loaded) {
    loaded = true;
    // The rebuilt text is the baseline, not the text as read: differences that come from
    // rebuilding alone must not count as a change.
    loaded_text = this->text();
    edits.reset(text);
  }
  return true;
}

void PageEditModel::clear() {
  loaded = false;
  areas.empty();
  edits.reset("");
}

bool PageEditModel::has_link(const GP<HLinkObject>& link) const {
  return link && areas.contains(link);
}

void PageEditModel::remove_link(const GP<HLinkObject>& link) {
  if (GPosition pos = areas.contains(link)) areas.del(pos);
}

GString PageEditModel::text() const {
  GList<GP<MapArea>> list;
  for (GPosition pos = areas.firstpos(); pos; ++pos) list.append(areas[pos]->map_area());
  return build_annotation_text(current_text, to_annotation(page_settings), list);
}

bool PageEditModel::changed() const {
  return loaded && text() != loaded_text;
}

const GString& PageEditModel::store() {
  if (loaded) current_text = text();
  return current_text;
}

bool PageEditModel::record_edit(const char* description, UndoKind kind) {
  if (!loaded) return false;
  current_text = text();
  edits.push(description, current_text, static_cast<int>(kind));
  return true;
}

std::optional<UndoKind> PageEditModel::undo(int steps) {
  return step(true, steps);
}

std::optional<UndoKind> PageEditModel::redo(int steps) {
  return step(false, steps);
}

std::optional<UndoKind> PageEditModel::step(bool back, int steps) {
  const int available = back ? edits.undo_count() : edits.redo_count();
  if (!loaded || steps < 1 || available < steps) return std::nullopt;
  UndoKind kind = UndoKind::Nothing;
  // The kinds are collected before the history is asked for the text. Repaint (1) with Relayout
  // (3) gives 3, and Nothing adds no bits.
  for (int i = 0; i < steps; ++i)
    kind = kind | static_cast<UndoKind>(back ? edits.undo_kind(i) : edits.redo_kind(i));
  // The history counts from 0, so one step is index 0. `loaded` is still set, so read keeps the
  // history and the baseline text.
  read(back ? edits.undo(steps - 1) : edits.redo(steps - 1));
  return kind;
}
