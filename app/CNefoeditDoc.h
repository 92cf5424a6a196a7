// The document object: one opened Nefo file, its document model, the page
// shown and saving. The page's settings, hyperlinks and edit history are
// the editing model's; this object copies its text into the page and tells
// the views what changed. The model reports from its decoding threads to an embedded
// receiver, which posts the reports to the user-interface thread.
#pragma once

#include "HLinkObject.h"
#include "PageEditModel.h"
#include "UndoRedo.h"
#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "document/NefoDocument.h"
#include "io/DataPool.h"

#include <QObject>
#include <QString>

#include <memory>

class DocReceiver;

class CNefoeditDoc : public QObject {
  Q_OBJECT
public:
  CNefoeditDoc();
  ~CNefoeditDoc() override;

  // Opens an existing file. Failures are reported with show_error and give
  // false.
  bool OnOpenDocument(const QString& path);
  // Adopts the document a conversion wrote into `converted` (read from its
  // current position), unsaved and without a file: `title` names the
  // window, `path` is where Save As starts. A document that does not decode
  // is reported ("Error: Decoding file") and gives false.
  bool OnNewDocument(ByteStream& converted, const QString& title, const QString& path);
  // Stops the decodings and lets the model go; called once before deletion.
  void OnCloseDocument();
  // Before closing: true when the document may close (saved, or the user
  // said No); false for Cancel and for a save that failed.
  bool SaveModified();
  // Save and Save As; false when nothing was written.
  bool save();
  bool save_as();
  // Writes the document with its edited annotations to `path` (no dialog);
  // raises GException.
  void write_document(const QString& path);

  bool IsModified() const { return modified; }
  void SetModifiedFlag(bool on = true);
  QString GetPathName() const { return path_name; }
  QString GetTitle() const { return title; }

  // Pages, counted from 1.
  int page_count() const { return pages; }
  int current_page() const { return current; }
  // Makes page `page` the shown one (nothing for a number out of range).
  void go_to_page(int page);
  GP<NefoImage> page() const { return image; }
  GP<NefoDocument> document() const { return model; }
  GP<DataPool> data_pool() const { return pool; }
  // The file's chunk structure, one chunk per line (Page information).
  QString chunk_tree() const { return tree_text; }
  // The current page has decoded and its annotations are loaded.
  bool page_ready() const { return editing.editable(); }

  // Page settings. Editing commands change them and then call record_edit.
  PageSettings& settings() { return editing.settings(); }
  const PageSettings& settings() const { return editing.settings(); }
  // The current page's hyperlinks, in drawing order.
  GList<GP<HLinkObject>>& links() { return editing.links(); }
  bool has_link(const GP<HLinkObject>& link) const { return editing.has_link(link); }
  // Removes `link` from the list (nothing when it is not there).
  void remove_link(const GP<HLinkObject>& link) { editing.remove_link(link); }

  QString build_annotation_text() const;
  void read_annotations(bool refresh, bool relayout, bool reset_views);
  void record_edit(const QString& description, UndoKind kind);
  void undo(int steps);
  void redo(int steps);
  const UndoRedo& history() const { return editing.history(); }

  // The user-interface halves of the model's reports.
  void page_decoded(int page, const GP<NefoImage>& decoded);
  void page_failed(int page, const GP<NefoImage>& failed);
  void page_progress(const GP<NefoImage>& decoding);

signals:
  // The shown page changed: per-page state of the views is reset.
  void page_changed();
  // Settings or the page's size may have changed: views relayout, repaint.
  void layout_changed();
  // The picture changed (decoding progress, colour): views repaint.
  void picture_changed();
  // The page count, page number, modified flag or history changed.
  void state_changed();
  // A page finished decoding (after the views were told).
  void page_loaded(int page);
  void page_load_failed(int page);
  // The first page failed to decode (its box answered): the document never
  // showed anything and its window should close.
  void open_failed();
  // Save As wrote the document under a new name.
  void path_changed();

private:
  // The page's warnings in the status bar.
  void show_warnings();

  QString path_name;
  QString title;
  bool modified = false;
  // A document made by conversion has no file yet: Save asks for a name.
  bool has_file = false;
  // A page was shown since the document opened.
  bool shown_a_page = false;
  // The page whose failure was reported (each failure is reported once).
  GP<NefoImage> failure_reported;
  int pages = 1;
  int current = 1;
  GP<NefoImage> image;
  GP<NefoDocument> model;
  GP<DataPool> pool;
  PageEditModel editing;
  QString tree_text;
  std::unique_ptr<DocReceiver> receiver;

  void store_annotations();
  // Emits what an undone or redone step changed on screen.
  void show_step(std::optional<UndoKind> kind);
  void set_current_image(const GP<NefoImage>& next);
  // A page that failed before the receiver knew it was shown is reported
  // from the event loop.
  void report_early_failure(int page);
};
