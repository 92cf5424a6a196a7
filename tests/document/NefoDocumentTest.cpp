/*
 * Drives NefoDocument over pages and bundles, mostly built in memory, and checks what a client
 * sees while pages decode on a background thread. A test hands bytes to the document through a
 * DataPool, attaches a Recorder, asks for a page, and then waits for a report such as "decoded 0"
 * before it looks at the results. That wait is the synchronisation between the test and the
 * decoding thread, so checks that depend on a finished page have to stay below it. Pools left
 * without their end mark hold the decoder in the middle of a chunk, which makes stopping, dropping
 * and early rendering repeatable.
 */
#include "DocumentTestSupport.h"
#include "document/NefmFile.h"
#include "io/GIFFManager.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace testdocs;

namespace {

// A page with a FORM:NEFI include that holds an NDIR, so merging is visible
// without any codec: the including page takes over the include's directory.
std::string include_file(const std::string& ndir) {
  return form("FORM:NEFI", {{"NDIR", ndir}});
}

// Packs named files into one bundle and returns its bytes. Names are what INCL chunks and NDIR
// lines refer to, so they must match the strings used there.
std::string bundle_of(const std::vector<std::pair<std::string, std::string>>& files) {
  NefmFile bundle;
  for (const auto& f : files) bundle.add_file(f.first.c_str(), array(f.second));
  return str(bundle.write());
}

struct Opened {
  GP<NefoDocument> doc;
  Recorder receiver;
};

// The folder is not meant to exist, so page data has to come from the pool given to create and not
// from disk.
GURL doc_url("file:///nonexistent-orvex/book.nefo");

// The chunk ids of a FORM in order.
std::vector<std::string> chunk_ids(const GP<GCArray>& bytes,
                                   std::vector<std::string>* texts = nullptr) {
  MemoryByteStream in(bytes->data(), bytes->size());
  GIFFManager tree;
  tree.load_file(in);
  std::vector<std::string> ids;
  const GList<GP<GIFFNode>>& children = tree.get_top_level()->get_children();
  for (GPosition p = children.firstpos(); p; ++p) {
    ids.push_back(children[p]->get_name().c_str());
    // Texts are appended in step with the ids, so texts[i] belongs to ids[i] provided the caller
    // passes an empty vector.
    if (texts) {
      const GArray<char>& d = children[p]->get_data();
      // An empty chunk becomes an empty string without asking an empty array for its data pointer.
      texts->push_back(d.size() ? std::string(d.begin_ptr(), static_cast<size_t>(d.size())) : "");
    }
  }
  return ids;
}

} // namespace

TEST(NefoDocument, SinglePageDecodesOnItsThreadAndReports) {
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, make_pool(page(40, 30, {{"ANTa", "(x)"}})));
  doc->attach(&receiver);
  ASSERT_EQ(doc->get_pages_num(), 1);
  EXPECT_EQ(doc->page_to_url(0), doc_url);
  GP<NefoImage> image = doc->get_page(0);
  ASSERT_TRUE(image);
  ASSERT_TRUE(receiver.wait_for("decoded 0")) << receiver.all();
  EXPECT_EQ(image->get_width(), 40);
  EXPECT_EQ(std::string(image->get_annotation()), "(x)");
  EXPECT_TRUE(receiver.has("chunk INFO"));
  EXPECT_TRUE(receiver.has("redisplay"));
  // The INFO payload is nine bytes long, yet the size column is expected to read 0.5 Kb and not
  // 0.0.
  EXPECT_TRUE(receiver.has("status  0.5 Kb\t'INFO'\tPage information.\n"));
  // Decoded already: the same image, no second decoding.
  EXPECT_EQ(doc->get_page(0), image);
  EXPECT_TRUE(doc->request_decode(doc_url));
  // Still one report after a second get_page and a request_decode, so neither of them started the
  // decoder again.
  EXPECT_EQ(receiver.count("decoded 0"), 1);
  // The document was given the address of a local object, so the receiver is detached before it
  // goes out of scope.
  doc->detach(&receiver);
}

