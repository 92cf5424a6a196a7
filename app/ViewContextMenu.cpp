/*
 * Builds a fresh menu at each opening, with check marks and enabled states taken from the view,
 * its document and the application at that moment. popup shows the menu, and a chosen item calls
 * run, which makes the view's window the active one, refreshes the document commands and triggers
 * the one with the same id. The states set in build therefore only shape what the user sees;
 * whether a command really runs is decided again in run.
 */
#include "ViewContextMenu.h"

#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "SlideShow.h"
#include "ViewEditor.h"
#include "model/CommandIds.h"
#include "model/CommandTable.h"
#include "model/PageNavigation.h"
#include "model/ViewCommandIds.h"
#include "print/PrintJob.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include <functional>

#include <initializer_list>
#include <memory>

namespace {
// Gives null while there is no application object or main window, so callers test the result.
DocumentCommands* commands() {
  CNefoeditApp* app = CNefoeditApp::instance();
  return app && app->main_window() ? app->main_window()->findChild<DocumentCommands*>() : nullptr;
}

SlideShow* slide_show() {
  DocumentCommands* c = commands();
  return c ? c->slide_show() : nullptr;
}

// A command with its context-menu text; 0 is a separator.
QAction* add_item(QMenu* menu, int id, CNefoeditView* view) {
  if (!id) return menu->addSeparator();
  QAction* action = menu->addAction(QString::fromUtf8(context_menu_text(id)));
  action->setData(id);
  // The view is the connection's context object: if it is destroyed, the connection goes too, and
  // the captured pointer is not used afterwards.
  QObject::connect(action, &QAction::triggered, view,
                   [view, id] { ViewContextMenu::run(view, id); });
  return action;
}

QMenu* add_submenu(QMenu* top, const char* title, std::initializer_list<int> ids,
                   CNefoeditView* view) {
  QMenu* sub = top->addMenu(QString::fromUtf8(title));
  for (int id : ids) add_item(sub, id, view);
  return sub;
}

// Gives 0 for a zoom code without a menu item; build skips actions whose id is 0, so no zoom is
// then checked.
int zoom_command(int code) {
  switch (code) {
  case zoom::Z300:
    return cmd::Zoom300;
  case zoom::Z150:
    return cmd::Zoom150;
  case zoom::Z100:
    return cmd::Zoom100;
  case zoom::Z75:
    return cmd::Zoom75;
  case zoom::Z50:
    return cmd::Zoom50;
  case zoom::Z25:
    return cmd::Zoom25;
  case zoom::FitWidth:
    return cmd::FitWidth;
  case zoom::FitPage:
    return cmd::FitPage;
  }
  return 0;
}

int mode_command(int mode) {
  switch (mode) {
  case CNefoeditView::Color:
    return cmd::ModeColor;
  case CNefoeditView::BlackAndWhite:
    return cmd::ModeBlackAndWhite;
  case CNefoeditView::Foreground:
    return cmd::ModeForeground;
  case CNefoeditView::Background:
    return cmd::ModeBackground;
  }
  return 0;
}

// Goes down into submenus, visiting a submenu's own title action before its entries.
void for_each_action(QMenu* menu, const std::function<void(QAction*)>& visit) {
  for (QAction* action : menu->actions()) {
    visit(action);
    if (action->menu()) for_each_action(action->menu(), visit);
  }
}
} // namespace

