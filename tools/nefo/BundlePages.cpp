/*
 * Joins page files into one bundle and splits them again by editing the chunk sequence of IFF data
 * in memory. layout_of finds the chunk boundaries; with_navigation and without_navigation use them
 * to splice one NDIR chunk in or out and correct the FORM size. make_bundle and read_bundle do
 * this to the first entry marked as a page. Both build the expected list with ndir_text, so the
 * removal can compare it byte for byte.
 */
#include "BundlePages.h"

#include "core/GException.h"
#include "document/NefmFile.h"
#include "io/MemoryByteStream.h"

#include <cstring>
#include <set>

namespace {

// Bytes are read as unsigned, since a plain char of 0x80 or more may be negative and would set all
// the higher bits.
uint32_t get_be32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return (static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}
void put_be32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (24 - 8 * i));
}

bool starts_with(const GCArray& a, int at, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  return at >= 0 && at + n <= a.size() && std::memcmp(a.data() + at, text, n) == 0;
}

// Offsets of a page file: its FORM header, and the chunks inside it.
struct Layout {
  int form = 0;                            // offset of "FORM"
  std::vector<std::pair<int, int>> chunks; // offset of each chunk header, bytes up to the next
  int end = 0;                             // end of the FORM's data
};

Layout layout_of(const GCArray& page) {
  Layout l;
  // The magic's four bytes lie before the FORM and are not counted in its size field; all offsets
  // here still count from the start of the array.
  l.form = starts_with(page, 0, "ZANT") ? 4 : 0;
  if (!starts_with(page, l.form, "FORM") || page.size() < l.form + 12) G_THROW("Not an IFF file");
  const uint64_t form_size = get_be32(page.data() + l.form + 4);
  // A declared size larger than the file is cut to the bytes present. The 8 covers the "FORM" id
  // and the size field itself, which the size leaves out.
  l.end = static_cast<int>(std::min<uint64_t>(page.size(), l.form + 8 + form_size));
  int at = l.form + 12;
  while (at + 8 <= l.end) {
    const uint64_t size = get_be32(page.data() + at + 4);
    // Chunks are padded to an even length: 5 data bytes take 8 + 5 + 1 = 14. The sum is made in 64
    // bits so that a size near 2^32 cannot wrap round and move the walk backwards.
    uint64_t next = static_cast<uint64_t>(at) + 8 + size + (size & 1);
    if (next > static_cast<uint64_t>(l.end)) next = l.end;
    l.chunks.emplace_back(at, static_cast<int>(next - at));
    at = static_cast<int>(next);
  }
  return l;
}

std::string ndir_text(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += n + "\n";
  return text;
}

bool is_page_form(const std::string& form) {
  return form == "NEFO" || form == "PM44" || form == "BM44";
}

} // namespace

std::string form_type(const GCArray& file) {
  const int form = starts_with(file, 0, "ZANT") ? 4 : 0;
  if (!starts_with(file, form, "FORM") || file.size() < form + 12) return "";
  return std::string(file.data() + form + 8, 4);
}

GP<GCArray> with_navigation(const GCArray& page, const std::vector<std::string>& names) {
  const Layout l = layout_of(page);
  if (l.chunks.empty()) G_THROW("The page has no chunk");
  const int at = l.chunks[0].first + l.chunks[0].second;
  const std::string text = ndir_text(names);
  // A first chunk of odd size that ends the file lacks its pad byte.
  const bool pad_before = (at - l.form) % 2 != 0;
  // The parity counts from the FORM: a lone first chunk with 5 data bytes and no pad ends at 12 +
  // 13 = 25, so one zero byte goes in front of the NDIR.
  std::string chunk(pad_before ? 1 : 0, '\0');
  chunk += "NDIR";
  chunk.resize(chunk.size() + 4);
  // The size field leaves out the pad byte. Names "a" and "bc" give the 5 bytes "a\nbc\n", so the
  // field holds 5 while the chunk takes 8 + 5 + 1 = 14 bytes and the FORM grows by 14.
  put_be32(&chunk[chunk.size() - 4], static_cast<uint32_t>(text.size()));
  chunk += text;
  if (text.size() % 2) chunk += '\0';
  GP<GCArray> out = new GCArray(page.size() + static_cast<int>(chunk.size()));
  std::memcpy(out->data(), page.data(), at);
  std::memcpy(out->data() + at, chunk.data(), chunk.size());
  std::memcpy(out->data() + at + chunk.size(), page.data() + at, page.size() - at);
  put_be32(out->data() + l.form + 4,
           get_be32(page.data() + l.form + 4) + static_cast<uint32_t>(chunk.size()));
  return out;
}

GP<GCArray> without_navigation(const GP<GCArray>& page, const std::vector<std::string>& names) {
  const Layout l = layout_of(*page);
  const std::string text = ndir_text(names);
  for (const auto& [at, length] : l.chunks) {
    if (!starts_with(*page, at, "NDIR")) continue;
    const uint32_t size = get_be32(page->data() + at + 4);
    // The first NDIR chunk decides alone. Its size must match the text before the bytes are
    // compared, which also keeps the comparison within both buffers.
    if (size != text.size() || at + 8 + static_cast<int>(size) > page->size() ||
        std::memcmp(page->data() + at + 8, text.data(), size) != 0)
      return page;
    // The length comes from layout_of and so includes the header and any pad byte; the same number
    // is taken off the FORM size.
    GP<GCArray> out = new GCArray(page->size() - length);
    std::memcpy(out->data(), page->data(), at);
    std::memcpy(out->data() + at, page->data() + at + length, page->size() - at - length);
    put_be32(out->data() + l.form + 4,
             get_be32(page->data() + l.form + 4) - static_cast<uint32_t>(length));
    return out;
  }
  return page;
}

GP<GCArray> make_bundle(std::vector<BundleEntry> entries) {
  std::vector<std::string> pages;
  std::set<std::string> seen;
  // The names are gathered before any file is added, because the first page's chunk also lists the
  // pages after it.
  for (const BundleEntry& e : entries) {
    if (!seen.insert(e.name).second)
      G_THROW("Two pages are named '" + GString(e.name.c_str()) + "'");
    if (e.page) pages.push_back(e.name);
  }
  NefmFile bundle;
  bool first = true;
  for (BundleEntry& e : entries) {
    if (e.page && first) {
      e.data = with_navigation(*e.data, pages);
      first = false;
    }
    bundle.add_file(e.name.c_str(), e.data, -1, form_type(*e.data).empty() ? 0 : 1);
  }
  return bundle.write();
}

std::vector<BundleEntry> read_bundle(const GCArray& bytes) {
  MemoryByteStream in(bytes.data(), bytes.size());
  NefmFile bundle;
  bundle.read(in);
  GP<NefmDir0> dir = bundle.get_dir();
  std::vector<BundleEntry> entries;
  std::vector<std::string> pages;
  for (GPosition p = dir->get_files().firstpos(); p; ++p) {
    const GP<NefmDir0::File>& f = dir->get_files()[p];
    BundleEntry e;
    e.name = f->name.c_str();
    e.data = bundle.get_file(f->name);
    e.page = f->iff && is_page_form(form_type(*e.data));
    if (e.page) pages.push_back(e.name);
    entries.push_back(e);
  }
  // This needs the complete page list, so it cannot be merged into the loop above. Only the first
  // page is examined, whether or not its chunk matches.
  for (BundleEntry& e : entries)
    if (e.page) {
      e.data = without_navigation(e.data, pages);
      break;
    }
  return entries;
}

// A NUL is refused because the name would end there once passed on as a C string.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