TEST(NefoDocument, ProgressiveDecodingAndStopWhileBlocked) {
  std::string bytes =
      page(50, 20, {{"ANTa", "(a)"}, {"TXTz", std::string(3000, 'z')}, {"ANTa", "(b)"}});
  // The first 200 bytes end inside TXTz: 16 bytes of magic and FORM header, 18 for INFO and 12 for
  // the first ANTa put the TXTz payload at offset 54, so 146 of its 3000 bytes are present. The
  // first annotation is therefore complete and the second has not arrived.
  GP<DataPool> pool = make_pool(bytes.substr(0, 200), false);
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, pool);
  doc->attach(&receiver);
  GP<NefoImage> image = doc->get_page(0);
  GP<NefoImage> again = doc->get_page(0); // no second thread while it runs
  EXPECT_EQ(image, again);
  // What has arrived is there while the rest is awaited.
  ASSERT_TRUE(receiver.wait_for("chunk ANTa")) << receiver.all();
  EXPECT_EQ(image->get_width(), 50);
  EXPECT_TRUE(receiver.has("redisplay"));
  // One waiting reader shows that the decoder has used up the 200 bytes and is blocked, and that
  // the second get_page added no other reader. Stopping before this point would not test a blocked
  // thread.
  ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 1; }));
  GP<NefoFile> file = doc->get_file(doc_url);
  EXPECT_TRUE(file->get_status().thread);

  // The status is read straight after this call with no further waiting, so stop(true) has to wake
  // the blocked reader and return after its thread has ended.
  doc->stop(true);
  NefoFile::Status status = file->get_status();
  EXPECT_TRUE(status.failed && status.stopped);
  EXPECT_FALSE(status.decoding || status.thread);
  EXPECT_TRUE(receiver.has("status " + std::string(doc_url.c_str()) + " STOPPED"));
  EXPECT_FALSE(receiver.has("failed")); // a stop is not a failure
  // What was decoded before the stop stays readable on the file's image.
  EXPECT_EQ(std::string(file->get_image()->get_annotation()), "(a)");

  // Requested again once the data are complete: decoded afresh.
  pool->addData(bytes.data() + 200, static_cast<int>(bytes.size()) - 200);
  pool->setEof();
  image = doc->get_page(0);
  ASSERT_TRUE(receiver.wait_for("decoded 0")) << receiver.all();
  EXPECT_TRUE(file->get_status().decoded);
  // Decoding again into what the stopped run left behind would give "(a)\n(a)\n(b)"; one "(a)"
  // shows that the second run started clean.
  EXPECT_EQ(std::string(image->get_annotation()), "(a)\n(b)");
  doc->detach(&receiver);
}

TEST(NefoDocument, TwoPagesSharingAnIncludeAndAFailingInclude) {
  std::string p1 = page(10, 10, {{"INCL", "shared.nefi"}});
  // The same include name wrapped in line breaks. It has to resolve to the same file as in p1, or
  // the parent count of 2 checked below would not be reached.
  std::string p2 = page(10, 10, {{"INCL", "\nshared.nefi\r\n"}});
  std::string p3 = page(10, 10, {{"INCL", "bad.nefi"}});
  // These four names become the document's page list once the first page is decoded, which is what
  // gives p1, p2 and p3 the numbers 1, 2 and 3.
  std::string first = page(10, 10, {{"NDIR", "first.nefo\np1.nefo\np2.nefo\np3.nefo\n"}});
  // Shared files commonly carry the document's directory.
  std::string shared = include_file("first.nefo\np1.nefo\np2.nefo\np3.nefo\nextra.nefo\n");
  // Lacking INFO is not an error in itself, since shared.nefi has none either; it is the Sjbz
  // chunk that cannot be decoded without it.
  std::string bad = form("FORM:NEFI", {{"Sjbz", "junk"}}); // no INFO: fails
  std::string bytes = bundle_of({{"first.nefo", first},
                                 {"p1.nefo", p1},
                                 {"p2.nefo", p2},
                                 {"p3.nefo", p3},
                                 {"shared.nefi", shared},
                                 {"bad.nefi", bad}});
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, make_pool(bytes));
  doc->attach(&receiver);
  ASSERT_TRUE(doc->is_bundle());
  // Before the first page is decoded its directory is unknown, so the count is 1 although the
  // bundle holds six files.
  EXPECT_EQ(doc->get_pages_num(), 1);
  GP<NefoImage> cover = doc->get_page(0);
  ASSERT_TRUE(receiver.wait_for("decoded 0"));
  ASSERT_EQ(doc->get_pages_num(), 4); // the NDIR of the first page
  GP<NefoImage> a = doc->get_page(1);
  GP<NefoImage> b = doc->get_page(2);
  GP<NefoImage> c = doc->get_page(3);
  ASSERT_TRUE(receiver.wait_for("decoded 1")) << receiver.all();
  ASSERT_TRUE(receiver.wait_for("decoded 2")) << receiver.all();
  ASSERT_TRUE(receiver.wait_for("failed 3")) << receiver.all();
  // Both pages hold the include's layers (here its directory).
  ASSERT_TRUE(a->get_directory());
  ASSERT_TRUE(b->get_directory());
  // Five and not four: the list with extra.nefo came from the include, whereas the document's own
  // list has four names.
  EXPECT_EQ(a->get_directory()->get_pages_num(), 5);
  // Compares the pointers, so both pages share one directory object from an include that was
  // loaded once.
  EXPECT_EQ(b->get_directory(), a->get_directory());
  GURL shared_url = doc->page_to_url(0).base() + "shared.nefi";
  EXPECT_TRUE(doc->is_included(doc->page_to_url(1), shared_url));
  EXPECT_FALSE(doc->is_included(doc->page_to_url(3), shared_url));
  EXPECT_EQ(doc->get_file(shared_url)->get_parents_num(), 2);
  // The failing include: the page stops with the STOPPED report.
  GURL p3_url = doc->page_to_url(3);
  EXPECT_TRUE(receiver.has("status " + std::string(p3_url.c_str()) + " STOPPED"));
  EXPECT_TRUE(receiver.has("error Nefo Decoder: Corrupted file (Missing INFO chunk)"));
  EXPECT_TRUE(doc->get_file(p3_url)->get_status().failed);
  // The end of the shared include must not make its parent page report a second time.
  EXPECT_EQ(receiver.count("decoded 1"), 1);
  doc->detach(&receiver);
}