QMenu* ViewContextMenu::build(CNefoeditView* view, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("view_context_menu");
  add_submenu(menu, "Display",
              {cmd::ModeColor, cmd::ModeBlackAndWhite, cmd::ModeForeground, cmd::ModeBackground},
              view);
  add_submenu(menu, "Zoom",
              {cmd::Zoom300, cmd::Zoom150, cmd::Zoom100, cmd::Zoom75, cmd::Zoom50, cmd::Zoom25, 0,
               cmd::ZoomIn, cmd::ZoomOut, 0, cmd::FitWidth, cmd::FitPage},
              view);
  add_submenu(menu, "Navigate",
              {cmd::NextPage, cmd::PreviousPage, cmd::Forward10Pages, cmd::Back10Pages,
               cmd::FirstPage, cmd::LastPage, cmd::GotoPage},
              view);
  menu->addSeparator();
  QMenu* links = add_submenu(menu, "Hyperlinks", {cmd::HyperlinkEdit, cmd::HyperlinkDelete}, view);
  menu->addSeparator();
  for (int id : {cmd::Refresh, cmd::FilePrint, cmd::PageInformation}) add_item(menu, id, view);

  const CNefoeditDoc* doc = view->document();
  const int current = doc->current_page(), count = doc->page_count();
  const bool show = CNefoeditApp::instance() && CNefoeditApp::instance()->state().slide_show_active;
  const int mode = mode_command(view->display_mode()), zoom = zoom_command(view->zoom_code());
  // The editor's current link counts only while it still belongs to the document and no drag or
  // other pointer operation is under way.
  const bool hyperlink_selected =
      doc->has_link(view->editor()->current_link()) && !view->pointer_operation_in_progress();
  const bool print_available = !PrintJob::running();
  for_each_action(menu, [&](QAction* action) {
    const int id = action->data().toInt();
    // Separators and submenu titles carry no data, which reads as 0.
    if (!id) return;
    if (id == mode || id == zoom) {
      // Only the mode and zoom in force become checkable, so the other items stay plain.
      action->setCheckable(true);
      action->setChecked(true);
    }
    switch (id) {
    case cmd::FirstPage:
    case cmd::PreviousPage:
      action->setEnabled(current != 1);
      break;
    case cmd::LastPage:
    case cmd::NextPage:
      action->setEnabled(current != count);
      break;
    case cmd::Forward10Pages:
      // Pages count from 1, and a jump must land on an existing page: with 25 pages, page 15 can
      // still go forward to 25, but page 16 cannot.
      action->setEnabled(current + 10 <= count);
      break;
    case cmd::Back10Pages:
      // The lowest page that can jump back is 11, which lands on page 1.
      action->setEnabled(current > 10);
      break;
    case cmd::GotoPage:
      action->setEnabled(count > 1);
      break;
    case cmd::HyperlinkEdit:
    case cmd::HyperlinkDelete:
      action->setEnabled(hyperlink_selected && !show);
      break;
    case cmd::FilePrint:
      action->setEnabled(print_available && !show);
      break;
    case cmd::PageInformation:
      action->setEnabled(!show);
      break;
    }
  });
  // The submenu's title has no id and was passed over by the loop, so it is grayed here.
  links->menuAction()->setEnabled(!show);
  return menu;
}

void ViewContextMenu::popup(CNefoeditView* view, const QPoint& global) {
  if (SlideShow* show = slide_show()) show->show_pointer();
  // The chosen item runs its command from inside exec.
  const std::unique_ptr<QMenu> menu(build(view));
  // An override cursor takes precedence over the view's own hand or cross cursor. exec returns
  // only when the menu closes, and the restore must match this call or the arrow would stay on the
  // whole application.
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  menu->exec(global);
  QGuiApplication::restoreOverrideCursor();
}

void ViewContextMenu::run(CNefoeditView* view, int id) {
  DocumentCommands* c = commands();
  if (!c || !view) return;
  // The commands act on the active document window: make it this view's.
  if (!CNefoeditApp::instance()->state().slide_show_active) {
    // The view may be nested several widgets deep, so the search climbs its parents to the
    // enclosing MDI window. A window that is already active is left alone.
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
      auto* frame = qobject_cast<QMdiSubWindow*>(w);
      if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() != frame) {
        frame->mdiArea()->setActiveSubWindow(frame);
        break;
      }
    }
  }
  // The states must be refreshed after the switch of windows, or the test below could use those of
  // the formerly active document. A disabled command is silently not run.
  c->update_states();
  QAction* action = c->action(id);
  if (action && action->isEnabled()) action->trigger();
}
