// The one exception type of the library.
#pragma once

#include <new>

class GException {
public:
  // The shared static text that is never copied or freed, so that the
  // out-of-memory exception can be built when the heap is exhausted.
  static const char outofmemory[];

  GException(const char* message = nullptr, const char* file = nullptr, int line = 0,
             const char* extra = nullptr);
  GException(const GException& other);
  GException& operator=(const GException& other);
  virtual ~GException();

  // The message, or "Invalid exception" when there is none.
  const char* get_message() const;
  const char* get_file() const { return file; }
  const char* get_extra() const { return extra; }
  int get_line() const { return line; }

  // True when the message contains `text` (the decoding threads use this to
  // recognise "STOP" and "EOF").
  bool cmp_cause(const char* text) const;

  // Writes the report to standard error (see the .cpp for the format).
  void perror(const char* text = nullptr) const;

private:
  char* message = nullptr;
  char* file = nullptr;
  char* extra = nullptr;
  int line = 0;
  void copy_from(const char* m, const char* f, const char* e);
  void release();
};

// The out-of-memory exception: a GException that is also a std::bad_alloc, so
// the allocator's new-handler may throw it and callers may catch either.
class GOutOfMemory : public GException, public std::bad_alloc {
public:
  GOutOfMemory(const char* file, int line);
  const char* what() const noexcept override { return GException::outofmemory; }
};

// The name of the source file without its folders.
consteval const char* g_file_base(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}

#define G_FILE g_file_base(__FILE__)
#define G_THROW(msg) throw GException((msg), G_FILE, __LINE__)