TEST(NefoDocument, IncludesThatLeaveTheFolderOrLoopAreRefused) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("orvex_incl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before a document could look for it.
  std::ofstream(dir / "secret.nefi", std::ios::binary) << include_file("s\n");
  std::string main = page(10, 10, {{"INCL", "../secret.nefi"}, {"INCL", "missing.nefi"}});
  GURL url(("file://" + (dir / "sub" / "main.nefo").string()).c_str());
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(url, make_pool(main));
  doc->attach(&receiver);
  doc->get_page(0);
  ASSERT_TRUE(receiver.wait_for("failed 0")) << receiver.all();
  EXPECT_TRUE(receiver.has("error Refused to include '../secret.nefi'"));
  EXPECT_TRUE(receiver.has("error Failed to open file"));
  EXPECT_TRUE(receiver.has("data " + std::string((url.base() + "missing.nefi").c_str())));
  // secret.nefi does exist one folder up, so finding no file object for it shows that the name was
  // refused and not merely looked up in vain.
  EXPECT_FALSE(doc->get_file(url.base().base() + "secret.nefi"));
  doc->detach(&receiver);

  // A page that includes itself.
  std::ofstream(dir / "loop.nefo", std::ios::binary) << page(10, 10, {{"INCL", "loop.nefo"}});
  GURL loop_url(("file://" + (dir / "loop.nefo").string()).c_str());
  Recorder r2;
  // The page comes from the pool, and the same page also lies on disk under this URL. A failure
  // therefore comes from the loop and not from a file that could not be opened.
  GP<NefoDocument> loop =
      NefoDocument::create(loop_url, make_pool(page(10, 10, {{"INCL", "loop.nefo"}})));
  loop->attach(&r2);
  loop->get_page(0);
  ASSERT_TRUE(r2.wait_for("failed 0")) << r2.all();
  EXPECT_TRUE(r2.has("error Failed to include"));
  loop->detach(&r2);
  std::filesystem::remove_all(dir);
}

