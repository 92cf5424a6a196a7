#include "ViewContextMenu.h"

#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "DocumentCommands.h"
#include "SlideShow.h"
#include "ViewEditor.h"
#include "model/CommandIds.h"
#include "model/PageNavigation.h"
#include "model/ViewCommandIds.h"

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
struct Item {
  int id; // 0: separator
  const char* text;
};

DocumentCommands* commands() {
  CNefoeditApp* app = CNefoeditApp::instance();
  return app && app->main_window() ? app->main_window()->findChild<DocumentCommands*>() : nullptr;
}

SlideShow* slide_show() {
  DocumentCommands* c = commands();
  return c ? c->slide_show() : nullptr;
}

QAction* add_item(QMenu* menu, const Item& item, CNefoeditView* view) {
  if (!item.id) return menu->addSeparator();
  QAction* action = menu->addAction(QString::fromUtf8(item.text));
  action->setData(item.id);
  QObject::connect(action, &QAction::triggered, view,
                   [view, id = item.id] { ViewContextMenu::run(view, id); });
  return action;
}

QMenu* add_submenu(QMenu* top, const char* title, std::initializer_list<Item> items,
                   CNefoeditView* view) {
  QMenu* sub = top->addMenu(QString::fromUtf8(title));
  for (const Item& item : items) add_item(sub, item, view);
  return sub;
}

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
              {{cmd::ModeColor, "&Color"},
               {cmd::ModeBlackAndWhite, "&Black && white"},
               {cmd::ModeForeground, "&Foreground"},
               {cmd::ModeBackground, "Back&ground"}},
              view);
  add_submenu(menu, "Zoom",
              {{cmd::Zoom300, "300%"},
               {cmd::Zoom150, "150%"},
               {cmd::Zoom100, "100%"},
               {cmd::Zoom75, "75%"},
               {cmd::Zoom50, "50%"},
               {cmd::Zoom25, "25%"},
               {0, nullptr},
               {cmd::ZoomIn, "Zoom &in"},
               {cmd::ZoomOut, "Zoom &out"},
               {0, nullptr},
               {cmd::FitWidth, "Fit &width"},
               {cmd::FitPage, "Fit &page"}},
              view);
  add_submenu(menu, "Navigate",
              {{cmd::NextPage, "Next Page"},
               {cmd::PreviousPage, "Previous Page"},
               {cmd::Forward10Pages, "+10 Pages"},
               {cmd::Back10Pages, "-10 Pages"},
               {cmd::FirstPage, "First Page"},
               {cmd::LastPage, "Last Page"},
               {cmd::GotoPage, "Goto Page..."}},
              view);
  menu->addSeparator();
  QMenu* links = add_submenu(
      menu, "Hyperlinks", {{cmd::HyperlinkEdit, "&Edit"}, {cmd::HyperlinkDelete, "&Delete"}}, view);
  menu->addSeparator();
  add_item(menu, {cmd::Refresh, "Refresh..."}, view);
  add_item(menu, {cmd::FilePrint, "&Print..."}, view);
  add_item(menu, {cmd::PageInformation, "Page &information"}, view);

  const CNefoeditDoc* doc = view->document();
  const int current = doc->current_page(), count = doc->page_count();
  const bool show = CNefoeditApp::instance() && CNefoeditApp::instance()->state().slide_show_active;
  const int mode = mode_command(view->display_mode()), zoom = zoom_command(view->zoom_code());
  // Printing is not available yet.
  const bool hyperlink_selected =
      doc->has_link(view->editor()->current_link()) && !view->pointer_operation_in_progress();
  const bool print_available = false;
  for_each_action(menu, [&](QAction* action) {
    const int id = action->data().toInt();
    if (!id) return;
    if (id == mode || id == zoom) {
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
      action->setEnabled(current + 10 <= count);
      break;
    case cmd::Back10Pages:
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
  links->menuAction()->setEnabled(!show);
  return menu;
}

void ViewContextMenu::popup(CNefoeditView* view, const QPoint& global) {
  if (SlideShow* show = slide_show()) show->show_pointer();
  // The chosen item runs its command from inside exec.
  const std::unique_ptr<QMenu> menu(build(view));
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  menu->exec(global);
  QGuiApplication::restoreOverrideCursor();
}

void ViewContextMenu::run(CNefoeditView* view, int id) {
  DocumentCommands* c = commands();
  if (!c || !view) return;
  // The commands act on the active document window: make it this view's.
  if (!CNefoeditApp::instance()->state().slide_show_active) {
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
      auto* frame = qobject_cast<QMdiSubWindow*>(w);
      if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() != frame) {
        frame->mdiArea()->setActiveSubWindow(frame);
        break;
      }
    }
  }
  c->update_states();
  QAction* action = c->action(id);
  if (action && action->isEnabled()) action->trigger();
}
