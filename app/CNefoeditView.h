// The page view: places the current page of its document by zoom and
// alignment, paints it in bands through the page decoder in one of four
// display modes, scrolls it, and repaints while the page decodes.
#pragma once

#include "model/PageLayout.h"
#include "model/PageNavigation.h"
#include "model/PanTool.h"

#include <QImage>
#include <QWidget>

class CNefoeditDoc;
class ViewEditor;
class QScrollBar;
class QTimer;

class CNefoeditView : public QWidget {
  Q_OBJECT
public:
  enum Mode { Color = 0, BlackAndWhite = 1, Background = 2, Foreground = 3 };

  explicit CNefoeditView(CNefoeditDoc* document, QWidget* parent = nullptr);

  CNefoeditDoc* document() const { return doc; }
  int display_mode() const { return mode; }
  int zoom_code() const { return zoom; }
  const ViewLayout& layout_state() const { return layout; }

  void set_display_mode(int mode);
  void set_zoom(int code);
  void relayout();
  // Positive values show more of the right and lower parts of the page.
  void scroll_by(int dx, int dy);
  // Renders `band` (window pixels, inside the page rectangle) as the screen
  // shows it; a null image when the page has no pixels there yet.
  QImage render_band(const LayoutRect& band) const;
  // The screen gamma of the program-wide display preferences.
  static double screen_gamma();
  // Hooks for the pointer tools: a shape tool keeps the slide show from
  // starting, a pointer operation in progress keeps the context menu away.
  bool shape_tool_selected() const { return tool >= Rectangle && tool <= Polygon; }
  bool pointer_operation_in_progress() const;

  // Pointer tools, as the toolbar numbers them; a new view pans.
  enum Tool { Rectangle = 1, Oval = 2, Polygon = 3, Edit = 4, Pan = 5 };
  int pointer_tool() const { return tool; }
  void set_pointer_tool(int tool);
  // The hyperlink editing of this view.
  ViewEditor* editor() const { return links; }

signals:
  void view_state_changed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  CNefoeditDoc* doc;
  int mode = Color;
  int zoom = zoom::Z100;
  ViewLayout layout;
  QScrollBar* hbar;
  QScrollBar* vbar;
  QTimer* progress_timer;
  bool updating_bars = false;
  // Ctrl+wheel turns not yet worth a zoom step (120 is one notch).
  int wheel_zoom_rest = 0;
  int tool = Pan;
  PanTool pan;
  ViewEditor* links;

  LayoutInput layout_input() const;
  void update_scroll_bars();
  void paint_page(class QPainter& painter, const LayoutRect& area);
  void paint_area(class QPainter& painter, const QRect& area);
  void scroll_bar_moved();
  void scroll_bar_action(QScrollBar* bar, int action);
  void page_key(nav::Command command);
  void show_pan_cursor();
  static bool slide_show_running();
};
