/*
 * Builds, edits, loads and saves a tree of IFF chunks. A node with a type is a container and is
 * saved through its children; a node without one is a plain chunk and is saved through its data.
 * The manager holds the top-level node, checks a leading ".NAME" of a path against it, then walks
 * the remaining components one level at a time through the node methods. Loading and saving
 * recurse over the tree, and each chunk opened on the IFF stream has to be closed before its next
 * sibling.
 */
#include "io/GIFFManager.h"

#include "core/GLimits.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The first four characters of text, padded with blanks.
GString short_name4(const GString& text) {
  char buf[4] = {' ', ' ', ' ', ' '};
  std::memcpy(buf, text.c_str(), static_cast<size_t>(std::min(text.length(), 4)));
  return GString(buf, 4);
}

// text padded with blanks to at least four characters.
GString pad4(const GString& text) {
  GString padded = text;
  while (padded.length() < 4) padded += ' ';
  return padded;
}

// The decimal number at the start of text, as atoi reads it, but clamped to
// the int range.
int leading_number(const GString& text) {
  errno = 0;
  // strtoll saturates at the 64-bit limits and the clamp brings the value into int. Text without
  // digits, as from "[]", gives 0, and trailing characters are ignored, so "12x" gives 12.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

GString number_text(int n) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%d", n);
  return GString(buf);
}

// The '.'-separated components of a path, empty ones included.
std::vector<GString> split_path(const GString& path) {
  // An empty path yields one empty component and "A..B" yields "A", "" and "B". The result is
  // therefore not empty, and callers may use back() without a check.
  std::vector<GString> parts;
  int from = 0;
  for (;;) {
    int dot = path.search('.', from);
    if (dot < 0) {
      parts.push_back(path.substr(from));
      return parts;
    }
    parts.push_back(path.substr(from, dot - from));
    from = dot + 1;
  }
}

// Names address at most this many same-named siblings, so that a name can
// never make the tree grow without bound.
constexpr int max_chunk_number = 65535;

} // namespace

// ------------------------------------------------------------------ GIFFNode

GP<GIFFNode> GIFFNode::create() {
  return new GIFFNode();
}

GP<GIFFNode> GIFFNode::create(const char* name) {
  GP<GIFFNode> node = new GIFFNode();
  node->set_name(name);
  return node;
}

GP<GIFFNode> GIFFNode::create(const char* name, const GArray<char>& data) {
  GP<GIFFNode> node = create(name);
  node->data = data;
  return node;
}

void GIFFNode::set_name(const char* text) {
  GString full = text ? text : "";
  // Without a colon the present type is kept, so renaming a FORM leaves it a FORM.
  GString new_type = type;
  GString rest = full;
  int colon = full.search(':');
  if (colon >= 0) {
    if (full.search(':', colon + 1) >= 0) G_THROW("Chunk name may contain only one colon.");
    new_type = full.substr(0, colon);
    rest = full.substr(colon + 1);
  }
  if (rest.search('.') >= 0 || rest.search('[') >= 0 || rest.search(']') >= 0)
    G_THROW("Chunk name may not contain dots, and brackets.");
  // Assigned only after the checks, so a rejected name leaves the node unchanged.
  type = new_type;
  std::memcpy(name, short_name4(rest).c_str(), 4);
  name[4] = 0;
}

void GIFFNode::set_id(const GString& new_type, const char* id4) {
  type = new_type;
  // Exactly four bytes are copied, so id4 must point to at least four readable bytes.
  std::memcpy(name, id4, 4);
  name[4] = 0;
}

bool GIFFNode::matches_name(const char* text) const {
  GString full = text ? text : "";
  GString given_type;
  GString rest = full;
  int colon = full.search(':');
  if (colon >= 0) {
    given_type = full.substr(0, colon);
    rest = full.substr(colon + 1);
  }
  if (short_name4(rest) != get_name()) return false;
  // The type may be left out for a FORM or a typeless node: "NEFO" matches FORM:NEFO, while
  // LIST:NEFO needs its prefix.
  return given_type == type || (given_type.is_empty() && type == "FORM");
}

void GIFFNode::add_chunk(const GP<GIFFNode>& node, int pos) {
  if (!node) G_THROW("GIFFNode: cannot add a null chunk");
  if (type.is_empty()) type = "FORM";
  // A PROP turns its parent into a LIST even if the parent was explicitly given another type.
  if (node->get_type() == "PROP") type = "LIST";
  if (pos >= 0 && pos < children.size()) {
    GPosition p = children.firstpos();
    for (int i = 0; i < pos; ++i) ++p;
    children.insert_before(p, node);
  } else {
    children.append(node);
  }
}

