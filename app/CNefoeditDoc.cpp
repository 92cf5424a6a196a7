/*
 * Ties one document model to the page on show: opening, page changes, annotation edits, failure
 * reports and saving. Opening or adopting a document builds the model, attaches the receiver and
 * shows the first page; decoding reports then arrive in page_decoded, page_failed and
 * page_progress, which drop those for a page no longer shown. Once a page has decoded, its
 * annotation text goes into the editing model, and edits are copied back into the image, where
 * saving picks them up. Views learn of changes through signals alone. The image and the receiver's
 * current page must change together, and annotations must be stored before the image is replaced.
 */
#include "CNefoeditDoc.h"

#include "AnnotationText.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CPageInfoDlg.h"
#include "DocReceiver.h"
#include "FileContent.h"
#include "SlideShow.h"
#include "document/NefoFile.h"
#include "io/AtomicFileWriter.h"
#include "io/GOS.h"
#include "io/StdioByteStream.h"
#include "model/DocumentFile.h"
#include "model/FailureText.h"
#include "model/OpenDispatch.h"
#include "model/PageInfoText.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

namespace {
// Picks the parent for this document's boxes. May give nullptr, before there is an application or
// a main window, which leaves the box without a parent.
QWidget* dialog_owner() {
  // Above the full-screen window while a slide show runs.
  if (QWidget* show = SlideShow::active_window()) return show;
  CNefoeditApp* app = CNefoeditApp::instance();
  return app ? static_cast<QWidget*>(app->main_window()) : nullptr;
}

bool slide_show_running() {
  CNefoeditApp* app = CNefoeditApp::instance();
  return app && app->state().slide_show_active;
}

QString from_gstring(const GString& text) {
  return QString::fromUtf8(static_cast<const char*>(text));
}
} // namespace

// The receiver exists for the whole life of the document, while models come and go, so it can be
// attached as soon as a model is created.
CNefoeditDoc::CNefoeditDoc() : receiver(std::make_unique<DocReceiver>(this)) {}

// Closing here runs before the members are destroyed, so the receiver is detached while it still
// exists. After an earlier close the model is null and only the clearing is repeated.
CNefoeditDoc::~CNefoeditDoc() {
  OnCloseDocument();
}

// A failure at any step lands in the one handler below, which undoes the partial opening before it
// reports. Success means that the model was created and a first page requested, not that the page
// has decoded; that may follow later through the receiver.
bool CNefoeditDoc::OnOpenDocument(const QString& path) {
  const QByteArray local = QFile::encodeName(path);
  try {
    // The file must open before anything else is looked at.
    StdioByteStream file(local.constData(), "rb");
    path_name = path;
    title = QFileInfo(path).fileName();
    if (!is_nefo_file_name(local.toStdString())) G_THROW("Open non Nefo files using Orvex menu");
    pool = read_into_pool(file);
    tree_text = QString::fromUtf8(list_document_chunks(pool).c_str());
    const GURL url = GOS::file_to_url(GOS::absolute_path(local.constData()));
    // The receiver is attached before the first page is requested, so that reports about that page
    // have somewhere to go.
    model = NefoDocument::create(url, pool);
    model->attach(receiver.get());
    has_file = true;
    set_current_image(model->get_page(0));
    // The first page may have decoded, or failed, before the receiver knew
    // it; a failure is reported once the window exists.
    if (GP<NefoFile> owner = model->file_of(image)) {
      if (owner->get_status().decoded) page_decoded(0, image);
      report_early_failure(0);
    }
    emit layout_changed();
    return true;
  } catch (const GException& e) {
    OnCloseDocument();
    const std::string details = failure_text::details(e.get_message(), file_content(path),
                                                      QDir::toNativeSeparators(path).toStdString());
    show_error(QString::fromUtf8(e.get_message()), QString::fromStdString(details));
  }
  return false;
}

// Follows the same path as opening a file, but leaves has_file false and marks the document
// modified, so that Save asks for a name and closing asks about changes. The path only supplies
// the model's URL and the name Save As starts from; nothing is read from it.
bool CNefoeditDoc::OnNewDocument(ByteStream& converted, const QString& new_title,
                                 const QString& path) {
  title = new_title;
  path_name = path;
  has_file = false;
  try {
    pool = read_into_pool(converted);
    tree_text = QString::fromUtf8(list_document_chunks(pool).c_str());
    const QByteArray local = QFile::encodeName(path);
    const GURL url = GOS::file_to_url(GOS::absolute_path(local.constData()));
    model = NefoDocument::create(url, pool);
    model->attach(receiver.get());
    set_current_image(model->get_page(0));
    if (GP<NefoFile> owner = model->file_of(image)) {
      if (owner->get_status().decoded) page_decoded(0, image);
      report_early_failure(0);
    }
    SetModifiedFlag(true);
    emit layout_changed();
    return true;
  } catch (const GException& e) {
    OnCloseDocument();
    QMessageBox box(QMessageBox::Critical, "Error: Decoding file",
                    QString::fromUtf8(e.get_message()), QMessageBox::Ok, dialog_owner());
    box.setObjectName("decode_error");
    box.exec();
  }
  return false;
}

