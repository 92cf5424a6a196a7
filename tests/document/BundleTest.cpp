/*
 * Tests the bundle format from its directory up to the translator that serves entries by URL.
 * NefmFile lays entries out behind a DIR0 chunk, and its output is checked byte by byte, read back
 * and damaged on purpose. GBSTranslator gets such bytes through a DataPool, decides whether they
 * are a bundle, and opens entries or neighbouring local files as streams. Offsets count from the
 * start of the whole file, while IFF entries are stored without their leading ZANT, which explains
 * the differences of four in the expected sizes.
 */
#include "TestDocs.h"
#include "document/GBSTranslator.h"
#include "document/NefmDir0.h"
#include "document/NefmFile.h"
#include "document/NefoNavDir.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace testdocs;

namespace {

// Takes std::function so that the lambdas may capture local bundles and streams. A call that does
// not throw gives a text no expected message equals.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "(no exception)";
}

// The kind of the exception `f` throws; Internal when it throws none.
GErrorKind kind_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.kind();
  }
  // ADD_FAILURE marks the test as failed and goes on; FAIL would return without a value, which
  // this function cannot do.
  ADD_FAILURE() << "no exception";
  return GErrorKind::Internal;
}

// Reads a big-endian number, as IFF sizes are stored. The casts keep bytes from 0x80 up from being
// sign-extended into the higher bits.
unsigned be32(const std::string& s, size_t at) {
  return (static_cast<unsigned char>(s[at]) << 24) | (static_cast<unsigned char>(s[at + 1]) << 16) |
         (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
}

GP<DataPool> pool_of(const std::string& bytes, bool eof = true) {
  GP<DataPool> pool = new DataPool();
  pool->addData(bytes.data(), static_cast<int>(bytes.size()));
  if (eof) pool->setEof();
  return pool;
}

// An IFF file of `size` bytes without its magic: ZANT + FORM:NEFO + padding
// inside one chunk.
std::string iff_file_of_size(int size) {
  // The 24 bytes are ZANT, FORM, its size, NEFO, DATA and its size, four each. Size 1004 thus
  // gives 980 bytes of data, and 1000 bytes remain once ZANT is dropped.
  std::string body(static_cast<size_t>(size - 24), 'x');
  std::string f = form("FORM:NEFO", {{"DATA", body}});
  return f;
}

} // namespace

TEST(NefmDir0, EncodesLayoutAndRejectsSlashes) {
  NefmDir0 dir;
  dir.add_file("p1.nefo", 1, 54, 1000);
  dir.add_file("a", 0, 1062, 3);
  // 2 bytes up front, then for each entry the name with its NUL and 9 more bytes: 2 + (8 + 9) + (2
  // + 9) = 30. The encoded length below has to agree.
  EXPECT_EQ(dir.get_size(), 30);
  FastMemByteStream mem;
  dir.encode(mem);
  std::string bytes = str(mem.get_data());
  ASSERT_EQ(bytes.size(), 30u);
  NefmDir0 back;
  MemoryByteStream in(bytes.data(), static_cast<int>(bytes.size()));
  back.decode(in);
  ASSERT_EQ(back.get_files_num(), 2);
  EXPECT_EQ(back.get_file(1)->name, "a");
  EXPECT_EQ(back.get_file("p1.nefo")->size, 1000);
  EXPECT_EQ(back.get_file("a")->offset, 1062);
  EXPECT_EQ(back.get_file("a")->iff, 0);
  // An unknown name gives a null pointer here, whereas NefmFile::get_file throws.
  EXPECT_FALSE(back.get_file("nothing"));
  EXPECT_EQ(message_of([&] { dir.add_file("x/y", 1, 0, 0); }),
            "File name may not contain slashes.");
}

