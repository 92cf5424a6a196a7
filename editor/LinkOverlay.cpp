/*
 * Builds hyperlink objects from annotation text and paints them into a caller's pixel buffer
 * without a window. A caller passes the list from links_of_text to draw_links, which sets up a
 * surface, a mapper and a context that live only for that one call.
 */
#include "LinkOverlay.h"

#include "AnnotationText.h"
#include "PixelSurface.h"

#include <vector>

GList<GP<HLinkObject>> links_of_text(const GString& annotation_text) {
  AnnotationSettings settings;
  GList<GP<MapArea>> areas;
  load_annotation_text(annotation_text, settings, areas);
  GList<GP<HLinkObject>> links;
  for (GPosition pos = areas.firstpos(); pos; ++pos)
    if (GP<HLinkObject> link = HLinkObject::create(areas[pos])) links.append(link);
  return links;
}

void draw_links(GList<GP<HLinkObject>>& links, uint32_t* pixels, int width, int height,
                const ScreenRect& page_on_screen, int page_width, int page_height) {
  if (links.isempty() || page_on_screen.empty() || page_width <= 0 || page_height <= 0) return;
  // Copied before the first link is drawn: the surface reads page pixels from this copy while it
  // changes `pixels`, so links already painted never count as page.
  const std::vector<uint32_t> page(pixels, pixels + static_cast<size_t>(width) * height);
  PixelSurface surface(pixels, page.data(), width, height, width, 0, 0, page_on_screen);
  GRectMapper mapper;
  mapper.set_input(GRect(page_on_screen.left, page_on_screen.top, page_on_screen.width(),
                         page_on_screen.height()));
  mapper.set_output(GRect(0, 0, page_width, page_height));
  mapper.mirror_y();
  const DrawContext ctx{&surface, &mapper, page_width, page_height, 1};
  for (GPosition pos = links.firstpos(); pos; ++pos) links[pos]->draw(ctx);
}
