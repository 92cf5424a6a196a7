// The hyperlink editing of a page view: draws the document's hyperlinks over
// the painted page, turns mouse input in the drawing and edit modes into new
// hyperlinks, moves, resizes and vertex drags, and runs the hyperlink and
// page-setting commands. Every change is recorded for undo.
#pragma once

#include "HLinkObject.h"
#include "core/GSmartPointer.h"

#include <QObject>
#include <QPoint>

class CNefoeditView;
class QImage;
class QMouseEvent;
class QRect;
class QWidget;

class ViewEditor : public QObject {
  Q_OBJECT
public:
  explicit ViewEditor(CNefoeditView* view);

  // Draws the hyperlinks (and the one being created) over `image`, which
  // holds the window area `area` as painted so far.
  void paint(QImage& image, const QRect& area);

  // Pointer events of the drawing and edit modes; true when used.
  bool press(QMouseEvent* event);
  bool move(QMouseEvent* event);
  bool release(QMouseEvent* event);
  bool double_click(QMouseEvent* event);

  // Forgets the pointer state (page change); a hyperlink being created is
  // dropped.
  void reset();
  // The tool changed: a polygon being drawn is dropped.
  void tool_changed();
  // The cursor for the tool and the handle under the pointer.
  void update_cursor();

  // A drag or a creation is under way.
  bool busy() const { return drag_code != kNoHandle || new_object; }
  const GP<HLinkObject>& current_link() const { return current; }
  const GP<HLinkObject>& created_link() const { return new_object; }

  // The commands.
  void edit_current();
  void delete_current();
  void startup_mode();
  void startup_zoom();
  void alignment();
  void background_colour();

private:
  CNefoeditView* view;
  GP<HLinkObject> current;
  GP<HLinkObject> new_object;
  int drag_code = kNoHandle;
  int drag_vertex = 0;
  int poly_vertex = 0;
  int cursor_code = kNoHandle;
  QPoint last; // device pixels
  GRectMapper mapper;

  bool context(DrawContext& ctx, DrawSurface* surface);
  QPoint device_point(QMouseEvent* event) const;
  // The page pixel under a device point (the lower-left page pixel of its
  // one-pixel square); false outside the page, edges included.
  bool page_point(const QPoint& p, int& x, int& y, bool strictly_inside);
  QPoint page_delta(const QPoint& from, const QPoint& to);
  // Runs `change` with a context that records what it touches, then
  // repaints that.
  template <class F> void change(F&& change);
  void drop_new_object();
  void finish_creation(const char* description);
  bool open_properties(HLinkObject& link);
  void hover(const QPoint& p);
  void end_drag(bool record);
  bool page_editable() const;
  // Start-up mode and zoom: the dialog, then the record when it changed.
  template <class Code>
  void change_setting(Code& value, bool (*choose)(QWidget*, Code&), const char* description);
};
