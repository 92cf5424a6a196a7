/*
 * Connects the menu and toolbar commands to the active document window. Each command id has one
 * QAction, found or made by add(), and triggering it calls run(), which looks up the active frame
 * and view afresh. update_states() sets the menus, enabling, check marks and page pane from that
 * view; it runs when a window is activated, a menu opens, or a watched document or view reports a
 * change. While a slide show runs, its own view and home window stand in for the active ones.
 */
#include "DocumentCommands.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "CPageInfoDlg.h"
#include "SlideShow.h"
#include "ViewEditor.h"
#include "model/CommandIds.h"
#include "model/CommandTable.h"
#include "model/PageNavigation.h"
#include "model/ViewCommandIds.h"
#include "print/PrintCommand.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace {
struct ZoomCommand {
  int id, code;
};
// This table drives creation, dispatch and check marks alike, so a new row needs no further code
// in run() or update_states(), only a place in a menu.
constexpr ZoomCommand kZooms[] = {
    {cmd::Zoom300, zoom::Z300},      {cmd::Zoom150, zoom::Z150},    {cmd::Zoom100, zoom::Z100},
    {cmd::Zoom75, zoom::Z75},        {cmd::Zoom50, zoom::Z50},      {cmd::Zoom25, zoom::Z25},
    {cmd::FitWidth, zoom::FitWidth}, {cmd::FitPage, zoom::FitPage},
};
struct ModeCommand {
  int id, mode;
};
struct ToolCommand {
  int id, tool;
};
constexpr ToolCommand kTools[] = {{cmd::HyperlinkRect, CNefoeditView::Rectangle},
                                  {cmd::HyperlinkOval, CNefoeditView::Oval},
                                  {cmd::HyperlinkPolygon, CNefoeditView::Polygon},
                                  {cmd::EditMode, CNefoeditView::Edit},
                                  {cmd::PanMode, CNefoeditView::Pan}};
// Unlike the zooms and tools, these ids are also listed by hand in the constructor's first add()
// loop. A mode missing there would make action() return null, which the constructor dereferences.
constexpr ModeCommand kModes[] = {{cmd::ModeColor, CNefoeditView::Color},
                                  {cmd::ModeBlackAndWhite, CNefoeditView::BlackAndWhite},
                                  {cmd::ModeBackground, CNefoeditView::Background},
                                  {cmd::ModeForeground, CNefoeditView::Foreground}};
struct PageCommand {
  int id;
  nav::Command command;
};
// These ids too must be passed to add() by hand in the constructor, because update_states() uses
// action(p.id) unchecked.
constexpr PageCommand kPages[] = {
    {cmd::NextPage, nav::Command::Next},
    {cmd::PreviousPage, nav::Command::Previous},
    {cmd::Forward10Pages, nav::Command::Forward10},
    {cmd::Back10Pages, nav::Command::Back10},
    {cmd::FirstPage, nav::Command::First},
    {cmd::LastPage, nav::Command::Last},
};
} // namespace

