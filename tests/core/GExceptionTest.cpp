#include "core/GException.h"
#include "core/GLimits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Captures what `f` writes to standard error.
template <class F> std::string capture_stderr(F f) {
  std::fflush(stderr);
  int saved = dup(2);
  char path[] = "/tmp/orvex-stderr-XXXXXX";
  int fd = mkstemp(path);
  dup2(fd, 2);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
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
  message[0] = 'X';
  GException copy = ex;
  EXPECT_STREQ(copy.get_message(), "volatile text");
  EXPECT_STREQ(copy.get_file(), "file.cpp");
  EXPECT_EQ(copy.get_line(), 3);
  GException oom(GException::outofmemory);
  EXPECT_EQ(oom.get_message(), GException::outofmemory);
  EXPECT_TRUE(GException("Corrupted: EOF reached").cmp_cause("EOF"));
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
    void* p = ::operator new(static_cast<size_t>(1) << 62);
    ::operator delete(p);
    FAIL();
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(), "Out of memory");
  }
#endif
}
