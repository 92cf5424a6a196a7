/*
 * Reads the options of a one-shot picture from the command line, then steers the opened document
 * to the wanted page and ends the program. start_grab only makes the connections and returns; the
 * rest runs from the document's page signals, ending in a zero timer that calls finish. The exit
 * code is 0 when the picture was saved and 1 when the page is missing, fails to load or the file
 * cannot be written.
 */
#include "GrabCommand.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"

#include <QApplication>
#include <QMdiArea>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {
// The -1 for an unknown name lets take_grab_options refuse it; in GrabOptions the same value means
// that no mode was asked for.
int mode_of(const QString& name) {
  if (name == "color") return CNefoeditView::Color;
  if (name == "bw") return CNefoeditView::BlackAndWhite;
  if (name == "bg") return CNefoeditView::Background;
  if (name == "fg") return CNefoeditView::Foreground;
  return -1;
}

void finish(CNefoeditApp& app, const GrabOptions& options, CNefoeditView* view) {
  // Pending layout and paint events are handled first, then the view is painted at once, so that
  // the picture shows the new zoom and page.
  QApplication::processEvents();
  view->repaint();
  const QPixmap picture = app.main_window()->grab();
  const bool saved = picture.save(options.output, "PNG");
  if (!saved) std::fprintf(stderr, "orvex: cannot write %s\n", qPrintable(options.output));
  QCoreApplication::exit(saved ? 0 : 1);
}
} // namespace

// Words that are not grab options are kept in order in rest. arguments is replaced only on
// success, so after an error it still holds the full list.
QString take_grab_options(QStringList& arguments, GrabOptions& options) {
  QStringList rest;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString a = arguments[i];
    // Takes the word after the option and moves i past it; at the end of the list it returns false
    // and leaves out alone.
    auto value = [&](QString& out) {
      if (i + 1 >= arguments.size()) return false;
      out = arguments[++i];
      return true;
    };
    QString v;
    bool ok = true;
    if (a == "--grab") {
      options.active = value(options.output) && !options.output.isEmpty();
      if (!options.active) return "--grab needs an output file";
    } else if (a == "--page") {
      options.page = value(v) ? v.toInt(&ok) : 0;
      if (!ok || options.page < 1) return "--page needs a number from 1";
    } else if (a == "--zoom") {
      options.zoom = value(v) ? v.toInt(&ok) : 0;
      if (!ok || options.zoom < 40030 || options.zoom > 40037)
        return "--zoom needs a code 40030..40037";
    } else if (a == "--mode") {
      options.mode = value(v) ? mode_of(v) : -1;
      if (options.mode < 0) return "--mode is color, bw, bg or fg";
    } else if (a == "--size") {
      const QStringList parts = value(v) ? v.split('x') : QStringList();
      int w = 0, h = 0;
      if (parts.size() == 2) {
        w = parts[0].toInt(&ok);
        if (ok) h = parts[1].toInt(&ok);
      }
      // "800x600" gives 800 and 600. "800" alone splits into one part, so w and h stay 0 and fail
      // the lower limit even though ok is still true.
      if (!ok || w < 100 || h < 100) return "--size needs WxH";
      options.size = QSize(w, h);
    } else {
      rest << a;
    }
  }
  if (!options.active &&
      (options.page != 1 || options.zoom || options.mode >= 0 || options.size.isValid()))
    return "--page, --zoom, --mode and --size go with --grab";
  arguments = rest;
  return QString();
}

bool start_grab(CNefoeditApp& app, const GrabOptions& options) {
  CMainFrame* main = app.main_window();
  if (options.size.isValid()) main->resize(options.size);
  auto* frame = qobject_cast<CChildFrame*>(main->mdi_area()->activeSubWindow());
  if (!frame) return false;
  frame->showMaximized();
  auto* view = qobject_cast<CNefoeditView*>(frame->widget());
  CNefoeditDoc* doc = frame->document();
  if (!view) return false;
  if (options.mode >= 0) view->set_display_mode(options.mode);
  // Called with the number of each page that has loaded. For page 3 of 5 it first gets 1 and calls
  // go_to_page(3), then gets 3 and goes on to the zoom. For page 9 of 5 it reports the page count
  // and exits with 1. options is copied because the lambda outlives this call.
  auto arrive = [&app, options, view, doc](int page) {
    if (page != options.page) {
      // The first page is in: go on to the wanted one.
      if (page == 1 && options.page <= doc->page_count()) {
        doc->go_to_page(options.page);
        return;
      }
      std::fprintf(stderr, "orvex: the document has %d page(s)\n", doc->page_count());
      QCoreApplication::exit(1);
      return;
    }
    if (options.zoom) view->set_zoom(options.zoom);
    QTimer::singleShot(0, view, [&app, options, view] { finish(app, options, view); });
  };
  QObject::connect(doc, &CNefoeditDoc::page_loaded, view, arrive);
  QObject::connect(doc, &CNefoeditDoc::page_load_failed, view,
                   [](int) { QCoreApplication::exit(1); });
  // The page may have been decoded before the connections were made, and then no signal would
  // announce it.
  if (doc->page_ready()) arrive(doc->current_page());
  return true;
}