// The page pane is the second status pane. With fewer panes it is null, and update_states() then
// returns before it touches menus or actions.
DocumentCommands::DocumentCommands(CMainFrame* main)
    : QObject(main), main(main), menu_bar(main->menuBar()), status_bar(main->statusBar()),
      mdi(main->mdi_area()),
      page_pane(main->status_panes().size() > 1 ? main->status_panes()[1] : nullptr),
      show(new SlideShow(this)) {
  // The document menus' commands; toolbar commands reuse the main window's
  // actions.
  for (int id : {cmd::FileClose, cmd::FileSave, cmd::FilePrint, cmd::FileSaveAs, cmd::ModeColor,
                 cmd::ModeBlackAndWhite, cmd::ModeBackground, cmd::ModeForeground})
    add(id);
  // setShortcuts() replaces whatever shortcut the action had, so this has to follow add().
  action(cmd::FileClose)->setShortcuts({QKeySequence("Ctrl+W"), QKeySequence("Ctrl+F4")});
  for (const ZoomCommand& z : kZooms) add(z.id);
  for (int id : {cmd::ZoomIn, cmd::ZoomOut, cmd::Refresh, cmd::NextPage, cmd::PreviousPage,
                 cmd::Forward10Pages, cmd::Back10Pages, cmd::FirstPage, cmd::LastPage,
                 cmd::GotoPage, cmd::BeginSlideShow, cmd::EndSlideShow, cmd::PageInformation})
    add(id);
  // Going through run() gives the show's own page turns the same limits as the Next Page command.
  connect(show, &SlideShow::next_page_requested, this, [this] { run(cmd::NextPage); });
  connect(show, &SlideShow::ended, this, &DocumentCommands::update_states);
  for (const ToolCommand& t : kTools) {
    add(t.id)->setCheckable(true);
    action(t.id)->setIconVisibleInMenu(false);
  }
  add(cmd::HyperlinkEdit);
  add(cmd::HyperlinkDelete);
  for (const ModeCommand& m : kModes) {
    action(m.id)->setCheckable(true);
    // The style draws a checked item's icon instead of its check mark.
    action(m.id)->setIconVisibleInMenu(false);
  }
  for (const ZoomCommand& z : kZooms) action(z.id)->setCheckable(true);

  // An id of 0 makes a separator; other ids must have been through add() already. The menus are
  // only collected here, and show_document_menus() puts them into the bar.
  auto make_menu = [&](const char* title, std::initializer_list<int> ids) {
    auto* menu = new QMenu(title, main);
    for (int id : ids) {
      if (id)
        menu->addAction(action(id));
      else
        menu->addSeparator();
    }
    connect(menu, &QMenu::aboutToShow, this, &DocumentCommands::update_states);
    menus.push_back(menu);
  };
  make_menu("&Display",
            {cmd::ModeColor, cmd::ModeBlackAndWhite, cmd::ModeForeground, cmd::ModeBackground, 0,
             cmd::Refresh, 0, cmd::BeginSlideShow, cmd::EndSlideShow, 0, cmd::PageInformation});
  make_menu("&Zoom", {cmd::Zoom300, cmd::Zoom150, cmd::Zoom100, cmd::Zoom75, cmd::Zoom50,
                      cmd::Zoom25, 0, cmd::ZoomIn, cmd::ZoomOut, 0, cmd::FitWidth, cmd::FitPage});
  make_menu("&Hyper Links", {cmd::HyperlinkRect, cmd::HyperlinkOval, cmd::HyperlinkPolygon, 0,
                             cmd::EditMode, cmd::PanMode});
  make_menu("&Navigate", {cmd::NextPage, cmd::PreviousPage, cmd::Forward10Pages, cmd::Back10Pages,
                          cmd::FirstPage, cmd::LastPage, 0, cmd::GotoPage});
  for (int id : {cmd::WindowCascade, cmd::WindowTile, cmd::WindowArrange}) add(id);
  make_menu("&Window", {cmd::WindowCascade, cmd::WindowTile, cmd::WindowArrange});
  // Below the arrangement commands, one entry per document window.
  QMenu* windows = menus.back();
  // The entries are rebuilt at each opening, as windows come, go and change their titles. Two
  // windows give "&1 title" and "&2 title", so the digit selects the window from the keyboard.
  connect(windows, &QMenu::aboutToShow, this, [this, windows] {
    for (QAction* entry : window_entries) windows->removeAction(entry);
    qDeleteAll(window_entries);
    window_entries.clear();
    if (!mdi) return;
    const QList<QMdiSubWindow*> list = mdi->subWindowList();
    // The separator is kept in the same list, so the next opening removes it too and separators
    // don't pile up.
    if (!list.isEmpty()) window_entries.push_back(windows->addSeparator());
    for (int i = 0; i < list.size(); ++i) {
      QMdiSubWindow* window = list[i];
      QAction* entry = windows->addAction(QString("&%1 %2").arg(i + 1).arg(window->windowTitle()));
      entry->setCheckable(true);
      entry->setChecked(window == mdi->activeSubWindow());
      // The entry stays until the next opening and its window may be destroyed before that, hence
      // the guarded pointer.
      connect(entry, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
        if (mdi && window) mdi->setActiveSubWindow(window);
      });
      window_entries.push_back(entry);
    }
  });
  connect(main->mdi_area(), &QMdiArea::subWindowActivated, this, [this] {
    watch_active_window();
    update_states();
  });
  update_states();
}

// Reuses the main window's action for the id if there is one, so that a toolbar button and its
// menu item share their enabled and checked state. Call it once per id: a second call on a reused
// action would connect again and run the command twice per trigger.
QAction* DocumentCommands::add(int id) {
  QAction* a = main->command(id);
  if (!a) {
    a = new QAction(QString::fromUtf8(menu_text(id)), this);
    a->setData(id);
    if (const char* key = command_key(id); *key) a->setShortcut(QKeySequence(key));
  }
  actions[id] = a;
  connect(a, &QAction::triggered, this, [this, id] { run(id); });
  return a;
}

