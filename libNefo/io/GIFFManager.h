// An IFF file held in memory as a tree of chunks, addressed by dotted names
// such as ".NEFO.INFO", "ANTa[1]" or "FORM:NEFO".
#pragma once

#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"
#include "io/ByteStream.h"
#include "io/IFFByteStream.h"

class GIFFNode : public GPEnabled {
public:
  // A node with empty name and type.
  static GP<GIFFNode> create();
  // A node named by set_name(name).
  static GP<GIFFNode> create(const char* name);
  // A plain node named by set_name(name) holding a copy of data.
  static GP<GIFFNode> create(const char* name, const GArray<char>& data);

  // "TYPE:NAME" sets both, "NAME" only the name (cut to 4 characters and
  // padded with blanks).
  void set_name(const char* name);
  bool matches_name(const char* name) const;
  GString get_name() const { return GString(name); }
  GString get_type() const { return type; }
  GString full_name() const { return type + ":" + name; }
  bool is_container() const { return !type.is_empty(); }

  const GArray<char>& get_data() const { return data; }
  void set_data(const GArray<char>& bytes) { data = bytes; }
  const GList<GP<GIFFNode>>& get_children() const { return children; }

  // Inserts before the child at index pos, or appends when pos is out of
  // range. A node without type becomes a FORM, and a LIST when given a PROP.
  void add_chunk(const GP<GIFFNode>& node, int pos = -1);
  // Splits "NAME[n]" (an optional "TYPE:" prefix is dropped) into the short
  // name padded to 4 characters and the number n (0 without brackets).
  static void parse_name(const char* name, GString& short_name, int& number);
  // Removes the n-th child named NAME for "NAME[n]".
  void delete_chunk(const char* name);
  // The n-th child named NAME for "NAME[n]", with its index among all
  // children in *pos; null when there is none.
  GP<GIFFNode> get_chunk(const char* name, int* pos = nullptr);
  // The children named NAME (all children for a null name).
  int count_chunks(const char* name = nullptr) const;
  // Writes the chunk and its children, PROP children first.
  void save(IFFByteStream& stream, bool insert_magic = false) const;

private:
  GIFFNode() = default;
  friend class GIFFManager;
  // Sets type and name as they are, for ids read from a file (which may hold
  // characters that set_name interprets).
  void set_id(const GString& new_type, const char* id4);

  char name[5] = {0, 0, 0, 0, 0};
  GString type;
  GList<GP<GIFFNode>> children;
  GArray<char> data;
};

class GIFFManager : public GPEnabled {
public:
  GIFFManager();
  static GP<GIFFManager> create() { return new GIFFManager(); }

  // Replaces the tree by the first top-level FORM chunk of the stream (an
  // empty stream leaves the tree as it was).
  void load_file(ByteStream& stream);
  // Writes the tree, with the magic ahead of the top-level chunk.
  void save_file(ByteStream& stream);

  void add_chunk(const char* parent_name, const GP<GIFFNode>& node, int pos = -1);
  void add_chunk(const char* name, const GArray<char>& data);
  void delete_chunk(const char* name);
  GP<GIFFNode> get_chunk(const char* name, int* pos = nullptr);
  int count_chunks(const char* name);

  GP<GIFFNode> get_top_level() const { return top_level; }

private:
  GP<GIFFNode> top_level;

  void load_chunk(IFFByteStream& stream, const GP<GIFFNode>& node);
};
