/*
 * Both directions work on a temporary NefoAnt that parses the text first. Building then overwrites
 * the known values in it and prints, which is how the rest of the old text survives; loading
 * copies the values out.
 */
#include "AnnotationText.h"

GString build_annotation_text(const GString& current_text, const AnnotationSettings& settings,
                              const GList<GP<MapArea>>& areas) {
  NefoAnt ant;
  ant.parse(current_text);
  ant.set_background(settings.background);
  ant.set_zoom(settings.zoom);
  ant.set_mode(settings.mode);
  ant.set_align(settings.align_h, settings.align_v);
  // The parsed text may already hold areas; without this the new ones would be added to them.
  ant.remove_map_areas();
  for (GPosition pos = areas.firstpos(); pos; ++pos) ant.add_map_area(*areas[pos]);
  return ant.print_to_string();
}

void load_annotation_text(const GString& text, AnnotationSettings& settings,
                          GList<GP<MapArea>>& areas) {
  NefoAnt ant;
  ant.parse(text);
  // Fetched before any setting is written, so a throw here leaves the caller's state as it was.
  GList<GP<MapArea>> read = ant.get_map_areas();

  int mode = ant.get_mode();
  if (mode != NefoAnt::mode_not_set) settings.mode = mode;
  int zoom = ant.get_zoom();
  if (zoom != NefoAnt::zoom_not_set) settings.zoom = zoom;
  int h, v;
  ant.get_align(h, v);
  if (h >= 0 && h <= 2) settings.align_h = h;
  if (v >= 0 && v <= 4) settings.align_v = v;
  settings.background = ant.get_background();
  areas = read;
}