QAction* DocumentCommands::action(int id) const {
  const auto it = actions.find(id);
  return it == actions.end() ? nullptr : it->second;
}

CChildFrame* DocumentCommands::active_frame() const {
  // During a slide show the shown view's window stays the active one.
  if (show->running()) return qobject_cast<CChildFrame*>(show->home());
  // Null when no window is active or the active one is not a CChildFrame; callers treat both as
  // having no document.
  return mdi ? qobject_cast<CChildFrame*>(mdi->activeSubWindow()) : nullptr;
}

CNefoeditView* DocumentCommands::active_view() const {
  if (show->running()) return show->view();
  CChildFrame* frame = active_frame();
  return frame ? qobject_cast<CNefoeditView*>(frame->widget()) : nullptr;
}

void DocumentCommands::watch_active_window() {
  CChildFrame* frame = active_frame();
  // Activation is reported at each switch between windows. Without this mark, every return to a
  // window would add further connections, and one change would call update_states() several times.
  if (!frame || frame->property("orvex_watched").toBool()) return;
  frame->setProperty("orvex_watched", true);
  connect(frame->document(), &CNefoeditDoc::state_changed, this, &DocumentCommands::update_states);
  if (CNefoeditView* view = active_view())
    connect(view, &CNefoeditView::view_state_changed, this, &DocumentCommands::update_states);
}

void DocumentCommands::run(int id) {
  CChildFrame* frame = active_frame();
  CNefoeditView* view = active_view();
  if (!frame || !view) return;
  CNefoeditDoc* doc = frame->document();
  const bool showing = show->running();
  if (id == cmd::FileClose) {
    // The window asks about unsaved changes and may stay.
    if (!showing) frame->close();
    // Returns at once, so that frame, view and doc are not used after a close that may have taken
    // the window away.
    return;
  }
  if (id == cmd::FilePrint) {
    if (!showing) run_print_command(view, main);
    return;
  }
  for (const ToolCommand& t : kTools)
    if (t.id == id && !showing) view->set_pointer_tool(t.tool);
  if (id == cmd::HyperlinkEdit) view->editor()->edit_current();
  if (id == cmd::HyperlinkDelete) view->editor()->delete_current();
  if (id == cmd::FileSave) doc->save();
  if (id == cmd::FileSaveAs) doc->save_as();
  for (const ModeCommand& m : kModes)
    if (m.id == id) view->set_display_mode(m.mode);
  for (const ZoomCommand& z : kZooms)
    if (z.id == id) view->set_zoom(z.code);
  if (id == cmd::ZoomIn) view->set_zoom(zoom::In);
  if (id == cmd::ZoomOut) view->set_zoom(zoom::Out);
  if (id == cmd::Refresh) view->update();
  for (const PageCommand& p : kPages) {
    if (p.id != id) continue;
    const int count = doc->page_count(), current = doc->current_page();
    // Tested again here because next_page_requested calls run() directly, whatever the action's
    // enabled state.
    if (!nav::enabled(p.command, current, count, showing)) return;
    // Next on the last page, say 12 of 12, ends the slide show, provided nav::enabled() let it
    // through.
    if (showing && p.command == nav::Command::Next && current == count) show->end();
    const int next = nav::target(p.command, current, count);
    if (next != current) doc->go_to_page(next);
  }
  if (id == cmd::GotoPage) goto_page();
  if (id == cmd::BeginSlideShow) {
    QList<QAction*> shortcuts;
    for (auto& [command, a] : actions) shortcuts.append(a);
    show->begin(view, shortcuts);
  }
  if (id == cmd::EndSlideShow) show->end();
  if (id == cmd::PageInformation)
    CPageInfoDlg::show_for(doc->page().get(), showing ? show->window() : main);
  update_states();
}

