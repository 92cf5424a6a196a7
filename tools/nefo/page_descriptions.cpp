// The page description texts that `nefo info` prints after the chunk tree.
#include "commands.h"

#include "PageLoader.h"

#include <cstdio>
#include <string>

void print_page_warnings(const std::string& file, const NefoImage& image) {
  GList<GString> warnings = image.get_warnings();
  for (GPosition pos = warnings.firstpos(); pos; ++pos) nefo_warning(file, warnings[pos].c_str());
}

void print_page_descriptions(const char* path) {
  try {
    PageLoader loader(path);
    GP<NefoDocument> doc = loader.document();
    for (int page = 0; page < doc->get_pages_num(); ++page) {
      std::string error;
      GP<NefoImage> image = loader.load(page, error);
      // A page that fails still shows what was decoded before the damage.
      if (!image) image = doc->get_page(page);
      if (image) print_page_warnings(path, *image);
      GString text = image ? image->get_description() : GString();
      if (text.is_empty()) continue;
      if (doc->is_bundle())
        std::printf("\nPage %d (%s):\n", page + 1, doc->get_navdir()->page_to_name(page).c_str());
      else
        std::printf("\n");
      std::fwrite(text.c_str(), 1, static_cast<size_t>(text.length()), stdout);
    }
  } catch (const GException&) {
    // The chunk tree above already shows what is wrong with the file.
  }
}