TEST(NefoDocument, AnnotationsAreRewrittenForSaving) {
  std::string bytes = page(10, 10, {{"ANTa", "(old)"}, {"TXTz", "t"}, {"ANTa", "(x)"}});
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, make_pool(bytes));
  doc->attach(&receiver);
  GP<NefoFile> file;
  {
    GP<NefoImage> image = doc->get_page(0);
    file = doc->get_file(doc_url);
    // Decoding may still be under way here, so two outcomes are accepted. With data still to come,
    // get_data throws a message whose first nine characters are "The file "; with all data in,
    // nothing is thrown and the lambda returns an empty string.
    EXPECT_EQ(std::string([&] {
                try {
                  file->get_data(false);
                } catch (const GException& ex) {
                  return std::string(ex.get_message());
                }
                return std::string();
              }()
                              .substr(0, 9)),
              file->get_status().all_data ? "" : "The file ");
    ASSERT_TRUE(receiver.wait_for("decoded 0"));
    EXPECT_EQ(std::string(image->get_annotation()), "(old)\n(x)");
    // Without the flag the stored bytes come back unchanged, with the two separate ANTa chunks
    // still in place.
    EXPECT_EQ(str(file->get_data(false)), bytes);
    std::vector<std::string> texts;
    // With the flag, INFO, ANTa, TXTz, ANTa becomes INFO, ANTa, TXTz: both annotations are joined
    // into one chunk that goes right after INFO.
    EXPECT_EQ(chunk_ids(file->get_data(true), &texts),
              (std::vector<std::string>{"INFO", "ANTa", "TXTz"}));
    EXPECT_EQ(texts[1], "(old)\n(x)");
    // An empty annotation leaves no ANTa chunk at all, not one of zero length.
    image->set_annotation("");
    EXPECT_EQ(chunk_ids(file->get_data(true)), (std::vector<std::string>{"INFO", "TXTz"}));
  }
  // Without INFO the new chunk goes first.
  std::string nefi = form("FORM:NEFI", {{"TXTz", "a"}, {"ANTa", "(y)"}});
  GURL url2("file:///nonexistent-orvex/inc.nefi");
  GP<NefoDocument> doc2 = NefoDocument::create(url2, make_pool(nefi));
  Recorder r2;
  doc2->attach(&r2);
  GP<NefoImage> image2 = doc2->get_page(0);
  ASSERT_TRUE(r2.wait_for("decoded 0"));
  EXPECT_EQ(chunk_ids(doc2->get_file(url2)->get_data(true)),
            (std::vector<std::string>{"ANTa", "TXTz"}));
  doc->detach(&receiver);
  doc2->detach(&r2);
}

TEST(NefoDocument, BundleDataRewritesOnlyChangedPages) {
  std::string first = page(10, 10, {{"NDIR", "a.nefo\nb.nefo\n"}, {"ANTa", "(a)"}});
  std::string second = page(12, 12, {{"ANTa", "(b)"}});
  // The entry "notes" is not a page; it is there to show that a saved bundle carries foreign files
  // over byte for byte.
  std::string bytes = bundle_of({{"a.nefo", first}, {"b.nefo", second}, {"notes", "raw!"}});
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, make_pool(bytes));
  doc->attach(&receiver);
  // Asked for before any page is decoded, the bundle is handed back as it came in.
  EXPECT_EQ(str(doc->get_document_data(false)), bytes);
  GP<NefoImage> a = doc->get_page(0);
  ASSERT_TRUE(receiver.wait_for("decoded 0"));
  // Page 1 can be asked for at this point because the directory in page 0 has been read; that is
  // why the two pages are decoded one after the other.
  GP<NefoImage> b = doc->get_page(1);
  ASSERT_TRUE(receiver.wait_for("decoded 1"));
  EXPECT_EQ(str(doc->get_document_data(true)), bytes); // nothing changed
  b->set_annotation("(changed)");
  GP<GCArray> saved = doc->get_document_data(true);
  // The saved bundle is parsed again and compared file by file, since the changed length of b.nefo
  // may shift the other files within it.
  NefmFile back;
  MemoryByteStream in(saved->data(), saved->size());
  back.read(in);
  EXPECT_EQ(str(back.get_file("a.nefo")), first);
  EXPECT_EQ(str(back.get_file("notes")), "raw!");
  std::vector<std::string> texts;
  EXPECT_EQ(chunk_ids(back.get_file("b.nefo"), &texts), (std::vector<std::string>{"INFO", "ANTa"}));
  EXPECT_EQ(texts[1], "(changed)");
  doc->detach(&receiver);

  // The bytes of one plain page, not a bundle, so asking for bundle data has to throw.
  GP<NefoDocument> single = NefoDocument::create(doc_url, make_pool(second));
  try {
    single->get_document_data(true);
    ADD_FAILURE();
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(),
                 "Internal error: This function may be used ONLY with Nefm documents.");
  }
}

