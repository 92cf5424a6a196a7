// A document window inside the main window's MDI area. It owns its document
// and shows it through one view widget.
#pragma once

#include <QMdiSubWindow>

class CNefoeditDoc;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
public:
  // Takes ownership of `document`; `view` becomes the window's widget.
  CChildFrame(CNefoeditDoc* document, QWidget* view, QWidget* parent = nullptr);
  ~CChildFrame() override;

  CNefoeditDoc* document() const { return doc; }

protected:
  // Asks about unsaved changes; Cancel or a failed save keeps the window.
  void closeEvent(QCloseEvent* event) override;

private:
  CNefoeditDoc* doc;
};
