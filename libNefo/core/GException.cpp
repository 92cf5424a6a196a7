/*
 * Builds exceptions that own heap copies of their texts, and turns a failed operator new into one
 * of them. Constructors and assignment fill the texts through copy_from, and release undoes it.
 * One text is neither copied nor freed: the out-of-memory message, recognised by its address,
 * which also stands in when a copy cannot be allocated.
 */
#include "core/GException.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char GException::outofmemory[] = "Out of memory";

namespace {

// Heap copy of a text; the shared out-of-memory text is kept by reference.
char* copy_text(const char* text) {
  if (!text) return nullptr;
  if (text == GException::outofmemory) return const_cast<char*>(text);
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (!copy) return const_cast<char*>(GException::outofmemory);
  std::memcpy(copy, text, n);
  return copy;
}

void free_text(char* text) {
  if (text && text != GException::outofmemory) std::free(text);
}

std::new_handler previous_handler = nullptr;

void throw_out_of_memory() {
  // The exception's texts come from malloc, which does not call the new-handler, so building it
  // cannot re-enter this function.
  throw GOutOfMemory(G_FILE, __LINE__);
}

// Installs the out-of-memory handler for the life of the program and puts
// the previous one back at exit.
struct NewHandlerInstaller {
  NewHandlerInstaller() { previous_handler = std::set_new_handler(throw_out_of_memory); }
  ~NewHandlerInstaller() { std::set_new_handler(previous_handler); }
} new_handler_installer;

// Matches whole texts: "EOF" gives EndOfData, while "EOF reached" gives CorruptData, as does a
// null message.
GErrorKind kind_of_message(const char* m) {
  if (m == GException::outofmemory) return GErrorKind::OutOfMemory;
  if (m && std::strcmp(m, "STOP") == 0) return GErrorKind::Stopped;
  if (m && std::strcmp(m, "EOF") == 0) return GErrorKind::EndOfData;
  return GErrorKind::CorruptData;
}

} // namespace

const char* g_error_kind_name(GErrorKind kind) {
  switch (kind) {
  case GErrorKind::Stopped:
    return "stopped";
  case GErrorKind::EndOfData:
    return "end of data";
  case GErrorKind::NotFound:
    return "not found";
  case GErrorKind::CorruptData:
    return "corrupt data";
  case GErrorKind::Unsupported:
    return "unsupported";
  case GErrorKind::OutOfMemory:
    return "out of memory";
  case GErrorKind::InputOutput:
    return "input/output";
  case GErrorKind::Internal:
    return "internal";
  }
  // Reached only by a value that names no enumerator.
  return "internal";
}

GException::GException(const char* m, const char* f, int l, const char* e)
    : line(l), error_kind(kind_of_message(m)) {
  copy_from(m, f, e);
}

GException::GException(GErrorKind k, const char* m, const char* f, int l, const char* e)
    : line(l), error_kind(k) {
  copy_from(m, f, e);
}

// The kind is copied, not derived again, since the copied message may have fallen back to the
// out-of-memory text.
GException::GException(const GException& other) : line(other.line), error_kind(other.error_kind) {
  copy_from(other.message, other.file, other.extra);
}

GException& GException::operator=(const GException& other) {
  // Without this test release() would free the texts that copy_from then reads.
  if (this != &other) {
    release();
    line = other.line;
    error_kind = other.error_kind;
    copy_from(other.message, other.file, other.extra);
  }
  return *this;
}

GException::~GException() {
  release();
}

void GException::copy_from(const char* m, const char* f, const char* e) {
  message = copy_text(m);
  file = copy_text(f);
  extra = copy_text(e);
}

void GException::release() {
  free_text(message);
  free_text(file);
  free_text(extra);
  // Cleared so that get_message or another release finds no freed pointer.
  message = file = extra = nullptr;
}

const char* GException::get_message() const {
  return message ? message : "Invalid exception";
}

void GException::perror(const char* text) const {
  // Flushes the open output streams first so that earlier program output comes before the report.
  std::fflush(nullptr);
  std::fprintf(stderr, "*** %s", get_message());
  if (file) {
    if (line > 0)
      std::fprintf(stderr, "\n*** (%s:%d)", file, line);
    else
      std::fprintf(stderr, "\n*** (%s)", file);
  }
  if (text) std::fprintf(stderr, " %s", text);
  if (extra) std::fprintf(stderr, "\n*** %s", extra);
  std::fprintf(stderr, "\n");
}

// Passes the shared text itself, so the message needs no memory.
GOutOfMemory::GOutOfMemory(const char* f, int l)
    : GException(GErrorKind::OutOfMemory, outofmemory, f, l) {}