// Runs after a failed opening, on an ordinary close and again from the destructor, so it must work
// with no model and more than once. The receiver is detached first, so that no decoding thread can
// report into a document that is being emptied.
void CNefoeditDoc::OnCloseDocument() {
  if (model) {
    // Calls in progress finish before detach returns; later ones never come.
    model->detach(receiver.get());
    receiver->set_current(nullptr, nullptr);
    model->stop(false);
  }
  model = nullptr;
  pool = nullptr;
  image = nullptr;
  editing.clear();
}

// The one place that replaces the shown page, so that the receiver compares reports with the same
// image as this object does.
void CNefoeditDoc::set_current_image(const GP<NefoImage>& next) {
  image = next;
  receiver->set_current(model, next);
}

// Emits on a real change only. Callers that also changed the history or the page therefore emit
// state_changed themselves.
void CNefoeditDoc::SetModifiedFlag(bool on) {
  if (modified == on) return;
  modified = on;
  emit state_changed();
}

// Pages count from 1 here and from 0 in the model, so page 3 is get_page(2). Pending annotations
// are stored first because they belong to the old image, and the editing model is cleared before
// the new one is set. A page that has already decoded is finished off by hand at the end, after
// the views were reset.
void CNefoeditDoc::go_to_page(int number) {
  if (!model || number < 1 || number > pages) return;
  store_annotations();
  current = number;
  editing.clear();
  set_current_image(model->get_page(number - 1));
  emit page_changed();
  emit state_changed();
  GP<NefoFile> owner = model->file_of(image);
  if (owner && owner->get_status().decoded) page_decoded(number - 1, image);
  report_early_failure(number - 1);
}

// Reached both from the receiver and directly, when a page had decoded before it was shown. The
// page count and the current number are refreshed from the model, since the number held until then
// may be provisional. If the file's URL maps to index 4, the current page becomes 5 and only a
// report numbered 4 goes on.
void CNefoeditDoc::page_decoded(int number, const GP<NefoImage>& decoded) {
  if (!model || decoded != image) return; // closed, or another page is shown now
  pages = model->get_pages_num();
  GP<NefoFile> owner = model->file_of(image);
  if (owner) {
    const int shown = model->url_to_page(owner->get_url());
    if (shown >= 0) current = shown + 1;
  }
  if (number != current - 1) return;
  shown_a_page = true;
  read_annotations(true, true, true);
  show_warnings();
  emit state_changed();
  emit page_loaded(current);
}

void CNefoeditDoc::show_warnings() {
  // What the decoding found wrong without failing the page (a refused
  // include, damaged annotation text) is said in the status bar; Page
  // information lists all of it.
  const std::string line = page_warning_status(page_warnings(image.get()));
  CNefoeditApp* app = CNefoeditApp::instance();
  QMainWindow* main = app ? app->main_window() : nullptr;
  if (!line.empty() && main) main->statusBar()->showMessage(QString::fromUtf8(line.c_str()));
}

// The call is queued so that its message box opens from the event loop, after the caller has
// finished setting up. The image is captured with it: if another page is shown by then,
// page_failed drops the report. A decoding that was stopped on purpose is not a failure to report.
void CNefoeditDoc::report_early_failure(int number) {
  GP<NefoFile> owner = model ? model->file_of(image) : nullptr;
  if (!owner) return;
  const NefoFile::Status status = owner->get_status();
  if (!status.failed || status.stopped) return;
  QMetaObject::invokeMethod(
      this, [this, number, shown = image] { page_failed(number, shown); }, Qt::QueuedConnection);
}

void CNefoeditDoc::page_failed(int number, const GP<NefoImage>& failed) {
  if (!model || failed != image || failure_reported == image) return;
  // Set before the box opens, because the box runs its own event loop and a second report for the
  // same page could arrive meanwhile.
  failure_reported = image;
  emit page_load_failed(number + 1);
  GP<NefoFile> owner = model->file_of(image);
  const QString reason = owner ? receiver->failure_reason(owner->get_url()) : QString();
  QMessageBox box(QMessageBox::Critical, "Error",
                  QString("Failed to decode page %1").arg(number + 1), QMessageBox::Ok,
                  dialog_owner());
  box.setObjectName("decode_error");
  const std::string details =
      failure_text::details(reason.toStdString(), failure_text::Content::Unknown,
                            QDir::toNativeSeparators(path_name).toStdString());
  box.setInformativeText((reason.isEmpty() ? QString() : reason + "\n") +
                         QString::fromStdString(details));
  widen_details(box);
  box.exec();
  // A document whose first page never showed has nothing to keep open.
  if (!shown_a_page) emit open_failed();
}

void CNefoeditDoc::page_progress(const GP<NefoImage>& decoding) {
  if (!model || decoding != image) return;
  emit picture_changed();
}

