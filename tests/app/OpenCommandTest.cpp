// The Open command's sequence, driven through recorded steps.
#include "model/OpenCommand.h"
#include "model/DocumentTypeName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A seekable in-memory stream that counts its seeks.
class TestStream : public ByteStream {
public:
  std::string bytes;
  int where = 0;
  int seeks = 0;
  // Returns what is left when fewer than n bytes remain, and 0 at or past the end: with 4 bytes
  // stored and where at 1, a request for 10 yields 3.
  int read(void* buffer, int n) override {
    const int count = std::max(0, std::min<int>(n, static_cast<int>(bytes.size()) - where));
    std::memcpy(buffer, bytes.data() + where, count);
    where += count;
    return count;
  }
  // Overwrites from where and grows the string when the data run past its end. where must not lie
  // beyond the end, as replace throws std::out_of_range there.
  int write(const void* buffer, int n) override {
    bytes.replace(where, n, static_cast<const char*>(buffer), n);
    where += n;
    return n;
  }
  int tell() override { return where; }
  bool is_seekable() override { return true; }
  // whence follows the fseek values: 0 counts from the start, 1 from the current position, and the
  // remaining case from the end. The target is not range-checked.
  int seek(int offset, int whence) override {
    ++seeks;
    where = whence == 0 ? offset : whence == 1 ? where + offset : int(bytes.size()) + offset;
    return 0;
  }
};

// Scripted answers and a record of what the command did.
struct Script {
  // An empty value plays the user cancelling the file dialog.
  std::optional<std::string> chosen_path;
  int chosen_filter = 0;
  bool type_dialog_ok = true;
  DocumentType type_dialog_choice = DocumentType::Photo;
  bool open_ok = true;
  bool convert_ok = true;

  // Steps are logged in the order they run, with the path appended for open and convert, so
  // comparing the whole vector also proves that no other step ran.
  std::vector<std::string> calls;
  // Stays at -1 until ask_path runs, which tells "not asked" from filter index 0.
  int dialog_initial_filter = -1;
  // Does not own the stream. The tests compare it with state.converted_stream before they
  // dereference it, since it is valid only while that stream lives.
  TestStream* stream_at_conversion = nullptr;
  DocumentType type_at_conversion = DocumentType::Color;
  std::string source_name_at_new_document;

  // Builds the callbacks that stand in for the dialogs, the document and the converter. They
  // capture this script, and one of them state, by reference, so both must outlive the returned
  // steps. The answers are read when a step runs, not when steps() is called.
  OpenCommandSteps steps(AppState& state) {
    OpenCommandSteps s;
    s.ask_path = [this](int initial, int& chosen) {
      calls.push_back("ask_path");
      dialog_initial_filter = initial;
      // On a cancel the index is left as the command passed it in.
      if (chosen_path) chosen = chosen_filter;
      return chosen_path;
    };
    s.open_document = [this](const std::string& path) {
      calls.push_back("open:" + path);
      return open_ok;
    };
    s.new_stream = [this]() -> std::unique_ptr<ByteStream> {
      calls.push_back("new_stream");
      return std::make_unique<TestStream>();
    };
    s.ask_document_type = [this](DocumentType& type) {
      calls.push_back("ask_type");
      // The type is written only on OK, so a cancelled dialog leaves the caller's value alone.
      if (type_dialog_ok) type = type_dialog_choice;
      return type_dialog_ok;
    };
    s.convert_file = [this](const std::string& path, ByteStream& out, DocumentType type) {
      calls.push_back("convert:" + path);
      // The cast holds because new_stream makes nothing but TestStream objects, and the command is
      // expected to pass that same stream on.
      stream_at_conversion = static_cast<TestStream*>(&out);
      // Leaves the position at 4, so a later tell() of 0 shows that the command rewound the
      // stream. The four bytes also reveal whether a stream was used twice.
      out.write("FORM", 4);
      type_at_conversion = type;
      return convert_ok;
    };
    s.new_document_from_conversion = [this, &state] {
      calls.push_back("new_document");
      // Copied during the call, which proves that the name is already in the state when the new
      // document is made, not merely after the command returns.
      source_name_at_new_document = state.converted_source_name.c_str();
    };
    return s;
  }
};

using Calls = std::vector<std::string>;

// The exact call list shows that this route creates no stream and asks for no document type. The
// second part checks that a failed open is reported as OpenFailed.
TEST(OpenCommand, NefoExtensionsOpenWithoutConversion) {
  for (const char* path : {"/d/scan.NEF", "/d/page.IW4", "/d/book.nefo", "/d/x.iw44"}) {
    AppState state;
    Script script;
    script.chosen_path = path;
    EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::Opened);
    EXPECT_EQ(script.calls, (Calls{"ask_path", std::string("open:") + path}));
    EXPECT_FALSE(state.converted_stream);
  }
  AppState state;
  Script script;
  script.chosen_path = "/d/bad.nefo";
  script.open_ok = false;
  EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::OpenFailed);
}