void GIFFNode::parse_name(const char* text, GString& short_name, int& number) {
  GString full = text ? text : "";
  if (full.search('.') >= 0) G_THROW("Chunk name may not contain dots.");
  number = 0;
  GString base = full;
  int open = full.search('[');
  if (open >= 0) {
    int close = full.search(']', open + 1);
    if (close < 0) G_THROW("Unmatched openining bracket in chunk name encountered.");
    if (close + 1 < full.length()) G_THROW("Chunk name contains garbage after ']'.");
    number = leading_number(full.substr(open + 1, close - open - 1));
    base = full.substr(0, open);
  }
  int colon = base.search(':');
  // With the type dropped, lookups by name ignore it: "LIST:ANTa" also finds a child FORM:ANTa.
  if (colon >= 0) base = base.substr(colon + 1);
  short_name = pad4(base);
}

GP<GIFFNode> GIFFNode::get_chunk(const char* text, int* pos) {
  GString short_name;
  int number;
  parse_name(text, short_name, number);
  int index = 0, found = 0;
  for (GPosition p = children.firstpos(); p; ++p, ++index) {
    if (children[p]->get_name() != short_name) continue;
    // number counts same-named children from 0 while index counts all of them: among INFO, ANTa,
    // ANTa the name "ANTa[1]" sets *pos to 2. A negative number matches nothing.
    if (found++ == number) {
      if (pos) *pos = index;
      return children[p];
    }
  }
  return GP<GIFFNode>();
}

int GIFFNode::count_chunks(const char* text) const {
  if (!text) return children.size();
  // parse_name() would accept an index and the count would then ignore it, so brackets are refused
  // beforehand.
  if (std::strchr(text, '[') || std::strchr(text, ']'))
    G_THROW("Chunk name may not contain brackets.");
  GString short_name;
  int number;
  parse_name(text, short_name, number);
  int count = 0;
  for (GPosition p = children.firstpos(); p; ++p)
    if (children[p]->get_name() == short_name) ++count;
  return count;
}

void GIFFNode::delete_chunk(const char* text) {
  GString short_name;
  int number;
  parse_name(text, short_name, number);
  int found = 0;
  for (GPosition p = children.firstpos(); p; ++p) {
    if (children[p]->get_name() != short_name) continue;
    if (found++ == number) {
      children.del(p);
      return;
    }
  }
  // A missing child is an error here, whereas get_chunk() reports it by returning null.
  GString message = GString("There is no subchunk '") + short_name + "' #" + number_text(number) +
                    " in chunk '" + get_name() + "'.";
  G_THROW(message.c_str());
}

void GIFFNode::save(IFFByteStream& stream, bool insert_magic) const {
  if (is_container()) {
    // A container is written under "TYPE:NAME" and a plain chunk under its bare name. Data held by
    // a container is not written.
    stream.put_chunk(full_name(), insert_magic);
    for (GPosition p = children.firstpos(); p; ++p)
      if (children[p]->get_type() == "PROP") children[p]->save(stream, false);
    for (GPosition p = children.firstpos(); p; ++p)
      if (children[p]->get_type() != "PROP") children[p]->save(stream, false);
  } else {
    stream.put_chunk(get_name(), insert_magic);
    if (data.size() > 0) stream.writall(data.begin_ptr(), data.size());
  }
  // Pairs with the put_chunk() of either branch; the children have closed their own chunks by now.
  stream.close_chunk();
}

// --------------------------------------------------------------- GIFFManager

GIFFManager::GIFFManager() : top_level(GIFFNode::create()) {}

void GIFFManager::load_file(ByteStream& stream) {
  IFFByteStream iff(stream);
  GString id;
  iff.get_chunk(id);
  if (iff.depth() == 0) return;
  if (std::strncmp(id, "FORM:", 5) != 0)
    G_THROW("Can't find top level FORM chunk in the IFF file being loaded.");
  // The new tree is built aside and installed only after it has been read, so an exception on the
  // way leaves the old tree in place.
  GP<GIFFNode> top = GIFFNode::create();
  // Skips the five characters "FORM:", leaving the name.
  top->set_id("FORM", id.c_str() + 5);
  load_chunk(iff, top);
  iff.close_chunk();
  top_level = top;
}

