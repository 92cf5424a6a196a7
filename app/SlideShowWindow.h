// The full-screen window that holds a page view during a slide show.
// Closing it by the window manager asks for the end of the show.
#pragma once

#include <QWidget>

class SlideShowWindow : public QWidget {
  Q_OBJECT
public:
  explicit SlideShowWindow(QWidget* parent = nullptr);

  // Takes `view` in as its only child, filling the window.
  void hold(QWidget* view);

signals:
  // The user (or the window manager) closes the window.
  void close_requested();

protected:
  void closeEvent(QCloseEvent* event) override;
};