TEST(OpenCommand, ImagesAreConvertedIntoANewDocument) {
  // The last two paths contain ".nefo" in a folder name and before the final extension, and
  // neither makes the file a Nefo document.
  for (const char* path : {"/d/photo.JPG", "/d/scan", "/d.nefo/scan", "/d/file.nefo.bmp"}) {
    AppState state;
    Script script;
    script.chosen_path = path;
    EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::Converted) << path;
    EXPECT_EQ(script.calls, (Calls{"ask_path", "new_stream", "ask_type",
                                   std::string("convert:") + path, "new_document"}));
    // The dialog's choice is kept and used; the stream is rewound for the
    // new document, which sees the source name.
    EXPECT_EQ(state.doc_type, DocumentType::Photo);
    EXPECT_EQ(script.type_at_conversion, DocumentType::Photo);
    // Must come before the next line and must be an ASSERT: if the state did not hold this stream,
    // the pointer could dangle.
    ASSERT_EQ(state.converted_stream.get(), script.stream_at_conversion);
    EXPECT_EQ(script.stream_at_conversion->tell(), 0);
    EXPECT_EQ(script.source_name_at_new_document, path);
  }
}

// The stream is made before the type is asked for, so a cancel leaves an empty stream in the
// state. The document type and the source name keep their initial values.
TEST(OpenCommand, TypeDialogCancelConvertsNothing) {
  AppState state;
  Script script;
  script.chosen_path = "/d/photo.jpg";
  script.type_dialog_ok = false;
  EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::Cancelled);
  EXPECT_EQ(script.calls, (Calls{"ask_path", "new_stream", "ask_type"}));
  ASSERT_TRUE(state.converted_stream);
  EXPECT_EQ(state.converted_stream->tell(), 0);
  EXPECT_EQ(state.doc_type, DocumentType::Color);
  EXPECT_TRUE(state.converted_source_name.is_empty());
}

// With the dialog turned off, the type already in the state goes to the converter, and ask_type is
// missing from the calls.
TEST(OpenCommand, WithoutTheTypeDialogConversionStartsAtOnce) {
  AppState state;
  state.show_type_dialog = false;
  state.doc_type = DocumentType::BlackAndWhite;
  Script script;
  script.chosen_path = "/d/a.tif";
  EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::Converted);
  EXPECT_EQ(script.calls, (Calls{"ask_path", "new_stream", "convert:/d/a.tif", "new_document"}));
  EXPECT_EQ(script.type_at_conversion, DocumentType::BlackAndWhite);
}

// The conversion being the last call means that new_document never ran. The source name must also
// be empty once the command has failed.
TEST(OpenCommand, FailedConversionMakesNoDocument) {
  AppState state;
  Script script;
  script.chosen_path = "/d/a.gif";
  script.convert_ok = false;
  EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::ConvertFailed);
  EXPECT_EQ(script.calls.back(), "convert:/d/a.gif");
  EXPECT_TRUE(state.converted_source_name.is_empty());
}

// Both runs share one state, so the second has to replace the stream the first left there. A
// reused stream that was not rewound would hold "FORMFORM". The first script's pointer is not used
// after the second run, as its stream may be gone.
TEST(OpenCommand, EachConversionGetsAFreshStream) {
  AppState state;
  state.show_type_dialog = false;
  Script first;
  first.chosen_path = "/d/1.bmp";
  run_open_command(state, first.steps(state));
  Script second;
  second.chosen_path = "/d/2.bmp";
  run_open_command(state, second.steps(state));
  ASSERT_NE(second.stream_at_conversion, nullptr);
  EXPECT_EQ(state.converted_stream.get(), second.stream_at_conversion);
  EXPECT_EQ(second.stream_at_conversion->bytes, "FORM"); // not appended to the first
}

// The second dialog starts at 4, the index stored by the first run, which shows that the choice
// travels through the state from one command to the next.
TEST(OpenCommand, FilterIndexIsKeptOnlyOnOk) {
  AppState state;
  Script ok;
  ok.chosen_path = "/d/a.nefo";
  ok.chosen_filter = 4;
  run_open_command(state, ok.steps(state));
  EXPECT_EQ(ok.dialog_initial_filter, 0);
  EXPECT_EQ(state.open_filter_index, 4);

  Script cancelled;
  cancelled.chosen_filter = 6; // the user changed the type, then cancelled
  EXPECT_EQ(run_open_command(state, cancelled.steps(state)), OpenOutcome::Cancelled);
  EXPECT_EQ(cancelled.dialog_initial_filter, 4);
  EXPECT_EQ(state.open_filter_index, 4);
  EXPECT_EQ(cancelled.calls, Calls{"ask_path"});
}

// The empty call list shows that the command gives up before the file dialog, even though a path
// is scripted.
TEST(OpenCommand, SlideShowIgnoresTheCommand) {
  AppState state;
  state.slide_show_active = true;
  Script script;
  script.chosen_path = "/d/a.nefo";
  EXPECT_EQ(run_open_command(state, script.steps(state)), OpenOutcome::Ignored);
  EXPECT_TRUE(script.calls.empty());
}

// show_scanner_ui alone does not enable the scanner commands: it starts as true, yet they are off
// while no scanner is available.
TEST(AppState, StartsAsAfterStartUp) {
  const AppState state;
  EXPECT_EQ(state.doc_type, DocumentType::Color);
  EXPECT_TRUE(state.show_type_dialog);
  EXPECT_TRUE(state.show_scanner_ui);
  EXPECT_FALSE(state.scanner_available);
  EXPECT_FALSE(state.scanner_commands_enabled());
  EXPECT_EQ(state.open_filter_index, 0);
  EXPECT_STREQ(document_type_name(DocumentType::Color), "Color Document");
  EXPECT_STREQ(document_type_name(DocumentType::BlackAndWhite), "Black && White");
  EXPECT_STREQ(document_type_name(DocumentType::Photo), "Photo");
}

} // namespace