void GIFFManager::load_chunk(IFFByteStream& iff, const GP<GIFFNode>& node) {
  for (;;) {
    GString id;
    int before = iff.depth();
    int size = iff.get_chunk(id);
    // No new frame: the end of this container. An empty chunk does push a
    // frame and is kept, so the chunks after it are not lost.
    if (iff.depth() == before) return;
    GP<GIFFNode> child = GIFFNode::create();
    if (iff.is_composite()) {
      // A composite id is laid out like "FORM:NEFO": four type characters, a colon, then the name
      // at offset 5.
      child->set_id(GString(id.c_str(), 4), id.c_str() + 5);
      // Returns when the child's chunks are used up, with the child's own frame still open; the
      // close_chunk() at the end of the loop closes it.
      load_chunk(iff, child);
    } else {
      child->set_id(GString(), id.c_str());
      // Read in pieces, so a size that the data does not back up allocates
      // no more than what actually arrives.
      g_check_allocation(size);
      std::vector<char> bytes;
      size_t have = 0;
      while (have < static_cast<size_t>(size)) {
        size_t piece = std::min<size_t>(65536, static_cast<size_t>(size) - have);
        bytes.resize(have + piece);
        int got = iff.readall(bytes.data() + have, static_cast<int>(piece));
        if (got < static_cast<int>(piece)) G_THROW_KIND(EndOfData, "EOF");
        have += piece;
      }
      if (size > 0) {
        // The bounds are inclusive, so 0 to size - 1 makes size elements. An empty chunk skips
        // this and keeps its empty array.
        child->data.resize(0, size - 1);
        std::memcpy(child->data.begin_ptr(), bytes.data(), static_cast<size_t>(size));
      }
    }
    // Appended as read: the container keeps the type the file gives it.
    node->children.append(child);
    iff.close_chunk();
  }
}

void GIFFManager::save_file(ByteStream& stream) {
  IFFByteStream iff(stream);
  top_level->save(iff, true);
  iff.close();
}

void GIFFManager::add_chunk(const char* parent_name, const GP<GIFFNode>& node, int pos) {
  GString parent = parent_name ? parent_name : "";
  if (top_level->get_name().is_empty()) {
    if (parent.is_empty() || parent[0] != '.') G_THROW("Top level chunk name is not known yet.");
    if (parent == ".") {
      if (!node || !node->is_container()) G_THROW("Only a container may be top level chunk.");
      top_level = node;
      return;
    }
    int end = parent.search('.', 1);
    // A nameless tree takes its top-level name from the first component: ".NEFO.INFO" names it
    // NEFO. Without a type prefix it stays typeless until add_chunk() on the node makes it a FORM
    // or LIST.
    top_level->set_name(parent.substr(1, end < 0 ? -1 : end - 1));
  }
  GString rest = parent;
  // Only a leading dot makes the path start with the top-level name. For ".NEFO.INFO", end is 5,
  // first is "NEFO" and rest is "INFO"; a plain "INFO" is looked up directly below the top level.
  if (!parent.is_empty() && parent[0] == '.') {
    int end = parent.search('.', 1);
    GString first = parent.substr(1, end < 0 ? -1 : end - 1);
    if (!top_level->matches_name(first)) {
      GString message =
          GString("The top level chunk of the file does not have the name '") + first + "'.";
      G_THROW(message.c_str());
    }
    rest = end < 0 ? GString() : parent.substr(end + 1);
  }
  GP<GIFFNode> current = top_level;
  int depth = 1;
  for (const GString& component : split_path(rest)) {
    // Skipping empty components lets a parent path end in a dot, which is how the overload taking
    // data passes it.
    if (component.is_empty()) continue;
    GString plain = component;
    int number = 0;
    int open = component.search('[');
    if (open >= 0) {
      int close = component.search(']', open + 1);
      if (close < 0) G_THROW("Unbalanced bracket in chunk name.");
      number = leading_number(component.substr(open + 1, close - open - 1));
      plain = component.substr(0, open);
    }
    // Checked before the loop below, which would otherwise create one chunk for each missing
    // number.
    if (number > max_chunk_number) G_THROW("Chunk number in chunk name is too large.");
    // Creates the missing siblings up to the number asked for: "ANTa[2]" with one ANTa present
    // adds two, and get_chunk() then finds the third. A type prefix takes effect only on chunks
    // created here, as existing ones are matched by name alone.
    for (int have = current->count_chunks(plain); have <= number; ++have)
      current->add_chunk(GIFFNode::create(plain));
    GP<GIFFNode> next = current->get_chunk(component);
    if (!next) {
      GString message = GString("Internal error: chunk '") + component + "' is not known.";
      G_THROW(message.c_str());
    }
    current = next;
    // The top level counts as depth 1. Stopping at max_depth here leaves one level for the node
    // that is about to be added.
    if (++depth >= IFFByteStream::max_depth)
      G_THROW("Chunk name nests chunks more than 32 levels deep.");
  }
  if (!node) G_THROW("GIFFNode: cannot add a null chunk");
  current->add_chunk(node, pos);
}

