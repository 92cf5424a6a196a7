#include "CChildFrame.h"

#include "CNefoeditDoc.h"
#include "ToolbarIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

CChildFrame::CChildFrame(CNefoeditDoc* document, QWidget* view, QWidget* parent)
    : QMdiSubWindow(parent), doc(document) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
  setWindowTitle(doc->GetTitle());
  setWindowIcon(QIcon(program_picture(16)));
  // File > Close owns Ctrl+W and Ctrl+F4; the window menu's own Close
  // taking them too would leave both keys doing nothing.
  if (QMenu* menu = systemMenu())
    for (QAction* item : menu->actions()) item->setShortcuts({});
  connect(doc, &CNefoeditDoc::state_changed, this,
          [this] { setWindowTitle(doc->GetTitle() + (doc->IsModified() ? " *" : "")); });
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (!doc->SaveModified()) {
    event->ignore();
    return;
  }
  doc->OnCloseDocument();
  QMdiSubWindow::closeEvent(event);
}

CChildFrame::~CChildFrame() {
  delete doc;
}
