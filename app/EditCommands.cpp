/*
 * Keeps one Edit menu in step with the active document window. Window activation leads to
 * activated, which moves a single state_changed connection to the new document; from then on each
 * change of that document runs update_states and rebuild_lists. That order matters on activation,
 * because rebuild_lists looks for the menu in the bar and update_states is what puts it there. The
 * toolbar's and the lists' actions end in undo or redo, which check again whether the step is
 * allowed. The bar and the window area are guarded pointers, tested before use because they can be
 * gone before this object.
 */
#include "EditCommands.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CNefoeditApp.h"
#include "CNefoeditDoc.h"
#include "CNefoeditView.h"
#include "ViewEditor.h"
#include "model/CommandIds.h"
#include "model/CommandTable.h"
#include "model/ViewCommandIds.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStringDecoder>

#include <algorithm>

namespace {
bool slide_show_running() {
  CNefoeditApp* app = CNefoeditApp::instance();
  return app && app->state().slide_show_active;
}

// Descriptions are 8-bit texts: UTF-8 when they are valid UTF-8, else
// Latin-1.
QString menu_text(const GString& description) {
  // Stateless makes a sequence cut off at the end count as an error too. The bytes C3 A9 decode as
  // one accented letter, while a lone E9 fails as UTF-8 and gives the same letter through Latin-1.
  const QByteArray bytes(static_cast<const char*>(description));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Reuses the main window's action for the id when it has one, so that enabling it here also
// changes the toolbar button. Otherwise makes one that belongs to owner and carries the id as its
// data. The text is set in both cases.
QAction* command_action(CMainFrame* main, int id, QObject* owner) {
  QAction* action = main->command(id);
  if (!action) {
    action = new QAction(owner);
    action->setData(id);
  }
  // The leading :: is needed: inside this namespace the menu_text above hides the global one that
  // takes a command id.
  action->setText(QString::fromUtf8(::menu_text(id)));
  return action;
}
} // namespace

EditCommands::EditCommands(CMainFrame* main)
    : QObject(main), menu_bar(main->menuBar()), mdi(main->mdi_area()) {
  // The toolbar's Undo and Redo buttons are these same actions.
  undo_action = command_action(main, cmd::EditUndo, this);
  undo_action->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
  redo_action = command_action(main, cmd::EditRedo, this);
  redo_action->setShortcut(QKeySequence("Ctrl+Y"));
  connect(undo_action, &QAction::triggered, this, [this] { undo(1); });
  connect(redo_action, &QAction::triggered, this, [this] { redo(1); });

  menu = new QMenu("&Edit", main);
  menu->setObjectName("edit_menu");
  menu->addAction(undo_action);
  menu->addAction(redo_action);
  menu->addSeparator();
  undo_list = menu->addMenu("Undo List");
  undo_list->setObjectName("undo_list");
  redo_list = menu->addMenu("Redo List");
  redo_list->setObjectName("redo_list");
  menu->addSeparator();
  // The page settings a browser applies when it opens the page.
  struct Setting {
    int id;
    void (ViewEditor::*run)();
  };
  // Each command is paired with the ViewEditor method it runs, so a new page setting needs just
  // one more row here.
  const Setting settings[] = {{cmd::StartupMode, &ViewEditor::startup_mode},
                              {cmd::StartupZoom, &ViewEditor::startup_zoom},
                              {cmd::BackgroundColor, &ViewEditor::background_colour},
                              {cmd::Alignment, &ViewEditor::alignment}};
  for (const Setting& s : settings) {
    QAction* a = menu->addAction(QString::fromUtf8(::menu_text(s.id)));
    a->setData(s.id);
    setting_actions.push_back(a);
    // run is copied into the lambda because the settings array ends with the constructor. The view
    // is looked up at the click, so the command follows whichever window is active then.
    connect(a, &QAction::triggered, this, [this, run = s.run] {
      if (CNefoeditView* view = active_view()) (view->editor()->*run)();
    });
  }
  // The slide show and pointer operations are read only when update_states runs, so it runs again
  // each time the menu opens.
  connect(menu, &QMenu::aboutToShow, this, &EditCommands::update_states);

  connect(mdi, &QMdiArea::subWindowActivated, this, &EditCommands::activated);
  // A window may be active already, and no signal would come for it.
  activated();
}

// Null without an active window, and also when the active one is not a CChildFrame, since
// qobject_cast passes null through and rejects other types.
CNefoeditDoc* EditCommands::active_document() const {
  auto* frame = mdi ? qobject_cast<CChildFrame*>(mdi->activeSubWindow()) : nullptr;
  return frame ? frame->document() : nullptr;
}

CNefoeditView* EditCommands::active_view() const {
  auto* frame = mdi ? qobject_cast<CChildFrame*>(mdi->activeSubWindow()) : nullptr;
  return frame ? qobject_cast<CNefoeditView*>(frame->widget()) : nullptr;
}

void EditCommands::activated() {
  // The main window may be going away: its bars go first.
  if (!menu_bar || !mdi) return;
  CNefoeditDoc* doc = active_document();
  if (doc != watched) {
    // Without this the previous document would go on refreshing the menu from the background. On
    // the first call watch is still empty and disconnecting it does nothing.
    disconnect(watch);
    watched = doc;
    if (doc)
      watch = connect(doc, &CNefoeditDoc::state_changed, this, [this] {
        update_states();
        rebuild_lists();
      });
  }
  update_states();
  rebuild_lists();
}

void EditCommands::show_menu(bool on) {
  // update_states calls this on every change; the flag keeps the menu from being inserted again
  // each time.
  if (on == menu_shown) return;
  menu_shown = on;
  if (on) {
    // Right after File.
    QAction* second = menu_bar->actions().value(1);
    // With fewer than two entries in the bar, second is null and insertMenu appends.
    menu_bar->insertMenu(second, menu);
  } else {
    // Takes only the entry out of the bar; the menu and its actions stay for the next document
    // window.
    menu_bar->removeAction(menu->menuAction());
  }
}

void EditCommands::update_states() {
  if (!menu_bar || !mdi) return;
  CNefoeditDoc* doc = active_document();
  show_menu(doc != nullptr);
  // Nothing rebuilds the hyperlinks while one is dragged or created.
  const CNefoeditView* view = active_view();
  // False without a document, which also keeps the doc-> calls below from running on null. A
  // document without a CNefoeditView counts as free.
  const bool free = doc && !(view && view->pointer_operation_in_progress());
  undo_action->setEnabled(free && doc->history().undo_count() > 0);
  redo_action->setEnabled(free && doc->history().redo_count() > 0);
  undo_list->setEnabled(free);
  redo_list->setEnabled(free);
  for (QAction* a : setting_actions)
    a->setEnabled(free && doc->page_ready() && !slide_show_running());
}

void EditCommands::rebuild_lists() {
  if (!menu_bar) return;
  CNefoeditDoc* doc = active_document();
  if (!doc) {
    // Without a document window the menu is not in the bar.
    fill(undo_list, 0, FirstUndoItem, true);
    fill(redo_list, 0, FirstRedoItem, false);
    return;
  }
  // The Edit menu is the second popup of the bar, or the third when a
  // document window puts its own menu in front.
  const QList<QAction*> bar = menu_bar->actions();
  QAction* entry = bar.value(1);
  if (!entry || entry->text() != QLatin1String("&Edit")) entry = bar.value(2);
  QMenu* edit = entry ? entry->menu() : nullptr;
  if (!edit) return;
  // Positions count the separator: Undo 0, Redo 1, separator 2, Undo List 3, Redo List 4. Anything
  // inserted above the lists in the constructor shifts these numbers.
  const QList<QAction*> items = edit->actions();
  QMenu* undo_menu = items.value(3) ? items.value(3)->menu() : nullptr;
  QMenu* redo_menu = items.value(4) ? items.value(4)->menu() : nullptr;
  const UndoRedo& history = doc->history();
  if (undo_menu) fill(undo_menu, history.undo_count(), FirstUndoItem, true);
  if (redo_menu) fill(redo_menu, history.redo_count(), FirstRedoItem, false);
}

// Empties the list, then adds up to MaxListItems steps, each item undoing or redoing everything
// down to itself. With a count of 12, k runs from 9 to 0; each item goes in at the top, so k = 0,
// one step with id first_id, ends up first and k = 9, ten steps, last.
void EditCommands::fill(QMenu* list, int count, int first_id, bool undo_side) {
  for (QAction* old : list->actions()) {
    // list->actions() returned a copy, so removing entries does not disturb the loop.
    list->removeAction(old);
    // The item being triggered may be one of these: deleted once it returned.
    if (old->parent() == list) old->deleteLater();
  }
  CNefoeditDoc* doc = active_document();
  if (!doc) return;
  const UndoRedo& history = doc->history();
  for (int k = std::min(count, MaxListItems) - 1; k >= 0; --k) {
    const GString description =
        undo_side ? history.undo_description(k) : history.redo_description(k);
    auto* item = new QAction(menu_text(description), list);
    item->setData(first_id + k);
    const int steps = k + 1;
    connect(item, &QAction::triggered, this,
            [this, steps, undo_side] { undo_side ? undo(steps) : redo(steps); });
    list->insertAction(list->actions().value(0), item);
  }
}

// Choosing a list item comes here with its step count, the Undo command with 1. update_states does
// not consider the slide show for Undo, so the refusal during one is made here; a drag may also
// have begun since the states were last set.
void EditCommands::undo(int steps) {
  if (slide_show_running()) return;
  if (const CNefoeditView* view = active_view(); view && view->pointer_operation_in_progress())
    return;
  if (CNefoeditDoc* doc = active_document()) doc->undo(steps);
}

void EditCommands::redo(int steps) {
  if (slide_show_running()) return;
  if (const CNefoeditView* view = active_view(); view && view->pointer_operation_in_progress())
    return;
  if (CNefoeditDoc* doc = active_document()) doc->redo(steps);
}