TEST(NefmFile, LayoutMatchesTheWrittenBytes) {
  // An IFF file of 1000 bytes (without its magic) and 3 raw bytes.
  std::string p1 = iff_file_of_size(1004);
  ASSERT_EQ(p1.size(), 1004u);
  NefmFile bundle;
  bundle.add_file("p1.nefo", array(p1));
  bundle.add_file("a", array("abc"));
  GP<NefmDir0> dir = bundle.get_dir();
  // 24 bytes of headers and the 30-byte directory put the first entry at 54. It ends at 1054,
  // where the raw entry gets an 8-byte chunk header, so its data starts at 1062.
  EXPECT_EQ(dir->get_file("p1.nefo")->offset, 54);
  EXPECT_EQ(dir->get_file("p1.nefo")->size, 1000);
  EXPECT_EQ(dir->get_file("a")->offset, 1062);
  EXPECT_EQ(dir->get_file("a")->iff, 0);

  std::string out = str(bundle.write());
  EXPECT_EQ(out.substr(0, 4), "ZANT");
  EXPECT_EQ(out.substr(4, 4), "FORM");
  // The FORM size leaves out ZANT, the FORM id and the size field itself, 12 bytes together.
  EXPECT_EQ(be32(out, 8), out.size() - 12);
  EXPECT_EQ(out.substr(12, 8), "NEFMDIR0");
  EXPECT_EQ(be32(out, 20), 30u);
  EXPECT_EQ(out.substr(54, 1000), p1.substr(4));
  EXPECT_EQ(out.substr(1054, 4), "RAW ");
  EXPECT_EQ(out.substr(1062, 3), "abc");
  EXPECT_EQ(message_of([&] { bundle.add_file("a", array("x")); }),
            "File 'a' has already been added to Nefm file.");
  EXPECT_EQ(message_of([&] { bundle.get_file("zz"); }),
            "Can't find file with name 'zz' in Nefm file.");
}

TEST(NefmFile, OddFilesArePaddedAndRoundTripByteForByte) {
  NefmFile bundle;
  std::string odd = page(10, 10, {{"ANTa", "(x)"}}); // odd chunk, even total
  std::string a = form("FORM:NEFI", {{"TXTa", "abcde"}});
  bundle.add_file("one.nefo", array(a.substr(0, a.size())));
  bundle.add_file("raw.bin", array(std::string("\x00\x01zz\xff", 5)));
  bundle.add_file("two name é.nefo", array(odd));
  // Starts like an IFF file, but the final 0 declares it raw; it must come back whole, with its
  // ZANT.
  bundle.add_file("looks.raw", array("ZANTFORM"), -1, 0); // declared raw
  // Position 0 puts the entry in front of those added earlier; -1 above appends.
  bundle.add_file("first", array(page(5, 5)), 0);
  std::string out = str(bundle.write());
  GP<NefmDir0> dir = bundle.get_dir();
  for (GPosition p = dir->get_files().firstpos(); p; ++p) {
    const NefmDir0::File& f = *dir->get_files()[p];
    if (f.iff) {
      // IFF chunks begin at even offsets, so an entry of odd length needs a padding byte before
      // the next IFF entry.
      EXPECT_EQ(f.offset % 2, 0) << f.name.c_str();
    }
  }
  EXPECT_EQ(dir->get_file(0)->name, "first");
  EXPECT_EQ(dir->get_file("looks.raw")->iff, 0);

  NefmFile back;
  MemoryByteStream in(out.data(), static_cast<int>(out.size()));
  back.read(in);
  EXPECT_EQ(str(back.get_file("one.nefo")), a);
  EXPECT_EQ(str(back.get_file("raw.bin")), std::string("\x00\x01zz\xff", 5));
  EXPECT_EQ(str(back.get_file("looks.raw")), "ZANTFORM");
  // Writing what was read must give the same bytes, so order, flags and padding all have to
  // survive the reading.
  EXPECT_EQ(str(back.write()), out);
}

