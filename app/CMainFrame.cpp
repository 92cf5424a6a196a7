/*
 * Builds the main window around an MDI area and keeps its title, menus, tool bar and status bar in
 * step with each other. Actions are made once and stored in a map by command id; the menus and the
 * tool bar look them up there, so one action serves both places and a change of its state shows in
 * both. Title changes of the active document window pass through update_title, and closing the
 * frame first asks the document windows to close.
 */
#include "CMainFrame.h"

#include "ToolbarIcons.h"
#include "WindowArrangement.h"
#include "model/CommandIds.h"
#include "model/CommandTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("main_frame");
  setWindowIcon(QIcon(program_picture(32)));
  mdi = new QMdiArea(this);
  mdi->setObjectName("mdi_area");
  // Windows moved partly out of sight stay reachable.
  mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi);
  // The actions must exist before the menus and the tool bar are built, since both fetch them with
  // command(), which gives nullptr for an id not yet made.
  create_actions();
  create_menu_128();
  create_tool_bar();
  create_status_bar();
  connect(mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
    // The title follows the active window's, also when Save As renames it.
    if (active) {
      // A window can be activated many times; the unique connection keeps update_title from being
      // connected again each time. Qt can check this for a member function but not for a lambda.
      connect(active, &QWidget::windowTitleChanged, this, &CMainFrame::update_title,
              Qt::UniqueConnection);
      connect(active, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::update_title,
              Qt::UniqueConnection);
    }
    // Also reached with a null window, when no document window is active; the title then falls
    // back to the bare program name.
    update_title();
  });
  update_title();
  resize(900, 700);
}

// Uses find because operator[] would insert a null entry for an unknown id.
QAction* CMainFrame::command(int id) const {
  const auto it = actions.find(id);
  return it == actions.end() ? nullptr : it->second;
}

// An id without an entry in the command table still gets an action, with empty text and no
// shortcut. A second call for the same id would replace the map entry, while menus and tool bar
// may hold the first action.
QAction* CMainFrame::make_action(int id) {
  const CommandInfo* info = find_command(id);
  auto* action = new QAction(QString::fromUtf8(info ? info->menu_text : ""), this);
  action->setData(id);
  if (info) {
    action->setToolTip(QString::fromUtf8(info->tool_tip));
    action->setStatusTip(QString::fromUtf8(info->prompt));
    if (*info->key) action->setShortcut(QKeySequence(QString::fromUtf8(info->key)));
  }
  // Commands are enabled by whoever implements them.
  action->setEnabled(false);
  actions[id] = action;
  return action;
}

void CMainFrame::create_actions() {
  // A 0 in the layout stands for a separator and gets no action. The lookup keeps an id that
  // occurs twice from getting a second one.
  for (int id : kToolbarLayout)
    if (id && !command(id)) make_action(id)->setIcon(toolbar_icon(id));
  for (int id : {cmd::SelectSource, cmd::QuickLoad, cmd::CompressionPreferences, cmd::Preferences,
                 cmd::HelpTopics, cmd::Exit, cmd::ViewToolbar, cmd::ViewStatusBar,
                 cmd::WindowCascade, cmd::WindowTile, cmd::WindowArrange})
    make_action(id);
  // The recent-file commands have consecutive ids, so RecentFile1 + 2 is the third entry and
  // reports index 2.
  for (int i = 0; i < cmd::RecentFileCount; ++i) {
    QAction* recent = make_action(cmd::RecentFile1 + i);
    connect(recent, &QAction::triggered, this, [this, i] { emit recent_file_chosen(i); });
  }
  command(cmd::QuickLoad)->setCheckable(true);

  // The frame's own commands.
  QAction* exit = command(cmd::Exit);
  exit->setEnabled(true);
  exit->setShortcut(QKeySequence("Ctrl+Q"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  for (int id : {cmd::ViewToolbar, cmd::ViewStatusBar}) {
    QAction* toggle = command(id);
    toggle->setCheckable(true);
    // Checked before the toggled signals are connected below: tool_bar is still null here, and the
    // handler would use it at once.
    toggle->setChecked(true);
    toggle->setEnabled(true);
  }
  connect(command(cmd::ViewToolbar), &QAction::toggled, this,
          [this](bool on) { tool_bar->setVisible(on); });
  connect(command(cmd::ViewStatusBar), &QAction::toggled, this,
          [this](bool on) { statusBar()->setVisible(on); });
  connect(command(cmd::WindowCascade), &QAction::triggered, this,
          [this] { arrangement::cascade(mdi); });
  connect(command(cmd::WindowTile), &QAction::triggered, this, [this] { mdi->tileSubWindows(); });
  connect(command(cmd::WindowArrange), &QAction::triggered, this,
          [this] { arrangement::arrange_icons(mdi); });
  for (int id : {cmd::WindowCascade, cmd::WindowTile, cmd::WindowArrange})
    command(id)->setEnabled(true);
}

void CMainFrame::create_menu_128() {
  file_menu = menuBar()->addMenu("&File");
  file_menu->addAction(command(cmd::FileOpen));
  file_menu->addSeparator();
  file_menu->addAction(command(cmd::Acquire));
  file_menu->addAction(command(cmd::SelectSource));
  file_menu->addAction(command(cmd::QuickLoad));
  file_menu->addSeparator();
  file_menu->addAction(command(cmd::CompressionPreferences));
  file_menu->addAction(command(cmd::Preferences));
  recent_separator = file_menu->addSeparator();
  for (int i = 0; i < cmd::RecentFileCount; ++i)
    file_menu->addAction(command(cmd::RecentFile1 + i));
  file_menu->addSeparator();
  file_menu->addAction(command(cmd::Exit));
  // Puts the entries in their empty state until the list is supplied; the recent-file actions must
  // already exist.
  set_recent_files({});

  QMenu* view = menuBar()->addMenu("&View");
  view->addAction(command(cmd::ViewToolbar));
  view->addAction(command(cmd::ViewStatusBar));
  view->addSeparator();
  view->addAction(command(cmd::PasteAsNewImage));

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(command(cmd::HelpTopics));
  help->addSeparator();
  help->addAction(command(cmd::About));

  for (QMenu* menu : {file_menu, view, help})
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::menu_about_to_show);
}

void CMainFrame::create_tool_bar() {
  tool_bar = addToolBar("Standard");
  tool_bar->setObjectName("tool_bar");
  tool_bar->setIconSize(QSize(16, 15));
  tool_bar->setAllowedAreas(Qt::AllToolBarAreas);
  for (int id : kToolbarLayout) {
    if (id)
      tool_bar->addAction(command(id));
    else
      tool_bar->addSeparator();
  }
  // The bar's own close box and context menu keep the View item in step.
  connect(tool_bar, &QToolBar::visibilityChanged, this, [this](bool visible) {
    // Hiding or minimising the frame can also report the bar as not visible. Without this test the
    // View item would be unchecked, and its toggled handler would then hide the bar itself.
    if (!isVisible()) return;
    command(cmd::ViewToolbar)->setChecked(visible);
  });
}

void CMainFrame::create_status_bar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("status_bar");
  auto* message = new QLabel(QString::fromUtf8(kIdleMessage), bar);
  message->setObjectName("message_pane");
  bar->addWidget(message, 1);
  panes.push_back(message);

  // The pane's width comes from the sizing text plus 8 pixels, not from the text shown, so a pane
  // that starts empty already has room for its later contents. Panes are stored in the order they
  // are added, which status_panes() passes on.
  auto add_pane = [&](const QString& name, const QString& sizing, const QString& text) {
    auto* pane = new QLabel(text, bar);
    pane->setObjectName(name);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(sizing) + 8);
    bar->addPermanentWidget(pane);
    panes.push_back(pane);
    return pane;
  };
  add_pane("page_pane", QString::fromLatin1(kPagePanePlaceholder), QString())
      ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Lock-key states cannot be read portably, so the indicators are shown
  // greyed, as the keys' labels.
  for (const char* key : {"CAP", "NUM", "SCRL"})
    add_pane(QString::fromLatin1(key).toLower() + "_pane", key, key)->setEnabled(false);
}

