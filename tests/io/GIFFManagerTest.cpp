/*
 * Tests the chunk tree made of GIFFNode objects and GIFFManager, which reaches nodes by dotted
 * paths and loads and saves the tree as an IFF file. The node tests cover naming, matching,
 * parsing and child lists; the manager tests build on these with paths, error texts and files.
 * Trees are compared through the string made by children, and files byte by byte through saved and
 * load. Expected files are put together by hand with be32 or written with IFFByteStream.
 */
#include "io/GIFFManager.h"
#include "StreamTestHelpers.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

using streams_test::be32;
using streams_test::error_of;

namespace {

// resize takes the lowest and highest index, both inclusive, hence size - 1. Empty text skips it
// and returns the array as constructed.
GArray<char> bytes(const std::string& text) {
  GArray<char> a;
  if (!text.empty()) {
    a.resize(0, static_cast<int>(text.size()) - 1);
    for (size_t i = 0; i < text.size(); ++i) a[static_cast<int>(i)] = text[i];
  }
  return a;
}

// begin_ptr is used for a non-empty array; an empty one gives an empty string without touching the
// pointer.
std::string text(const GArray<char>& a) {
  return a.size() > 0 ? std::string(a.begin_ptr(), static_cast<size_t>(a.size())) : std::string();
}

// GP keeps the array alive while its bytes are copied; the copy has an explicit size because files
// contain zero bytes.
std::string saved(GIFFManager& m) {
  MemoryByteStream s;
  m.save_file(s);
  GP<GCArray> data = s.get_data();
  return std::string(data->data(), static_cast<size_t>(data->size()));
}

void load(GIFFManager& m, const std::string& file) {
  MemoryByteStream s(file.data(), static_cast<int>(file.size()));
  m.load_file(s);
}

// The names of a node's children, in order, joined by blanks.
std::string children(const GP<GIFFNode>& node) {
  std::string out;
  for (GPosition p = node->get_children().firstpos(); p; ++p) {
    GP<GIFFNode> child = node->get_children()[p];
    if (!out.empty()) out += ' ';
    // Containers show as TYPE:NAME and plain chunks as the name, followed by their data if there
    // is some. Nested children are not listed, so deeper levels need a check of their own.
    out += child->is_container() ? child->full_name().c_str() : child->get_name().c_str();
    if (!child->is_container() && child->get_data().size() > 0)
      out += "=" + text(child->get_data());
  }
  return out;
}

} // namespace

TEST(GIFFNode, SetName) {
  // Each case renames a fresh LIST:OLD. Names are cut or padded with blanks to four characters,
  // and without a colon the type stays. A refused name must leave both parts as they were, so the
  // checks after the call run for failures too.
  struct Case {
    const char* name;
    const char* type_after; // the node starts with type "LIST"
    const char* name_after;
    const char* message;
  } cases[] = {
      {"CAT", "LIST", "CAT ", ""},
      {"FORM:NEFO", "FORM", "NEFO", ""},
      {"ANTabc", "LIST", "ANTa", ""},
      {"PROP:AB", "PROP", "AB  ", ""},
      {"a:b:c", "LIST", "OLD ", "Chunk name may contain only one colon."},
      {"A.B", "LIST", "OLD ", "Chunk name may not contain dots, and brackets."},
      {"ANTa[1]", "LIST", "OLD ", "Chunk name may not contain dots, and brackets."},
      {"FORM:X]", "LIST", "OLD ", "Chunk name may not contain dots, and brackets."},
  };
  for (const Case& c : cases) {
    GP<GIFFNode> node = GIFFNode::create("LIST:OLD");
    EXPECT_EQ(error_of([&] { node->set_name(c.name); }), c.message) << c.name;
    EXPECT_EQ(node->get_type(), c.type_after) << c.name;
    EXPECT_EQ(node->get_name(), c.name_after) << c.name;
  }
  EXPECT_EQ(GIFFNode::create("FORM:NEFO")->full_name(), "FORM:NEFO");
  EXPECT_FALSE(GIFFNode::create("INFO")->is_container());
}

