// A hyperlink of the page being edited: its map area (link, border, shape)
// joined with what it needs to be shown over the page and changed with the
// pointer. HLRect, HLOval and HLPoly draw the three shapes.
#pragma once

#include "DrawSurface.h"
#include "MapArea.h"
#include "OutlinePixels.h"
#include "core/GSmartPointer.h"
#include "image/GRect.h"

#include <vector>

// Where and how hyperlinks are drawn: the surface, the view's mapper from
// the page's screen rectangle to page pixels (y mirrored), the page's size
// and the device-pixel scale that the fixed screen sizes (handles, grab
// radius, bevel width) are multiplied by.
struct DrawContext {
  DrawSurface* surface = nullptr;
  GRectMapper* mapper = nullptr;
  int page_width = 0;
  int page_height = 0;
  int scale = 1;
};

// Handle codes of hit_test and modify: inside (move), the eight handles as
// they appear on the screen, and a polygon vertex.
enum HandleCode {
  kNoHandle = 0,
  kInside = 1,
  kTopLeft = 2,
  kTop = 3,
  kTopRight = 4,
  kRight = 5,
  kBottomRight = 6,
  kBottom = 7,
  kBottomLeft = 8,
  kLeft = 9,
  kVertex = 11
};

class HLinkObject : public GPEnabled {
public:
  // The object for a map area read from annotations (its class follows the
  // shape); null for an area without a known shape.
  static GP<HLinkObject> create(const GP<MapArea>& area);
  // New hyperlinks made with the pointer: XOR, colour 0, width 3, target
  // "_self", placeholder URL and comment. The polygon is open, with the
  // vertices (x, y) and (x + 1, y + 1).
  static GP<HLinkObject> new_rect(int x, int y);
  static GP<HLinkObject> new_oval(int x, int y);
  static GP<HLinkObject> new_poly(int x, int y);

  ~HLinkObject() override;

  const GP<MapArea>& map_area() const { return area; }
  int shape_kind() const { return area->get_shape_kind(); }

  // 1 when the class can show `style` (MapArea::BorderStyle).
  virtual int supports_type(int style) const = 0;
  // Style setters: a style the class cannot show throws GException whose
  // message is the setter's name. Shadow widths are brought into 3..32.
  void SetType_XOR();
  void SetType_BORDER(int color);
  void SetType_SHADOW_IN(int width);
  void SetType_SHADOW_OUT(int width);
  void SetType_SHADOW_ETCHED_IN(int width);
  void SetType_SHADOW_ETCHED_OUT(int width);
  // 1..6 through the setters (with the current colour or width), anything
  // else NONE.
  void set_style(int style);
  int get_style() const { return area->get_border_style(); }
  // The style as drawn: XOR while dragged; ovals and polygons show the
  // shadow styles that only rectangles draw as XOR.
  int shown_style() const;

  void set_url(const char* v) { area->set_url(v); }
  void set_target(const char* v) { area->set_target(v); }
  void set_comment(const char* v) { area->set_comment(v); }
  void set_border_color(int v) { area->set_border_color(v); }
  void set_border_width(int v) { area->set_border_width(v); }
  GString get_url() const { return area->get_url(); }
  GString get_target() const { return area->get_target(); }
  GString get_comment() const { return area->get_comment(); }
  int get_border_color() const { return area->get_border_color(); }
  int get_border_width() const { return area->get_border_width(); }

  // The shape's box on the screen (left < right, top < bottom).
  ScreenRect screen_box(const DrawContext& ctx) const;
  // The rectangles of the selection handles around a screen box.
  static std::vector<ScreenRect> handle_rects(const ScreenRect& box, int scale);

  // Draws the border by style, then the handles.
  void draw(const DrawContext& ctx);
  // Takes back what draw showed (nothing unless drawn since the last erase).
  void erase(const DrawContext& ctx);
  bool is_drawn() const { return drawn; }

