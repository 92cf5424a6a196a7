// Print (Ctrl+P): the print dialog with the page range preset to the
// current page, copies, and "Reduce to Fit" on an options tab (kept for the
// view's next print), then the print job over the chosen pages.
#pragma once

#include <memory>

class CNefoeditView;
class QPrinter;
class QWidget;

// Runs the command for `view`; nothing during a slide show, without a page,
// before the view is laid out, or while a job runs.
void run_print_command(CNefoeditView* view, QWidget* owner);

// Starts the job for pages `first`..`last` of the view's document on
// `printer` (the job keeps it) with the view's display mode and the
// program's printer preferences; false when it did not start.
bool start_print_job(CNefoeditView* view, std::unique_ptr<QPrinter> printer, int first, int last,
                     bool reduce_to_fit, QWidget* owner);

// The "Reduce to Fit" choice kept with a view.
bool reduce_to_fit_of(const CNefoeditView* view);
