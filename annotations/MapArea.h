// One hyperlink map area of a page: the link, its border, and (through the
// concrete classes) its shape, with the maparea text that stores it.
#pragma once
#include "GHLObject.h"
#include "GHLOval.h"
#include "GHLPoly.h"
#include "GHLRect.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"

class MapArea : public GPEnabled, public virtual GHLObject {
public:
  // Border styles, in text: none, xor, border, shadow_in, shadow_out,
  // shadow_ein, shadow_eout.
  enum BorderStyle {
    NONE = 0,
    XOR = 1,
    BORDER = 2,
    SHADOW_IN = 3,
    SHADOW_OUT = 4,
    SHADOW_ETCHED_IN = 5,
    SHADOW_ETCHED_OUT = 6
  };
  enum ShapeKind { UNKNOWN = 0, RECT = 1, POLY = 2, OVAL = 3 };

  // A colour above 0xFFFFFF (or negative) becomes 0x0000FF; the width is
  // clamped to 1..32.
  MapArea(const char* url, const char* target, const char* comment, int border_style,
          int border_color, int border_width);
  ~MapArea() override;

  // The shape part: "(rect x y w h) ", "(oval x y w h) " or "(poly ...) ".
  virtual GString get_shape_text() const = 0;
  // The whole maparea list as text.
  GString get_maparea_text() const;

  GHLObject& get_shape() { return *this; }
  const GHLObject& get_shape() const { return *this; }
  int get_shape_kind() const { return shape_kind; }

  const GString& get_url() const { return url; }
  const GString& get_target() const { return target; }
  const GString& get_comment() const { return comment; }
  int get_border_style() const { return border_style; }
  int get_border_color() const { return border_color; }
  int get_border_width() const { return border_width; }
  void set_url(const char* v) { url = v; }
  void set_target(const char* v) { target = v; }
  void set_comment(const char* v) { comment = v; }
  void set_border_style(int v) { border_style = v; }
  void set_border_color(int v);
  void set_border_width(int v);

protected:
  int shape_kind = UNKNOWN;

private:
  int border_style;
  int border_color = 0x0000FF;
  int border_width = 1;
  GString url, target, comment;
};

class MapRect : public MapArea, public GHLRect {
public:
  MapRect(const GRect& box, const char* url, const char* target, const char* comment,
          int border_style, int border_color, int border_width);
  GString get_shape_text() const override;
};

class MapOval : public MapArea, public GHLOval {
public:
  MapOval(const GRect& box, const char* url, const char* target, const char* comment,
          int border_style, int border_color, int border_width);
  GString get_shape_text() const override;
};

// A polygon (open only while it is being drawn); construction throws the
// polygon check's messages.
class MapPoly : public MapArea, public GHLPoly {
public:
  MapPoly(const int* xs, const int* ys, int n, const char* url, const char* target,
          const char* comment, int border_style, int border_color, int border_width,
          bool open = false);
  GString get_shape_text() const override;
};
