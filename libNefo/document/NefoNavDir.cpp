/*
 * Turns a text list of page file names into lookups between page numbers, names and URLs. The
 * constructor settles the base URL before parsing, because parsing joins each kept name to it. The
 * queries then read the finished tables under the same lock that guards the parsing.
 */
#include "document/NefoNavDir.h"

#include "document/NefoNames.h"

#include <cctype>
#include <vector>

NefoNavDir::NefoNavDir(ByteStream& stream, const GURL& dir_url) {
  if (!dir_url.is_empty()) base_url = dir_url.base();
  decode(stream);
}

// Pages are numbered from 0 by kept names, so blank and refused lines use up no number: "a", "",
// "b" give pages 0 and 1.
void NefoNavDir::decode(ByteStream& stream) {
  GCriticalSectionLock guard(&lock);
  std::vector<GString> names;
  char line[1024];
  for (;;) {
    int n = 0;
    bool more = false;
    char c;
    while (stream.read(&c, 1) == 1) {
      if (c == '\n') {
        more = true;
        break;
      }
      line[n++] = c;
      if (n == static_cast<int>(sizeof(line)))
        G_THROW("Failed to read Nefo directory. Line is too long.");
    }
    int from = 0, to = n;
    while (from < to && std::isspace(static_cast<unsigned char>(line[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(line[to - 1]))) --to;
    if (to > from) {
      GString name(line + from, to - from);
      if (NefoNames::is_confined(name)) names.push_back(name);
    }
    // The end of the stream also ends a line, so a last name without a newline is kept.
    if (!more) break;
  }
  page2name.resize(static_cast<int>(names.size()) - 1);
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    page2name[i] = names[static_cast<size_t>(i)];
  // A repeated name maps to its last page, since the later assignment replaces the earlier one.
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    name2page[page2name[i]] = i;
    if (!base_url.is_empty()) url2page[NefoNames::join(base_url, page2name[i])] = i;
  }
}

int NefoNavDir::get_pages_num() {
  GCriticalSectionLock guard(&lock);
  return page2name.size();
}

int NefoNavDir::url_to_page(const GURL& url) {
  GCriticalSectionLock guard(&lock);
  GPosition pos = url2page.contains(url);
  return pos ? url2page[pos] : -1;
}

GString NefoNavDir::page_to_name(int page) {
  GCriticalSectionLock guard(&lock);
  if (page < 0) G_THROW("Page number may not be negative.");
  if (page >= page2name.size()) G_THROW("Page number is too great.");
  return page2name[page];
}

GURL NefoNavDir::page_to_url(int page) {
  GCriticalSectionLock guard(&lock);
  // page_to_name() takes the lock again, so the lock must let its holder re-enter.
  return NefoNames::join(base_url, page_to_name(page));
}