void DocumentCommands::goto_page() {
  CChildFrame* frame = active_frame();
  if (!frame) return;
  CNefoeditDoc* doc = frame->document();
  // A dialog stays above its parent window, so during a slide show the show's window is the parent
  // and the prompt isn't hidden behind it.
  QWidget* owner = SlideShow::active_window() ? SlideShow::active_window() : main;
  int chosen = doc->current_page();
  for (;;) {
    // A fresh dialog each time, holding the number last entered.
    QInputDialog dialog(owner);
    dialog.setObjectName("goto_page_dialog");
    dialog.setWindowTitle("Goto Page");
    dialog.setLabelText("Page Number: ");
    dialog.setInputMode(QInputDialog::IntInput);
    // The range is left wide so that a number that is too large reaches the message below instead
    // of being clipped. With 12 pages, 13 brings the message and a new prompt still holding 13, 12
    // goes to that page, and 0 closes the prompt without moving.
    dialog.setIntRange(0, 2147483647);
    dialog.setIntValue(chosen);
    if (dialog.exec() != QDialog::Accepted) return;
    chosen = dialog.intValue();
    if (chosen <= doc->page_count()) break;
    QMessageBox::critical(owner, "Error",
                          QString("Enter a number 1 to %1 ").arg(doc->page_count()));
  }
  if (chosen != 0 && chosen != doc->current_page()) doc->go_to_page(chosen);
}

void DocumentCommands::show_document_menus(bool on) {
  // update_states() calls this very often. Inserting a second time would take Close itself, by
  // then the second entry, as the insertion point.
  if (on == menus_shown) return;
  menus_shown = on;
  QMenuBar* bar = menu_bar;
  QMenu* file = bar->actions().value(0) ? bar->actions()[0]->menu() : nullptr;
  if (on) {
    // Close, Save and Save As go after Open, the document menus before
    // Help.
    if (file) {
      // All three go before the same old second entry, which keeps their order: Open, X becomes
      // Open, Close, Save, Save As, X. If there is no second entry this is null and insertAction()
      // appends.
      QAction* first = file->actions().value(1);
      file->insertAction(first, action(cmd::FileClose));
      file->insertAction(first, action(cmd::FileSave));
      file->insertAction(first, action(cmd::FileSaveAs));
    }
    // Fetched once before the loop, so the menus land in front of Help in the order they were
    // made.
    QAction* help = bar->actions().value(bar->actions().size() - 1);
    for (QMenu* menu : menus) bar->insertMenu(help, menu);
  } else {
    if (file) {
      file->removeAction(action(cmd::FileClose));
      file->removeAction(action(cmd::FileSave));
      file->removeAction(action(cmd::FileSaveAs));
    }
    // Only the bar's entry goes; the menu itself lives on and is inserted again for the next
    // document.
    for (QMenu* menu : menus) bar->removeAction(menu->menuAction());
  }
}

void DocumentCommands::update_states() {
  // The main window may be going away: its bars go first.
  if (!menu_bar || !status_bar || !mdi || !page_pane) return;
  CChildFrame* frame = active_frame();
  CNefoeditView* view = active_view();
  const bool on = frame && view;
  show_document_menus(on);
  // Enables everything first, and the lines below then take away what doesn't apply, so this must
  // stay ahead of them.
  for (auto& [id, a] : actions) a->setEnabled(on);
  if (!on) {
    page_pane->clear();
    return;
  }
  CNefoeditDoc* doc = frame->document();
  const bool showing = show->running();
  // setChecked() emits toggled but not triggered, so no command runs again from here. It also
  // restores the mark that Qt clears when the user picks an item that is already checked.
  for (const ModeCommand& m : kModes) action(m.id)->setChecked(view->display_mode() == m.mode);
  for (const ZoomCommand& z : kZooms) action(z.id)->setChecked(view->zoom_code() == z.code);
  for (const ToolCommand& t : kTools) action(t.id)->setChecked(view->pointer_tool() == t.tool);
  // Nothing that rebuilds the page's hyperlinks while one is dragged or
  // created.
  const bool busy = view->pointer_operation_in_progress();
  const bool link = view->document()->has_link(view->editor()->current_link());
  action(cmd::HyperlinkEdit)->setEnabled(link && !busy && !showing);
  action(cmd::HyperlinkDelete)->setEnabled(link && !busy && !showing);
  action(cmd::ZoomIn)->setEnabled(view->zoom_code() != zoom::Z300);
  action(cmd::ZoomOut)->setEnabled(view->zoom_code() != zoom::Z25);
  const int count = doc->page_count(), current = doc->current_page();
  // Uses the same nav::enabled() test as run(), so that what the menu offers and what the command
  // accepts agree.
  for (const PageCommand& p : kPages)
    action(p.id)->setEnabled(!busy && nav::enabled(p.command, current, count, showing));
  action(cmd::EndSlideShow)->setEnabled(showing);
  action(cmd::GotoPage)->setEnabled(!busy && count > 1);
  action(cmd::BeginSlideShow)->setEnabled(!busy);
  page_pane->setText(QString("Page %1 of %2").arg(current).arg(count));
}
