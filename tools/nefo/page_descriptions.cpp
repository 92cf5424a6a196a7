// The page description texts that `nefo info` prints after the chunk tree.
#include "commands.h"

#include "nefo/Document.h"

#include <cstdio>
#include <memory>
#include <string>

void print_page_warnings(const std::string& file, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) nefo_warning(file, warning.c_str());
}

void print_page_descriptions(const char* path) {
  // The chunk tree above already shows what is wrong with a file that does
  // not open or has no pages to speak of.
  std::unique_ptr<nefo::Document> doc;
  int pages = 0;
  if (nefo::Document::open(path, doc) || doc->page_count(pages)) return;
  for (int page = 0; page < pages; ++page) {
    // A page that fails still shows what was decoded before the damage.
    std::vector<std::string> warnings;
    std::string text, name;
    doc->warnings(page, warnings);
    print_page_warnings(path, warnings);
    doc->description(page, text);
    if (text.empty()) continue;
    doc->page_name(page, name);
    if (!name.empty())
      std::printf("\nPage %d (%s):\n", page + 1, name.c_str());
    else
      std::printf("\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}
