/*
 * A frameless window kept above the others, with a layout free of margins and spacing so that a
 * held view covers it edge to edge; a close is refused and passed on as a signal.
 */
#include "SlideShowWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

SlideShowWindow::SlideShowWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("slide_show_window");
  setWindowTitle("Orvex");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void SlideShowWindow::hold(QWidget* view) {
  layout()->addWidget(view);
  view->show();
}

void SlideShowWindow::closeEvent(QCloseEvent* event) {
  // The show gives the view back and deletes this window itself.
  event->ignore();
  emit close_requested();
}
