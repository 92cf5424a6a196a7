// The full-screen slide show of one page view. Begin moves the view out of
// its document window into a full-screen window with the pointer hidden;
// End gives it back at its old place and size. While the show runs, mouse
// moves bring the pointer back, a left click (and Space or Enter) asks for
// the next page, and each page change hides the pointer again.
#pragma once

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class CNefoeditView;
class QAction;
class QWidget;
class SlideShowWindow;

class SlideShow : public QObject {
  Q_OBJECT
public:
  explicit SlideShow(QObject* parent = nullptr);
  ~SlideShow() override;

  // More mouse moves than this, with the pointer hidden, show it again.
  static constexpr int kMovesBeforePointer = 10;

  bool running() const { return !shown_view.isNull(); }
  // The view being shown and the window that held it (null when no show
  // runs).
  CNefoeditView* view() const;
  QWidget* home() const { return home_window; }
  QWidget* window() const;

  // Starts a show of `view`. Nothing when a show runs; only a beep when a
  // shape tool is chosen. `shortcuts` (the document commands) keep working
  // inside the show's window. True when a show started.
  bool begin(CNefoeditView* view, const QList<QAction*>& shortcuts = {});
  // Ends the show (nothing when none runs).
  void end();

  bool pointer_visible() const { return pointer_shown; }
  void hide_pointer();
  void show_pointer();
  // Mouse moves counted since the pointer was last hidden.
  static int mouse_moves();
  // The full-screen window of the show that runs (nullptr when none).
  // Dialogs opened during a show belong to it, so that they come above it.
  static QWidget* active_window();

signals:
  // A left click, Space or Enter in the shown view: the Next Page command,
  // which on the last page ends the show.
  void next_page_requested();
  void started();
  void ended();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<CNefoeditView> shown_view;
  QPointer<QWidget> home_window;
  QRect home_geometry;
  SlideShowWindow* show_window = nullptr;
  bool pointer_shown = true;
  bool had_mouse_tracking = false;
  // A pointer the view chose itself comes back at the end.
  std::optional<QCursor> saved_cursor;
  int shown_page = 0;

  void set_flag(bool on);
  void page_state_changed();
  void abandon();
};