TEST(GIFFNode, MatchesName) {
  GP<GIFFNode> form = GIFFNode::create("FORM:NEFO");
  GP<GIFFNode> list = GIFFNode::create("LIST:NEFO");
  GP<GIFFNode> plain = GIFFNode::create("CAT");
  EXPECT_TRUE(form->matches_name("NEFO"));
  EXPECT_TRUE(form->matches_name("FORM:NEFO"));
  // The name is cut to four characters before the comparison, so this matches; NEF is padded to
  // "NEF " and does not.
  EXPECT_TRUE(form->matches_name("NEFOXYZ"));
  EXPECT_FALSE(form->matches_name("LIST:NEFO"));
  EXPECT_FALSE(form->matches_name("NEF"));
  EXPECT_FALSE(list->matches_name("NEFO")); // an empty type only stands for FORM
  EXPECT_TRUE(list->matches_name("LIST:NEFO"));
  EXPECT_TRUE(plain->matches_name("CAT"));
  EXPECT_TRUE(plain->matches_name("CAT "));
}

TEST(GIFFNode, ParseName) {
  // parse_name drops the type before the colon and reads digits up to the first other character,
  // so X[7x] gives 7. Short names are padded to four characters, but unlike set_name it does not
  // cut longer ones: LONGER comes back whole.
  struct Case {
    const char* name;
    const char* short_name;
    int number;
    const char* message;
  } cases[] = {
      {"ANTa", "ANTa", 0, ""},
      {"ANTa[0]", "ANTa", 0, ""},
      {"ANTa[12]", "ANTa", 12, ""},
      {"FORM:NEFO[1]", "NEFO", 1, ""},
      {"CAT", "CAT ", 0, ""},
      {"X[7x]", "X   ", 7, ""},
      {"LONGER", "LONGER", 0, ""},
      {"A.B", "", 0, "Chunk name may not contain dots."},
      {"A[1", "", 0, "Unmatched openining bracket in chunk name encountered."},
      {"A[1]x", "", 0, "Chunk name contains garbage after ']'."},
  };
  for (const Case& c : cases) {
    GString short_name;
    // An impossible start value shows that the number is really written, also when the name has no
    // brackets and 0 is expected.
    int number = -5;
    EXPECT_EQ(error_of([&] { GIFFNode::parse_name(c.name, short_name, number); }), c.message)
        << c.name;
    // After an error the two outputs are not checked, so callers should not count on them.
    if (*c.message) continue;
    EXPECT_EQ(short_name, c.short_name) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
}

TEST(GIFFNode, AddGetCountDelete) {
  GP<GIFFNode> node = GIFFNode::create("NEFO");
  EXPECT_EQ(node->get_type(), "");
  node->add_chunk(GIFFNode::create("INFO", bytes("i")));
  // The first child turned the plain node into a FORM, although nobody set its type.
  EXPECT_EQ(node->get_type(), "FORM") << "a node with children is a container";
  node->add_chunk(GIFFNode::create("ANTa", bytes("a0")));
  node->add_chunk(GIFFNode::create("ANTa", bytes("a1")));
  // The second argument is the index among the children; 99 is beyond the end and simply appends.
  node->add_chunk(GIFFNode::create("Sjbz", bytes("s")), 1);
  node->add_chunk(GIFFNode::create("TXTa", bytes("t")), 99);
  EXPECT_EQ(children(node), "INFO=i Sjbz=s ANTa=a0 ANTa=a1 TXTa=t");
  EXPECT_EQ(node->count_chunks(), 5);
  EXPECT_EQ(node->count_chunks("ANTa"), 2);
  // The children have no type of their own, yet the FORM prefix still counts both of them.
  EXPECT_EQ(node->count_chunks("FORM:ANTa"), 2);
  EXPECT_EQ(error_of([&] { node->count_chunks("ANTa[1]"); }),
            "Chunk name may not contain brackets.");
  int pos = -1;
  EXPECT_EQ(text(node->get_chunk("ANTa[1]", &pos)->get_data()), "a1");
  // The position counts the children of every name: the second ANTa is child 3, after INFO, Sjbz
  // and the first ANTa.
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(node->get_chunk("ANTa", &pos), node->get_chunk("ANTa[0]"));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(node->get_chunk("ANTa[2]"), nullptr);
  // Holding the node in a GP keeps it alive once the parent lets go of it.
  GP<GIFFNode> removed = node->get_chunk("ANTa[0]");
  // Without a number the first match goes. The remaining ANTa then moves up and is reached as
  // ANTa[0].
  node->delete_chunk("ANTa");
  EXPECT_EQ(children(node), "INFO=i Sjbz=s ANTa=a1 TXTa=t");
  EXPECT_EQ(text(removed->get_data()), "a0") << "a removed node stays valid";
  EXPECT_EQ(error_of([&] { node->delete_chunk("ANTa[3]"); }),
            "There is no subchunk 'ANTa' #3 in chunk 'NEFO'.");
  EXPECT_EQ(error_of([&] { node->delete_chunk("CAT"); }),
            "There is no subchunk 'CAT ' #0 in chunk 'NEFO'.");
  node->add_chunk(GIFFNode::create("PROP:DATA"));
  EXPECT_EQ(node->get_type(), "LIST") << "a PROP child makes a LIST";
}

TEST(GIFFManager, NamesPathsAndTheirErrors) {
  GIFFManager m;
  // The path has no leading dot, so it is relative to a top level that has no name yet.
  EXPECT_EQ(error_of([&] { m.add_chunk("INFO", bytes("x")); }),
            "Top level chunk name is not known yet.");
  EXPECT_EQ(error_of([&] { m.add_chunk(".", GIFFNode::create("INFO")); }),
            "Only a container may be top level chunk.");
  // A leading dot starts the path at the top level chunk, and the first such add gives that chunk
  // its name. Later paths may leave out the .NEFO part.
  m.add_chunk(".NEFO.INFO", bytes("info"));
  EXPECT_EQ(m.get_top_level()->full_name(), "FORM:NEFO");
  m.add_chunk("ANTa", bytes("one"));
  m.add_chunk(".FORM:NEFO.ANTa", bytes("two"));
  // When adding data, the number on the last component is the index to insert at, not the
  // occurrence of that name. There is no Sjbz yet, and the new one still lands at child 1. For
  // lookups, as in ANTa[1] below, the same syntax means the second ANTa.
  m.add_chunk("Sjbz[1]", bytes("mask")); // inserted at index 1
  EXPECT_EQ(children(m.get_top_level()), "INFO=info Sjbz=mask ANTa=one ANTa=two");

  EXPECT_EQ(m.count_chunks("ANTa"), 2);
  EXPECT_EQ(m.count_chunks(nullptr), 4);
  // A path naming just the top level counts that chunk itself, so the result is 1 or 0.
  EXPECT_EQ(m.count_chunks(".NEFO"), 1);
  EXPECT_EQ(m.count_chunks(".NEF"), 0);
  EXPECT_EQ(m.count_chunks(".NEFO.ANTa"), 2);
  // A missing parent counts as 0 for count_chunks and gives null from get_chunk, whereas
  // delete_chunk raises an error for it.
  EXPECT_EQ(m.count_chunks("NONE.ANTa"), 0);
  int pos = -1;
  EXPECT_EQ(text(m.get_chunk("ANTa[1]", &pos)->get_data()), "two");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(text(m.get_chunk(".NEFO..INFO")->get_data()), "info") << "empty components skipped";
  EXPECT_EQ(m.get_chunk(".NEFO"), m.get_top_level());
  EXPECT_EQ(m.get_chunk(".FORM:NEFO"), m.get_top_level());
  EXPECT_EQ(m.get_chunk("NONE"), nullptr);
  EXPECT_EQ(m.get_chunk("INFO.X"), nullptr);

  // The operations are plain function pointers, so the lambdas capture nothing and get the manager
  // as an argument. The cases run in order on one tree.
  struct Case {
    const char* what;
    void (*run)(GIFFManager&);
    const char* message;
  } cases[] = {
      {"get empty", [](GIFFManager& g) { g.get_chunk(""); },
       "Attempt to get a chunk with empty name."},
      {"get other top", [](GIFFManager& g) { g.get_chunk(".NEFI.INFO"); },
       "The name of the top level chunk is not 'NEFI'."},
      {"delete empty", [](GIFFManager& g) { g.delete_chunk(""); },
       "Attempt to delete a chunk with empty name."},
      {"delete other top", [](GIFFManager& g) { g.delete_chunk(".NEFI"); },
       "The name of the top level chunk is not 'NEFI'."},
      {"delete other top path", [](GIFFManager& g) { g.delete_chunk(".LIST:NEFO.INFO"); },
       "The name of the top level chunk is not 'LIST:NEFO'."},
      {"delete in missing parent", [](GIFFManager& g) { g.delete_chunk("NONE.ANTa"); },
       "Can't find chunk with name 'NONE.ANTa'."},
      {"delete trailing dot", [](GIFFManager& g) { g.delete_chunk(".NEFO.ANTa."); },
       "Malformed chunk name '.NEFO.ANTa.': ends with a dot."},
      {"delete ends with dot", [](GIFFManager& g) { g.delete_chunk("INFO."); },
       "Malformed chunk name 'INFO.': ends with a dot."},
      {"delete missing", [](GIFFManager& g) { g.delete_chunk("ANTa[5]"); },
       "There is no subchunk 'ANTa' #5 in chunk 'NEFO'."},
      {"add other top", [](GIFFManager& g) { g.add_chunk(".NEFI.INFO", GArray<char>()); },
       "The top level chunk of the file does not have the name 'NEFI'."},
      {"add unbalanced last", [](GIFFManager& g) { g.add_chunk("ANTa[1", GArray<char>()); },
       "Unbalanced bracket in chunk name."},
      {"add unbalanced parent", [](GIFFManager& g) { g.add_chunk("DATA[1.ANTa", GArray<char>()); },
       "Unbalanced bracket in chunk name."},
      {"add garbage", [](GIFFManager& g) { g.add_chunk("ANTa[1]x", GArray<char>()); },
       "Chunk name contains garbage after ']'."},
      {"add dotted short name", [](GIFFManager& g) { g.add_chunk("A]B", GArray<char>()); },
       "Chunk name may not contain dots, and brackets."},
      {"add huge number",
       [](GIFFManager& g) { g.add_chunk("DATA[99999999999].X", GArray<char>()); },
       "Chunk number in chunk name is too large."},
      {"add unknown long name", [](GIFFManager& g) { g.add_chunk("LONGER.X", GArray<char>()); },
       "Internal error: chunk 'LONGER' is not known."},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of([&] { c.run(m); }), c.message) << c.what;
  // 37 characters cover exactly the four original children. Nodes that end up behind them do not
  // affect this check, and the shorter comparison below works the same way.
  EXPECT_EQ(children(m.get_top_level()).substr(0, 37), "INFO=info Sjbz=mask ANTa=one ANTa=two");

  m.delete_chunk(".NEFO.ANTa[1]");
  m.delete_chunk("Sjbz");
  EXPECT_EQ(children(m.get_top_level()).substr(0, 18), "INFO=info ANTa=one");
  // Deleting the top level leaves an unnamed, empty node in its place, so get_top_level can still
  // be used.
  m.delete_chunk(".NEFO");
  EXPECT_EQ(m.get_top_level()->get_name(), "");
  EXPECT_EQ(m.count_chunks(nullptr), 0);
}

TEST(GIFFManager, MessagesAreNotCutShort) {
  GIFFManager m;
  m.add_chunk(".NEFO.INFO", bytes("x"));
  // The name is over 9000 characters long, so a message built in a smaller fixed buffer would come
  // out different.
  std::string long_name = "NONE." + std::string(9000, 'a');
  EXPECT_EQ(error_of([&] { m.delete_chunk(long_name.c_str()); }),
            "Can't find chunk with name '" + long_name + "'.");
}

TEST(GIFFManager, ParentWithNumberCreatesTheMissingNodes) {
  GIFFManager m;
  m.add_chunk(".NEFO.INFO", bytes("i"));
  // When a node is added, the whole path names its parent; when data is added, the last component
  // names the new chunk. Here the third ABCD is the parent, so three ABCD nodes have to be created
  // before DATA can go into it.
  m.add_chunk(".NEFO.ABCD[2]", GIFFNode::create("DATA", bytes("d")));
  // The missing siblings are plain empty nodes; the one descended into
  // became a container by receiving the node.
  EXPECT_EQ(children(m.get_top_level()), "INFO=i ABCD ABCD FORM:ABCD");
  EXPECT_EQ(m.get_chunk("ABCD[0]")->count_chunks(), 0);
  EXPECT_EQ(m.get_chunk("ABCD[1]")->count_chunks(), 0);
  EXPECT_EQ(children(m.get_chunk("ABCD[2]")), "DATA=d");
  // ABCD[1] already exists and is used as the parent, so the count stays at 3.
  m.add_chunk("ABCD[1].MORE", bytes("m"));
  EXPECT_EQ(m.count_chunks("ABCD"), 3);
  EXPECT_EQ(text(m.get_chunk("ABCD[1].MORE")->get_data()), "m");
  m.add_chunk("PROP:HEAD.X", bytes("p"));
  // HEAD finds the PROP by its short name alone. matches_name is stricter and takes a missing type
  // to mean FORM.
  EXPECT_EQ(m.get_chunk("HEAD")->get_type(), "PROP");
}

TEST(GIFFManager, ReplacesAnnotationsAfterInfo) {
  // The page-saving sequence: drop every ANTa, add one right after INFO.
  GIFFManager m;
  m.add_chunk(".NEFO.INFO", bytes("i"));
  m.add_chunk("Sjbz", bytes("s"));
  m.add_chunk("ANTa", bytes("a"));
  m.add_chunk("ANTa", bytes("b"));
  // The count is taken once, before deleting. Each deletion renumbers the rest, so the plain name
  // reaches the next one each time, and n deletions remove them all.
  for (int n = m.count_chunks("ANTa"); n > 0; --n) m.delete_chunk("ANTa");
  int pos = -1;
  ASSERT_NE(m.get_chunk("INFO", &pos), nullptr);
  // INFO is child 0, so the path becomes ANTa[1] and the new chunk goes in front of Sjbz.
  m.add_chunk(("ANTa[" + std::to_string(pos + 1) + "]").c_str(), bytes("new"));
  EXPECT_EQ(children(m.get_top_level()), "INFO=i ANTa=new Sjbz=s");
}

TEST(GIFFManager, SaveWritesPropChildrenFirst) {
  GIFFManager m;
  m.add_chunk(".NEFO.INFO", bytes("i"));
  m.add_chunk(".NEFO", GIFFNode::create("FORM:PAGE"));
  // The PROP is added after INFO and PAGE but must be written before them. It also turns the top
  // level from FORM into LIST.
  m.add_chunk("PROP:SHAR.DATA", bytes("shared"));
  m.add_chunk("PAGE.TEXT", bytes("t"));
  EXPECT_EQ(m.get_top_level()->get_type(), "LIST");
  std::string file = saved(m);
  // A container's size covers its four-byte name and its children: PROP has 4 + 8 + 6 = 18 and
  // FORM has 4 + 8 + 1 = 13. The one byte of INFO is followed by a zero pad that its size does not
  // count. No pad follows the last chunk, although its size is odd.
  std::string expected_body = "PROP" + be32(18) + "SHAR" + "DATA" + be32(6) + "shared" + "INFO" +
                              be32(1) + "i" + std::string(1, '\0') + "FORM" + be32(13) + "PAGE" +
                              "TEXT" + be32(1) + "t";
  // The outer size is 4 for NEFO plus a body of 26 + 10 + 21 = 57 bytes, so 61.
  EXPECT_EQ(file, "ZANTLIST" + be32(static_cast<unsigned>(4 + expected_body.size())) + "NEFO" +
                      expected_body);
}

TEST(GIFFManager, LoadSaveRoundTripIsByteExact) {
  MemoryByteStream out;
  {
    // The inner scope ends the IFF writer's life before the finished bytes are taken from the
    // memory stream.
    IFFByteStream iff(out);
    iff.put_chunk("FORM:NEFO", true);
    iff.put_chunk("INFO");
    iff.writall("abcdefghi", 9); // odd: a pad follows
    iff.close_chunk();
    iff.put_chunk("FORM:NEFI");
    iff.put_chunk("A.B:"); // legal ids that the name syntax would read otherwise
    iff.writall("x", 1);
    iff.close_chunk();
    iff.put_chunk("[1] ");
    iff.close_chunk();
    iff.close_chunk();
    iff.put_chunk("EMPT"); // empty chunk in the middle
    iff.close_chunk();
    iff.put_chunk("ANTa");
    iff.writall("last", 4);
    iff.close_chunk();
    iff.close();
  }
  GP<GCArray> data = out.get_data();
  std::string file(data->data(), static_cast<size_t>(data->size()));
  GIFFManager m;
  load(m, file);
  EXPECT_EQ(children(m.get_top_level()), "INFO=abcdefghi FORM:NEFI EMPT ANTa=last")
      << "an empty chunk is kept and loading goes on after it";
  // The odd names inside FORM:NEFI do not show in the string above; this comparison proves that
  // they and the pads survive.
  EXPECT_EQ(saved(m), file);
}

TEST(GIFFManager, LoadKeepsTypesAsInTheFile) {
  // A FORM holding a PROP stays a FORM, so the saved file loads again.
  std::string body = "PROP" + be32(4) + "HEAD" + "INFO" + be32(2) + "ab";
  std::string file = "ZANTFORM" + be32(static_cast<unsigned>(4 + body.size())) + "NEFO" + body;
  GIFFManager m;
  load(m, file);
  EXPECT_EQ(m.get_top_level()->full_name(), "FORM:NEFO");
  EXPECT_EQ(saved(m), file);
}

TEST(GIFFManager, LoadFailuresLeaveTheTreeAsItWas) {
  GIFFManager m;
  m.add_chunk(".NEFO.INFO", bytes("kept"));
  // Each case loads into the same manager, so the tree checked after one case is also the start of
  // the next. A loader that filled the existing tree directly would lose or mix chunks here. The
  // mangled file gives its FORM 16 bytes, 4 for the name and 8 for the INFO header, which leaves 4
  // for a chunk that claims 5.
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"empty", "", ""},
      {"not a FORM", "LIST" + be32(4) + "NEFO",
       "Can't find top level FORM chunk in the IFF file being loaded."},
      {"plain top", "INFO" + be32(1) + "x",
       "Can't find top level FORM chunk in the IFF file being loaded."},
      {"data cut short", "FORM" + be32(20) + "NEFOINFO" + be32(8) + "ab", "EOF"},
      {"header cut short", std::string("ZANTFORM\0\0", 10), "EOF"},
      {"mangled", "FORM" + be32(16) + "NEFOINFO" + be32(5) + "abcd",
       "Corrupted IFF file (Mangled chunk boundaries)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { load(m, c.file); }), c.message) << c.what;
    EXPECT_EQ(children(m.get_top_level()), "INFO=kept") << c.what;
  }
}

TEST(GIFFManager, HugeSizeWithLittleDataAllocatesLittle) {
  // 1 GiB announced, 4 bytes present: loading fails with EOF, quickly.
  std::string file = "FORM" + be32(0x40000010u) + "NEFO" + "INFO" + be32(0x40000000u) + "abcd";
  GIFFManager m;
  EXPECT_EQ(error_of([&] { load(m, file); }), "EOF");
}

TEST(GIFFManager, SaveRefusesWhatCannotBeRead) {
  GIFFManager fresh;
  // The top level of a new manager has no name, so there is no valid id to write.
  EXPECT_EQ(error_of([&] { saved(fresh); }), "Illegal chunk id (IFFByteStream::put_chunk)");
  GIFFManager deep;
  std::string path = ".NEFO";
  // 40 levels below NEFO exceed the limit of 32, and the path is refused when adding, before there
  // is anything to save.
  for (int i = 0; i < 40; ++i) path += ".LEVL";
  EXPECT_EQ(error_of([&] { deep.add_chunk((path + ".X").c_str(), GArray<char>()); }),
            "Chunk name nests chunks more than 32 levels deep.");
}
