// The two directions between a page's annotation text and the document's
// state: rebuilding the text after a change, and reading it when the page
// is loaded. The document object calls these.
#pragma once
#include "MapArea.h"
#include "NefoAnt.h"
#include "core/GContainer.h"
#include "core/GString.h"

// The page settings kept in the annotation text, as key indices. The
// defaults are the "not set" values: no key is written for them.
struct AnnotationSettings {
  int background = 0xFFFFFF; // 0xRRGGBB (the document keeps 0xBBGGRR)
  int zoom = NefoAnt::zoom_not_set;
  int mode = NefoAnt::mode_not_set;
  int align_h = NefoAnt::align_center;
  int align_v = NefoAnt::align_center;

  bool operator==(const AnnotationSettings&) const = default;
};

// Parses the current text, replaces the five known keys by the settings and
// the map areas, and prints the result: unknown keys first in their order,
// then background, zoom, mode, align (those set), then the map areas. A
// current text that does not parse throws the parser's exception.
GString build_annotation_text(const GString& current_text, const AnnotationSettings& settings,
                              const GList<GP<MapArea>>& areas);

// Reads a page's text into the settings and the map areas (the list is
// replaced). Mode, zoom and each half of align keep their old value when
// the text has none or an unknown one (a horizontal top or bottom counts as
// unknown); an absent align key reads center, center; the background is
// always taken. A text that does not parse throws and changes nothing.
void load_annotation_text(const GString& text, AnnotationSettings& settings,
                          GList<GP<MapArea>>& areas);
