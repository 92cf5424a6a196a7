/*
 * Rewrites a text file every 250 ms with the geometry of the main window, its document windows and
 * the current view. start_window_report sets up the timer only when ORVEX_WINDOW_REPORT is not
 * empty, and each tick runs write_report, which queries the windows afresh and keeps nothing
 * between ticks.
 */
#include "WindowReport.h"

#include "CMainFrame.h"
#include "CNefoeditView.h"
#include "SlideShow.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

namespace {
constexpr int kReportMs = 250;

QString state_of(const QWidget* w) {
  // Qt can keep the maximised state on a minimised window, so minimised is tested first.
  if (w->isMinimized()) return "minimized";
  if (w->isMaximized()) return "maximized";
  if (w->isFullScreen()) return "fullscreen";
  return "normal";
}

QString rect_text(const QRect& r) {
  return QString("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// main X Y W H STATE / area W H / window X Y W H STATE TITLE (in the area's
// coordinates) / view ZOOM VIEW_W VIEW_H PAGE_W PAGE_H SHOWING, for the
// active document's view.
void write_report(CMainFrame* main, const QString& path) {
  // QSaveFile replaces the target only on commit, so a reader finds a whole report, old or new.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  QTextStream out(&file);
  out << "main " << rect_text(main->frameGeometry()) << ' ' << state_of(main) << '\n';
  QMdiArea* mdi = main->mdi_area();
  const QSize area = mdi->viewport()->size();
  out << "area " << area.width() << ' ' << area.height() << '\n';
  for (QMdiSubWindow* w : mdi->subWindowList())
    out << "window " << rect_text(w->geometry()) << ' ' << state_of(w) << ' ' << w->windowTitle()
        << '\n';
  CNefoeditView* view = nullptr;
  if (QMdiSubWindow* active = mdi->activeSubWindow())
    view = qobject_cast<CNefoeditView*>(active->widget());
  // Without a document view in the active window, a running slide show supplies the view.
  if (!view) view = main->findChild<SlideShow*>() ? main->findChild<SlideShow*>()->view() : nullptr;
  if (view) {
    const LayoutRect& page = view->layout_state().page;
    out << "view " << view->zoom_code() << ' ' << view->width() << ' ' << view->height() << ' '
        << page.width() << ' ' << page.height() << ' '
        << (SlideShow::active_window() ? "showing" : "window") << '\n';
  }
  // The stream buffers its text, which must reach the file before the commit.
  out.flush();
  file.commit();
}
} // namespace

void start_window_report(CMainFrame* main) {
  const QString path = qEnvironmentVariable("ORVEX_WINDOW_REPORT");
  if (path.isEmpty()) return;
  // Being a child of the main window, the timer ends with it.
  auto* timer = new QTimer(main);
  QObject::connect(timer, &QTimer::timeout, main, [main, path] { write_report(main, path); });
  timer->start(kReportMs);
}
