// The annotation keys of a page: the display settings (background, zoom,
// mode, align) and the hyperlink map areas, read and rewritten in the text.
#pragma once
#include "GLParser.h"
#include "MapArea.h"
#include "core/GContainer.h"

class NefoAnt : public GLParser {
public:
  static constexpr int zoom_not_set = 8;
  static constexpr int mode_not_set = 4;
  static constexpr int align_center = 1;

  // Symbols by index: zoom 0..7, mode 0..3, align 0..4.
  static const char* const zoom_names[8];
  static const char* const mode_names[4];
  static const char* const align_names[5];

  // The getters never throw: missing or ill-typed keys read as not set.
  // 0xRRGGBB; 0xFFFFFF when not set.
  int get_background() const;
  int get_zoom() const;
  int get_mode() const;
  // Each 0..4, -1 for an unknown symbol; center (1) when not set.
  void get_align(int& h, int& v) const;
  // One map area per readable maparea list, in text order; unreadable ones
  // are dropped.
  GList<GP<MapArea>> get_map_areas() const;

  // Each setter removes the key and appends it again when the value is set.
  void set_background(int color);
  void set_zoom(int index);
  void set_mode(int index);
  void set_align(int h, int v);
  void remove_map_areas();
  void add_map_area(const MapArea& area);

private:
  int get_symbol_index(const char* key, const char* const* names, int count, int not_set) const;
  void set_symbol(const char* key, const char* const* names, int count, int index);
};

// Reads one maparea list; throws GException when it cannot be read, and
// returns null for a shape that is not rect, oval or poly.
GP<MapArea> read_map_area(const GLObject& maparea);