QString CNefoeditDoc::build_annotation_text() const {
  if (!image) return QString();
  return from_gstring(editing.text());
}

// Loads the page's annotation text into the editing model and then tells the views. The reset
// signal goes out before the layout signal, so views drop what they held for the old page before
// they lay out the new one.
void CNefoeditDoc::read_annotations(bool refresh, bool relayout, bool reset_views) {
  if (!image) return;
  const bool was_editable = editing.editable();
  if (!editing.read(image->get_annotation(), image->annotation_damaged != 0)) {
    // Text that does not parse: shown without hyperlinks, never rewritten.
    if (refresh) emit relayout ? layout_changed() : picture_changed();
    return;
  }
  // A page just read starts a new history.
  if (!was_editable) emit state_changed();
  if (!refresh) return;
  if (reset_views) emit page_changed();
  if (relayout)
    emit layout_changed();
  else
    emit picture_changed();
}

// The edited text goes into the image at once. The explicit state_changed is needed because
// SetModifiedFlag is silent from the second edit on, while the history has still grown.
void CNefoeditDoc::record_edit(const QString& description, UndoKind kind) {
  if (!editing.record_edit(description.toUtf8().constData(), kind)) return;
  image->set_annotation(editing.page_text());
  SetModifiedFlag(true);
  emit state_changed();
}

void CNefoeditDoc::undo(int steps) {
  show_step(editing.undo(steps));
}

void CNefoeditDoc::redo(int steps) {
  show_step(editing.redo(steps));
}

// Without a step there was nothing to undo or redo, and nothing changes. A step of kind Nothing
// has no visible effect but still rewrites the text and marks the document modified.
void CNefoeditDoc::show_step(std::optional<UndoKind> kind) {
  if (!kind) return;
  image->set_annotation(editing.page_text());
  if (*kind == UndoKind::Relayout)
    emit layout_changed();
  else if (*kind != UndoKind::Nothing)
    emit picture_changed();
  SetModifiedFlag(true);
  emit state_changed();
}

// Leaves the image alone when its text could not be read for editing, so damaged text is kept as
// it was, and when neither the editing model nor the image records a change.
void CNefoeditDoc::store_annotations() {
  if (!image || !editing.editable()) return;
  if (!editing.changed() && image->annotations_changed.load() == 0) return;
  image->set_annotation(editing.store());
}

// All bytes are gathered before the target is touched, so an exception up to that point leaves an
// existing file as it was. A bundle needs its whole pool to have arrived; any other document is
// written from its one file.
void CNefoeditDoc::write_document(const QString& path) {
  if (!model) G_THROW("The document is closed.");
  store_annotations();
  GP<GCArray> bytes;
  if (model->is_bundle()) {
    if (!pool || !pool->is_eof())
      G_THROW("Can't save the document because it is not available fully yet.");
    bytes = model->get_document_data(true);
  } else {
    GP<NefoFile> file = model->get_file(model->get_url());
    if (!file) G_THROW("Can't save the document because it is not available fully yet.");
    bytes = file->get_data(true);
  }
  const QByteArray local = QFile::encodeName(path);
  write_file_atomically(QFile::encodeName(local).constData(), bytes->data(), bytes->size());
}

bool CNefoeditDoc::save() {
  if (slide_show_running()) return false;
  if (!has_file) return save_as();
  try {
    write_document(path_name);
    SetModifiedFlag(false);
    return true;
  } catch (const GException& e) {
    show_error(QString::fromUtf8(e.get_message()));
  }
  return false;
}

// The file is written first. If that fails, the document keeps its old name and its modified flag.
// For a conversion of scan.png the dialog starts at scan.png.nefo.
bool CNefoeditDoc::save_as() {
  if (slide_show_running()) return false;
  // A converted document starts from its image's name with the extension
  // that opens it again.
  const QString start = has_file ? path_name : path_name + ".nefo";
  const QString chosen = QFileDialog::getSaveFileName(
      dialog_owner(), "Save As", start, "Nefo Files (*.nefo *.nef);;iw44 Files (*.iw44 *.iw4)",
      nullptr, QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return false;
  try {
    write_document(chosen);
  } catch (const GException& e) {
    show_error(QString::fromUtf8(e.get_message()));
    return false;
  }
  // Name, title and the recent-file list change only once the file exists.
  path_name = chosen;
  title = QFileInfo(chosen).fileName();
  has_file = true;
  SetModifiedFlag(false);
  emit state_changed();
  emit path_changed();
  return true;
}

// Dismissing the box without choosing a button counts as Cancel, and the document stays open.
bool CNefoeditDoc::SaveModified() {
  if (!modified) return true;
  QMessageBox box(QMessageBox::Warning, "Orvex", ("Save Changes to " + title).left(511),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialog_owner());
  box.setObjectName("save_changes_box");
  switch (box.exec()) {
  case QMessageBox::Yes:
    return save(); // a failed save keeps the document open
  case QMessageBox::No:
    return true;
  default:
    return false;
  }
}
