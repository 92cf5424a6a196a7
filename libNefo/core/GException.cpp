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
  throw GOutOfMemory(G_FILE, __LINE__);
}

// Installs the out-of-memory handler for the life of the program and puts
// the previous one back at exit.
struct NewHandlerInstaller {
  NewHandlerInstaller() { previous_handler = std::set_new_handler(throw_out_of_memory); }
  ~NewHandlerInstaller() { std::set_new_handler(previous_handler); }
} new_handler_installer;

} // namespace

GException::GException(const char* m, const char* f, int l, const char* e) : line(l) {
  copy_from(m, f, e);
}

GException::GException(const GException& other) : line(other.line) {
  copy_from(other.message, other.file, other.extra);
}

GException& GException::operator=(const GException& other) {
  if (this != &other) {
    release();
    line = other.line;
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
  message = file = extra = nullptr;
}

const char* GException::get_message() const {
  return message ? message : "Invalid exception";
}

bool GException::cmp_cause(const char* text) const {
  return message && text && std::strstr(message, text) != nullptr;
}

void GException::perror(const char* text) const {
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

GOutOfMemory::GOutOfMemory(const char* f, int l) : GException(outofmemory, f, l) {}