// Reuses the fixed set of actions. With two paths, entries 0 and 1 read "&1 ..." and "&2 ..." and
// the others are hidden; with none, entry 0 shows the greyed placeholder. Paths beyond
// RecentFileCount are ignored.
void CMainFrame::set_recent_files(const QStringList& paths) {
  for (int i = 0; i < cmd::RecentFileCount; ++i) {
    QAction* entry = command(cmd::RecentFile1 + i);
    if (i < paths.size()) {
      // The number is put in before the path, so a percent sign and digit inside a file name are
      // not taken for a place marker.
      entry->setText(QString("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(paths[i])));
      entry->setVisible(true);
      entry->setEnabled(true);
    } else if (i == 0 && paths.isEmpty()) {
      entry->setText(QString::fromUtf8(kRecentFilePlaceholder));
      entry->setVisible(true);
      entry->setEnabled(false);
    } else {
      entry->setVisible(false);
      entry->setEnabled(false);
    }
  }
}

QString CMainFrame::title_for_active_window() const {
  QMdiSubWindow* active = mdi->activeSubWindow();
  if (active && !active->windowTitle().isEmpty())
    return QString("Orvex - %1").arg(active->windowTitle());
  return "Orvex";
}

void CMainFrame::update_title() {
  setWindowTitle(title_for_active_window());
}

void CMainFrame::changeEvent(QEvent* event) {
  // A maximised document window writes " - [its title]" into ours; the
  // title stays "Orvex - " and the active document's title.
  if (event->type() == QEvent::WindowTitleChange && !correcting_title) {
    const QString wanted = title_for_active_window();
    if (windowTitle() != wanted) {
      // setWindowTitle sends another title change event into this method before it returns; the
      // flag lets that nested call go straight to the base class.
      correcting_title = true;
      setWindowTitle(wanted);
      correcting_title = false;
    }
  }
  QMainWindow::changeEvent(event);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A message given before the window first showed (a warning of a document
  // opened at start) left the idle pane to be shown with the window, under
  // it: given anew (the same text alone changes nothing), it hides the pane.
  const QString message = statusBar()->currentMessage();
  if (message.isEmpty()) return;
  statusBar()->clearMessage();
  statusBar()->showMessage(message);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Each document window may refuse (unsaved changes kept).
  mdi->closeAllSubWindows();
  // A document window that agreed to close has left the list by now, so one that remains has
  // refused, and the frame stays open too.
  if (!mdi->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  // Sent only after the windows have closed, while the frame still has its size and place for a
  // listener to save.
  emit closing();
  event->accept();
}