void GIFFManager::add_chunk(const char* name, const GArray<char>& data) {
  GString full = name ? name : "";
  int dot = full.rsearch('.');
  GString last = dot < 0 ? full : full.substr(dot + 1);
  // The dot stays in the parent, so ".FORM:NEFO" gives the parent ".", which stands for the top
  // level itself.
  GString parent = dot < 0 ? GString() : full.substr(0, dot + 1);
  int pos = -1;
  GString plain = last;
  int open = last.search('[');
  if (open >= 0) {
    int close = last.search(']', open + 1);
    if (close < 0) G_THROW("Unbalanced bracket in chunk name.");
    if (close + 1 < last.length()) G_THROW("Chunk name contains garbage after ']'.");
    // In the last component the number is an insertion index among all children, not a count of
    // same-named ones: "INFO[0]" puts the new chunk first. Without brackets pos stays -1 and the
    // chunk is appended.
    pos = leading_number(last.substr(open + 1, close - open - 1));
    plain = last.substr(0, open);
  }
  add_chunk(parent, GIFFNode::create(plain, data), pos);
}

void GIFFManager::delete_chunk(const char* name) {
  if (!name || !*name) G_THROW("Attempt to delete a chunk with empty name.");
  GString full = name;
  GString rest = full;
  if (full[0] == '.') {
    int end = full.search('.', 1);
    GString first = full.substr(1, end < 0 ? -1 : end - 1);
    if (!top_level->matches_name(first)) {
      GString message = GString("The name of the top level chunk is not '") + first + "'.";
      G_THROW(message.c_str());
    }
    if (end < 0) {
      // Naming the top level alone discards the whole tree. The fresh node has no name, so the
      // next add_chunk() needs a path that starts with a dot.
      top_level = GIFFNode::create();
      return;
    }
    rest = full.substr(end + 1);
  }
  std::vector<GString> parts = split_path(rest);
  GP<GIFFNode> current = top_level;
  // Stops before the last component, because that one has to be deleted by its parent. Unlike
  // add_chunk(), this walk creates nothing.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].is_empty()) continue;
    current = current->get_chunk(parts[i]);
    if (!current) {
      GString message = GString("Can't find chunk with name '") + full + "'.";
      G_THROW(message.c_str());
    }
  }
  if (parts.back().is_empty()) {
    GString message = GString("Malformed chunk name '") + full + "': ends with a dot.";
    G_THROW(message.c_str());
  }
  current->delete_chunk(parts.back());
}

GP<GIFFNode> GIFFManager::get_chunk(const char* name, int* pos) {
  if (!name || !*name) G_THROW("Attempt to get a chunk with empty name.");
  GString full = name;
  GString rest = full;
  if (full[0] == '.') {
    int end = full.search('.', 1);
    GString first = full.substr(1, end < 0 ? -1 : end - 1);
    if (!top_level->matches_name(first)) {
      GString message = GString("The name of the top level chunk is not '") + first + "'.";
      G_THROW(message.c_str());
    }
    // *pos is not written here, since the top level has no index in a parent.
    if (end < 0) return top_level;
    rest = full.substr(end + 1);
  }
  GP<GIFFNode> current = top_level;
  for (const GString& component : split_path(rest)) {
    if (component.is_empty()) continue;
    // Each level overwrites *pos, so after a successful walk it holds the index of the final chunk
    // within its direct parent. It means nothing when null is returned.
    current = current->get_chunk(component, pos);
    if (!current) return current;
  }
  return current;
}

int GIFFManager::count_chunks(const char* name) {
  // Without a dot the name, or null for all, is counted among the children of the top level.
  if (!name || !std::strchr(name, '.')) return top_level->count_chunks(name);
  GString full = name;
  int last = full.rsearch('.');
  // The only dot is the leading one, so the name means the top level itself, of which there is at
  // most one.
  if (last == 0) return full.substr(1) == top_level->get_name() ? 1 : 0;
  GP<GIFFNode> node = get_chunk(full.substr(0, last));
  // For ".NEFO.ANTa" the node is the one at ".NEFO" and "ANTa" is counted below it. A missing
  // parent counts as 0, but a wrong top-level name raises in get_chunk().
  return node ? node->count_chunks(full.substr(last + 1)) : 0;
}