TEST(NefmFile, KeepsUnlistedChunksAndReportsDamage) {
  // A bundle with an extra top-level chunk after its entries.
  NefmFile bundle;
  bundle.add_file("p.nefo", array(page(3, 3)));
  std::string out = str(bundle.write());
  std::string extra = "NOTE\0\0\0\3xyz\0";
  // The explicit length 11 (id 4, size 4, data 3) keeps the embedded NULs; built from the bare
  // literal, the string would end after "NOTE".
  extra = std::string("NOTE\0\0\0\3xyz", 11);
  std::string with = out;
  if (with.size() & 1) with += '\0';
  with += extra;
  unsigned size = static_cast<unsigned>(with.size() - 12);
  // The FORM size at bytes 8 to 11 has to grow with the file, or the added chunk would lie outside
  // the FORM.
  with[8] = static_cast<char>(size >> 24);
  with[9] = static_cast<char>(size >> 16);
  with[10] = static_cast<char>(size >> 8);
  with[11] = static_cast<char>(size);
  NefmFile back;
  MemoryByteStream in(with.data(), static_cast<int>(with.size()));
  back.read(in);
  std::string again = str(back.write());
  EXPECT_NE(again.find(std::string("NOTE\0\0\0\3xyz", 11)), std::string::npos);
  // The compared range includes the FORM size, so the rewritten bundle has to claim the same
  // length as the one with the extra chunk.
  EXPECT_EQ(again.substr(0, out.size()), with.substr(0, out.size()));

  std::string single = page(3, 3);
  MemoryByteStream in2(single.data(), static_cast<int>(single.size()));
  EXPECT_EQ(message_of([&] { back.read(in2); }), "NEFM document expected.");
  std::string nodir = form("FORM:NEFM", {{"JUNK", "1234"}});
  MemoryByteStream in3(nodir.data(), static_cast<int>(nodir.size()));
  EXPECT_EQ(message_of([&] { back.read(in3); }), "Failed to find chunk DIR0 in NEFM file.");
  // A directory entry that points beyond the data.
  std::string bad = out;
  // Index 38 lies past 24 bytes of headers, 2 bytes before the entries, "p.nefo" with its NUL (7),
  // the flag byte and one 4-byte number. The changed byte therefore belongs to the entry's second
  // number.
  bad[24 + 2 + 7 + 1 + 4] = '\x7f';
  MemoryByteStream in4(bad.data(), static_cast<int>(bad.size()));
  EXPECT_NE(message_of([&] { back.read(in4); }), "(no exception)");
}

TEST(NefoNavDir, ParsesLinesAndMapsUrls) {
  std::string text = "a\r\n\n  b  \n../evil\nsub/x\n.\n";
  MemoryByteStream in(text.data(), static_cast<int>(text.size()));
  GP<NefoNavDir> dir = new NefoNavDir(in, GURL("file:///docs/directory"));
  // Only "a" and "b" remain: line ends and outer blanks are trimmed, and empty lines, names with a
  // slash and "." are dropped.
  ASSERT_EQ(dir->get_pages_num(), 2);
  EXPECT_EQ(dir->page_to_name(0), "a");
  EXPECT_EQ(dir->page_to_name(1), "b");
  // Pages lie beside the directory file, so its own last URL part is replaced by the page name.
  EXPECT_EQ(dir->page_to_url(1), GURL("file:///docs/b"));
  EXPECT_EQ(dir->url_to_page(GURL("file:///docs/b")), 1);
  EXPECT_EQ(dir->url_to_page(GURL("file:///docs/c")), -1);
  EXPECT_EQ(message_of([&] { dir->page_to_name(-1); }), "Page number may not be negative.");
  EXPECT_EQ(message_of([&] { dir->page_to_name(2); }), "Page number is too great.");

  // 1023 characters before the line end are the longest line accepted; one more raises the error
  // below.
  std::string ok(1023, 'n');
  ok += "\n";
  MemoryByteStream in2(ok.data(), static_cast<int>(ok.size()));
  EXPECT_EQ(NefoNavDir(in2, GURL("file:///d/x")).get_pages_num(), 1);
  std::string bad(1024, 'n');
  bad += "\n";
  MemoryByteStream in3(bad.data(), static_cast<int>(bad.size()));
  EXPECT_EQ(message_of([&] { NefoNavDir(in3, GURL("file:///d/x")); }),
            "Failed to read Nefo directory. Line is too long.");
}

