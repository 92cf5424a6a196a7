/*
 * Checks that a GException carries its message, place and kind unchanged through copies,
 * assignment and the throw macros, and that refused allocations arrive as one. Printed text is
 * caught by pointing descriptor 2 at a temporary file while the call runs. Two of the tests walk
 * tables that pair ready-made exceptions with the expected result.
 */
#include "core/GException.h"
#include "core/GLimits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Captures what `f` writes to standard error.
template <class F> std::string capture_stderr(F f) {
  // Text still buffered from earlier output has to leave before the switch, or it would end up in
  // the captured result.
  std::fflush(stderr);
  int saved = dup(2);
  char path[] = "/tmp/orvex-stderr-XXXXXX";
  int fd = mkstemp(path);
  dup2(fd, 2);
  f();
  // Flushed before descriptor 2 is restored, so that buffered output reaches the file and not the
  // real standard error.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
  // fd and descriptor 2 shared one file offset, which the writes left at the end, so reading has
  // to go back to the start.
  lseek(fd, 0, SEEK_SET);
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd);
  unlink(path);
  return out;
}

} // namespace

TEST(GException, PerrorFormats) {
  struct Case {
    GException ex;
    const char* text;
    const char* expect;
  } cases[] = {
      {GException("EOF", "x", 7), nullptr, "*** EOF\n*** (x:7)\n"},
      {GException("EOF", "x", 0), nullptr, "*** EOF\n*** (x)\n"},
      {GException("EOF"), "more", "*** EOF more\n"},
      {GException(nullptr, nullptr, 0, "extra"), nullptr, "*** Invalid exception\n*** extra\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_stderr([&] { c.ex.perror(c.text); }), c.expect);
}

TEST(GException, CopiesItsTextsAndKeepsTheOutOfMemoryText) {
  std::string message = "volatile text";
  GException ex(message.c_str(), "file.cpp", 3);
  // Changing the source buffer shows that the exception holds its own copy of the text.
  message[0] = 'X';
  GException copy = ex;
  EXPECT_STREQ(copy.get_message(), "volatile text");
  EXPECT_STREQ(copy.get_file(), "file.cpp");
  EXPECT_EQ(copy.get_line(), 3);
  GException oom(GException::outofmemory);
  // On two char pointers EXPECT_EQ compares addresses: the very outofmemory pointer has to come
  // back, not an equal text.
  EXPECT_EQ(oom.get_message(), GException::outofmemory);
}

TEST(GException, KindComesFromTheThrowOrTheBareMessage) {
  struct Case {
    GException ex;
    GErrorKind kind;
  } cases[] = {
      {GException("STOP"), GErrorKind::Stopped},
      {GException("EOF"), GErrorKind::EndOfData},
      {GException(GException::outofmemory), GErrorKind::OutOfMemory},
      // Only the bare texts say anything: a message that mentions them is
      // about the data.
      {GException("Corrupted: EOF reached"), GErrorKind::CorruptData},
      {GException("STOPPED"), GErrorKind::CorruptData},
      {GException(), GErrorKind::CorruptData},
      {GException(GErrorKind::NotFound, "EOF"), GErrorKind::NotFound},
      {GOutOfMemory("f", 1), GErrorKind::OutOfMemory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ex.kind(), c.kind) << c.ex.get_message();
    GException copy = c.ex;
    EXPECT_EQ(copy.kind(), c.kind);
    // Starts as CorruptData, the kind of a default exception, so the assignment has to replace a
    // kind already set.
    GException assigned;
    assigned = c.ex;
    EXPECT_EQ(assigned.kind(), c.kind);
  }
}

TEST(GException, ThrowWithKindKeepsMessageAndPlace) {
  try {
    G_THROW_KIND(Unsupported, "no such mode");
  } catch (const GException& ex) {
    EXPECT_TRUE(ex.is(GErrorKind::Unsupported));
    EXPECT_STREQ(ex.get_message(), "no such mode");
    EXPECT_STREQ(ex.get_file(), "GExceptionTest.cpp");
    EXPECT_STREQ(g_error_kind_name(ex.kind()), "unsupported");
  }
}

TEST(GException, ThrowMacroRecordsFileAndLine) {
  try {
    G_THROW("boom");
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_file(), "GExceptionTest.cpp");
    EXPECT_GT(ex.get_line(), 0);
  }
}

TEST(GException, AllocationLimitAndExhaustionAreOutOfMemory) {
  try {
    g_check_allocation(G_MAX_BUFFER + 1);
    FAIL();
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(), "Out of memory");
  }
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's allocator reports instead of failing
  // A failing global allocation throws through the installed handler, and
  // callers may catch either a GException or a std::bad_alloc.
  try {
    // 2^62 bytes are more than an address space can offer, so the request fails without using up
    // real memory.
    void* p = ::operator new(static_cast<size_t>(1) << 62);
    ::operator delete(p);
    FAIL();
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(), "Out of memory");
  }
#endif
}
