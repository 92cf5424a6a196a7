/*
 * Runs the print dialog for a view and turns what was accepted into a print job. run_print_command
 * fills the dialog from the document and the view, reads the page range back and passes it to
 * start_print_job, which adds the view's display mode and the program's printer preferences. The
 * printer is created here, set up by the dialog and then moved into the job.
 */
#include "PrintCommand.h"

#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "PrintJob.h"
#include "model/DisplayPreferences.h"

#include <QCheckBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr char kReduceToFitProperty[] = "orvex_reduce_to_fit";
} // namespace

bool reduce_to_fit_of(const CNefoeditView* view) {
  return view && view->property(kReduceToFitProperty).toBool();
}

bool start_print_job(CNefoeditView* view, std::unique_ptr<QPrinter> printer, int first, int last,
                     bool reduce_to_fit, QWidget* owner) {
  if (!view || !printer || !view->document()->document()) return false;
  // Stored before the job is started, so the view keeps the choice even when PrintJob::start
  // returns null.
  view->setProperty(kReduceToFitProperty, reduce_to_fit);
  PrintOptions options;
  options.first = first;
  options.last = last;
  options.reduce_to_fit = reduce_to_fit;
  options.black_and_white = view->display_mode() == CNefoeditView::BlackAndWhite;
  const DisplayPreferences& preferences = DisplayPreferences::program_wide();
  options.gamma = preferences.effective_printer_gamma();
  options.highest_quality = preferences.printer_hires;
  return PrintJob::start(view->document()->document(), std::move(printer), options, owner);
}

void run_print_command(CNefoeditView* view, QWidget* owner) {
  CNefoeditApp* app = CNefoeditApp::instance();
  if (!view || (app && app->state().slide_show_active) || PrintJob::running()) return;
  CNefoeditDoc* doc = view->document();
  if (!doc->page() || !view->layout_state().laid_out) return;

  // The job takes the printer with every setting the dialog made.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), owner);
  dialog.setObjectName("print_dialog");
  dialog.setMinMax(1, doc->page_count());
  dialog.setFromTo(doc->current_page(), doc->current_page());
  dialog.setPrintRange(QAbstractPrintDialog::PageRange);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  auto* tab = new QWidget;
  tab->setWindowTitle("Options");
  auto* reduce = new QCheckBox("Reduce to Fit", tab);
  reduce->setObjectName("reduce_to_fit");
  // The box starts with the choice start_print_job last stored on this view.
  reduce->setChecked(reduce_to_fit_of(view));
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(reduce);
  layout->addStretch();
  dialog.setOptionTabs({tab});
  if (dialog.exec() != QDialog::Accepted) return;

  // Pages count from 1 and both ends are included. The whole document is printed unless the dialog
  // returns a page range with a start above 0.
  int first = 1, last = doc->page_count();
  if (dialog.printRange() == QAbstractPrintDialog::PageRange && dialog.fromPage() > 0) {
    first = dialog.fromPage();
    // An end before the start is raised to the start: from 5 to 3 prints page 5 alone.
    last = std::max(first, dialog.toPage());
  }
  start_print_job(view, std::move(printer), first, last, reduce->isChecked(), owner);
}