TEST(NefoDocument, APageWhoseDirectoryLeavesItOutStillEnds) {
  // The first page's directory (damaged) names neither page: it is not taken
  // as the document's list, so the first page keeps its number and its
  // decoding ends with a report, where a waiter once waited for ever.
  std::string first = page(10, 10, {{"NDIR", "x.nefo\ny.nefo\n"}});
  std::string bytes = bundle_of({{"a.nefo", first}, {"b.nefo", page(12, 12)}});
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, make_pool(bytes));
  doc->attach(&receiver);
  GP<NefoImage> a = doc->get_page(0);
  ASSERT_TRUE(receiver.wait_for("decoded 0")) << receiver.all();
  // Neither the two names in the damaged directory nor the two files in the bundle raise the
  // count.
  EXPECT_EQ(doc->get_pages_num(), 1);
  EXPECT_EQ(doc->url_to_page(doc->page_to_url(0)), 0);
  doc->detach(&receiver);
}

TEST(NefoDocument, UnusedPagesAreReleasedAndDecodedAgain) {
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, make_pool(page(10, 10)));
  doc->attach(&receiver);
  {
    GP<NefoImage> image = doc->get_page(0);
    ASSERT_TRUE(receiver.wait_for("decoded 0"));
    // The report can arrive while the thread is still finishing. Waiting for the thread to end
    // leaves the local image as the reason why the file survives the next clean-up.
    ASSERT_TRUE(eventually([&] { return !doc->get_file(doc_url)->get_status().thread; }));
    NefoDocument::cleanup();
    EXPECT_TRUE(doc->get_file(doc_url)); // still used
  }
  // The image went out of scope with the block, so the same call now releases the file.
  NefoDocument::cleanup();
  EXPECT_FALSE(doc->get_file(doc_url));
  GP<NefoImage> image = doc->get_page(0);
  // Counts the reports, because a plain wait for "decoded 0" would be satisfied at once by the one
  // from the first decoding.
  ASSERT_TRUE(eventually([&] { return receiver.count("decoded 0") == 2; }));
  EXPECT_EQ(image->get_width(), 10);
  doc->detach(&receiver);
}

TEST(NefoDocument, ADocumentDroppedWhileDecodingIsDestroyedByTheCleanUpPass) {
  // 100 bytes hold INFO and the first 58 of the 5000 TXTz bytes, so the decoder is sure to block.
  GP<DataPool> pool = make_pool(
      page(10, 10, {{"TXTz", std::string(5000, 'q')}, {"ANTa", "(a)"}}).substr(0, 100), false);
  Recorder receiver;
  {
    GP<NefoDocument> doc = NefoDocument::create(doc_url, pool);
    doc->attach(&receiver);
    doc->get_page(0);
    ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 1; }));
    doc->detach(&receiver);
  }
  NefoDocument::cleanup(); // stops the thread and waits for it
  // The pool outlives the document, so it can still tell that the reader is gone.
  EXPECT_EQ(pool->waiting_readers(), 0);
}

TEST(NefoDocument, RenderingWhileTheDataArriveShowsWhatHasArrived) {
  const std::string path = std::string(ORVEX_CONFORMANCE_DIR) + "/compound.nefo";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "conformance folder absent: " << path;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Up to just after the first of the three background chunks.
  size_t cut = bytes.find("BG44", bytes.find("BG44") + 4) + 2;
  ASSERT_NE(cut, std::string::npos);
  GP<DataPool> pool = make_pool(bytes.substr(0, cut), false);
  Recorder receiver;
  GP<NefoDocument> doc = NefoDocument::create(doc_url, pool);
  doc->attach(&receiver);
  GP<NefoImage> image = doc->get_page(0);
  ASSERT_TRUE(receiver.wait_for("chunk BG44")) << receiver.all();
  // With the decoder blocked, no further chunk can change the picture while the early rendering is
  // taken.
  ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 1; }));
  GRect rect(0, 0, 100, 72);
  GP<GPixmap> early = image->get_pixmap(rect, 4, 0);
  ASSERT_TRUE(early);
  EXPECT_TRUE(image->get_bitmap(rect, 4, 1));
  EXPECT_FALSE(receiver.has("decoded"));
  pool->addData(bytes.data() + cut, static_cast<int>(bytes.size() - cut));
  pool->setEof();
  ASSERT_TRUE(receiver.wait_for("decoded 0"));
  GP<GPixmap> late = image->get_pixmap(rect, 4, 0);
  ASSERT_TRUE(late);
  bool differs = false;
  // Stops at the first differing pixel, as one is enough to prove the refinement.
  for (int y = 0; y < rect.height() && !differs; ++y)
    for (int x = 0; x < rect.width() && !differs; ++x) differs = (*early)[y][x] != (*late)[y][x];
  EXPECT_TRUE(differs); // the later chunks refined the background
  EXPECT_GE(receiver.count("redisplay"), 5);
  doc->detach(&receiver);
}