  // Whether the screen point hits the hyperlink: 1 with the handle code (and
  // the vertex index for kVertex), or 0.
  int hit_test(const DrawContext& ctx, int px, int py, int& code, int& index) const;
  virtual int hit_vertex(const DrawContext& ctx, int px, int py, int& code, int& index) const;

  // A drag: begin_drag shows the object as an XOR outline, modify applies
  // one step (a page displacement, or for kVertex the vertex's new page
  // position), end_drag shows it in its own style again. end_drag returns
  // false when a polygon came out invalid and got its vertices back.
  void begin_drag(const DrawContext& ctx, int x, int y);
  void modify(const DrawContext& ctx, int code, int dx, int dy, int index = 0);
  bool end_drag(const DrawContext& ctx);
  bool is_dragged() const { return dragged; }

  virtual void move_vertex(int, int, int) {}
  virtual void add_vertex(int, int) {}
  // 1 when closed and valid, -1 when its sides cross, 0 for no change.
  virtual int close() { return 1; }

protected:
  explicit HLinkObject(const GP<MapArea>& area);

  GP<MapArea> area;
  GHLObject& shape() { return area->get_shape(); }
  const GHLObject& shape() const { return area->get_shape(); }

  // The border in `style` (handles apart); erase_border takes it back.
  virtual void draw_border(const DrawContext& ctx, const ScreenRect& box, int style) = 0;
  virtual void erase_border(const DrawContext& ctx, const ScreenRect& box, int style) = 0;
  virtual void save_geometry() {}
  virtual bool keep_valid_geometry() { return true; }

private:
  bool drawn = false;
  bool dragged = false;
  int drag_x = 0, drag_y = 0;

  void set_checked(int style, const char* setter);
  void set_shadow(int style, int width, const char* setter);
  void apply_box(const DrawContext& ctx, const GRect& box, bool resize_only);
};

class HLRect : public HLinkObject {
public:
  explicit HLRect(const GP<MapArea>& area) : HLinkObject(area) {}
  int supports_type(int style) const override;

protected:
  void draw_border(const DrawContext& ctx, const ScreenRect& box, int style) override;
  void erase_border(const DrawContext& ctx, const ScreenRect& box, int style) override;
};

// Ovals and polygons are drawn as sets of outline pixels.
class HLOutline : public HLinkObject {
public:
  int supports_type(int style) const override { return style >= 0 && style <= 2; }

protected:
  using HLinkObject::HLinkObject;
  virtual std::vector<ScreenPoint> outline(const DrawContext& ctx, const ScreenRect& box) const = 0;
  void draw_border(const DrawContext& ctx, const ScreenRect& box, int style) override {
    paint_outline(ctx, box, style, false);
  }
  void erase_border(const DrawContext& ctx, const ScreenRect& box, int style) override {
    paint_outline(ctx, box, style, true);
  }

private:
  void paint_outline(const DrawContext& ctx, const ScreenRect& box, int style, bool erasing);
};

class HLOval : public HLOutline {
public:
  explicit HLOval(const GP<MapArea>& area) : HLOutline(area) {}

protected:
  std::vector<ScreenPoint> outline(const DrawContext& ctx, const ScreenRect& box) const override;
};

class HLPoly : public HLOutline {
public:
  explicit HLPoly(const GP<MapArea>& area) : HLOutline(area) {}
  int hit_vertex(const DrawContext& ctx, int px, int py, int& code, int& index) const override;
  void move_vertex(int i, int x, int y) override;
  void add_vertex(int x, int y) override;
  int close() override;
  GHLPoly& poly() { return dynamic_cast<GHLPoly&>(shape()); }
  const GHLPoly& poly() const { return dynamic_cast<const GHLPoly&>(shape()); }

protected:
  std::vector<ScreenPoint> outline(const DrawContext& ctx, const ScreenRect& box) const override;
  void save_geometry() override;
  bool keep_valid_geometry() override;

private:
  std::vector<int> saved_x, saved_y;
};