TEST(GBSTranslator, SinglePageAndBundle) {
  GURL single_url("file:///docs/page.nefo");
  GBSTranslator single(single_url, pool_of(page(4, 4)));
  EXPECT_FALSE(single.is_bundle());
  EXPECT_EQ(single.get_main_url(), single_url);
  EXPECT_EQ(message_of([&] { single.name_to_url("x"); }),
            "Internal error: name2URL() may be used only with Nefm files.");
  EXPECT_EQ(message_of([&] { single.url_to_name(single_url); }),
            "Internal error: url2Name() may be used only with Nefm files.");
  GP<DataPoolByteStream> whole = single.get_stream(single_url);
  ASSERT_TRUE(whole);
  // A URL that is neither the document nor a local file gives a null stream, not an exception.
  EXPECT_FALSE(single.get_stream(GURL("http://example.com/x")));

  NefmFile bundle;
  std::string first = page(7, 7);
  bundle.add_file("notes.txt", array("hello"));
  bundle.add_file("page one.nefo", array(first));
  bundle.add_file("p2.nefo", array(page(8, 8)));
  std::string bytes = str(bundle.write());
  GURL url("file:///docs/book.nefo");
  GBSTranslator tr(url, pool_of(bytes));
  ASSERT_TRUE(tr.is_bundle());
  GURL main = tr.get_main_url();
  // notes.txt comes first but is raw, so the main URL names the first IFF entry, with its space
  // escaped.
  EXPECT_EQ(main.get_string(), "file://localhost/docs/book.nefo/page%20one.nefo");
  EXPECT_TRUE(tr.is_in_bundle(main));
  EXPECT_EQ(tr.url_to_name(main), "page one.nefo");
  GP<DataPoolByteStream> s = tr.get_stream(main);
  // Entries are streamed as stored, without the four bytes of ZANT.
  std::string got(first.size() - 4, '\0');
  EXPECT_EQ(s->readall(got.data(), static_cast<int>(got.size()) + 10),
            static_cast<int>(got.size()));
  EXPECT_EQ(got, first.substr(4));
  EXPECT_EQ(message_of([&] { tr.get_stream(tr.name_to_url("nope")); }),
            "File 'nope' is not in this Nefm document.");

  // Truncated inside DIR0: a non-bundle, no error.
  GBSTranslator cut(url, pool_of(bytes.substr(0, 30)));
  // The directory data starts at 24, so 30 bytes hold just its first six.
  EXPECT_FALSE(cut.is_bundle());
  // A bundle without pages.
  NefmFile empty;
  empty.add_file("x", array("raw"));
  EXPECT_EQ(message_of([&] { GBSTranslator t(url, pool_of(str(empty.write()))); }),
            "This document does not contain any NEFO pages.");
}

TEST(GBSTranslator, ReadsLocalFilesButNotFolders) {
  auto dir = std::filesystem::temp_directory_path() / ("orvex_doc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // file before it is read below.
  std::ofstream(dir / "inc.nefo", std::ios::binary) << "content";
  // main.nefo is never created: its data comes from the pool, and its URL only tells where the
  // neighbours are.
  GURL url(("file://" + (dir / "main.nefo").string()).c_str());
  GBSTranslator tr(url, pool_of(page(2, 2)));
  GP<DataPoolByteStream> s = tr.get_stream(url.base() + "inc.nefo");
  ASSERT_TRUE(s);
  char buf[16];
  EXPECT_EQ(s->readall(buf, 16), 7);
  // A folder is refused by the system's rules, a missing file is not found:
  // the document reports both for an include and goes on.
  EXPECT_EQ(kind_of([&] { tr.get_stream(url.base() + "sub"); }), GErrorKind::InputOutput);
  EXPECT_EQ(kind_of([&] { tr.get_stream(url.base() + "missing"); }), GErrorKind::NotFound);
  EXPECT_EQ(message_of([&] { tr.get_stream(url.base() + "sub"); }),
            "Failed to open file '" + (dir / "sub").string() + "': not a regular file.");
  std::filesystem::remove_all(dir);
}

TEST(GBSTranslator, BundleLargerThanTenMegabytes) {
  auto dir = std::filesystem::temp_directory_path() / ("orvex_big_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  NefmFile bundle;
  // 11534337 bytes, so the second entry starts beyond the ten-megabyte mark at 10485760.
  std::string big = iff_file_of_size(11 * 1048576 + 1);
  bundle.add_file("big.nefo", array(big));
  bundle.add_file("small.nefo", array(page(3, 3)));
  auto path = dir / "big.nefm";
  {
    // The inner block closes the stream, so the whole bundle is on disk before it is read again.
    GP<GCArray> out = bundle.write();
    std::ofstream f(path, std::ios::binary);
    f.write(out->data(), out->size());
  }
  // Through a file stream: the translator and a reread bundle.
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  GBSTranslator tr(GURL(("file://" + path.string()).c_str()), pool_of(bytes));
  ASSERT_TRUE(tr.is_bundle());
  EXPECT_EQ(tr.url_to_name(tr.get_main_url()), "big.nefo");
  NefmFile back;
  MemoryByteStream in(bytes.data(), static_cast<int>(bytes.size()));
  back.read(in);
  EXPECT_EQ(back.get_file("big.nefo")->size(), static_cast<int>(big.size()));
  EXPECT_EQ(back.get_dir()->get_file("big.nefo")->iff, 1);
  EXPECT_EQ(back.get_dir()->get_file("small.nefo")->iff, 1);
  std::filesystem::remove_all(dir);
}
