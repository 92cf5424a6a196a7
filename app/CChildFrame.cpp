#include "CChildFrame.h"

#include "CNefoeditDoc.h"
#include "ToolbarIcons.h"

CChildFrame::CChildFrame(CNefoeditDoc* document, QWidget* view, QWidget* parent)
    : QMdiSubWindow(parent), doc(document) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
  setWindowTitle(doc->GetTitle());
  setWindowIcon(QIcon(program_picture(16)));
}

CChildFrame::~CChildFrame() {
  delete doc;
}
