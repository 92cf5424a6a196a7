// The one exception type of the library.
#pragma once

#include <new>

// What went wrong, for callers that act on the cause (a stop asked for, data
// that ended early, ...). The message stays the text shown to people.
enum class GErrorKind : unsigned char {
  Stopped,     // the caller asked the work to stop
  EndOfData,   // the data ended before the structure they announce
  NotFound,    // a file, page or named component does not exist
  CorruptData, // the data break the format's rules
  Unsupported, // valid data this build does not handle
  OutOfMemory, // an allocation failed or was beyond the limits
  InputOutput, // the system refused a read, write or open
  Internal,    // a misuse of the library or a broken invariant
};

// The kind's name ("stopped", "end of data", ...), for reports.
const char* g_error_kind_name(GErrorKind kind);

class GException {
public:
  // The shared static text that is never copied or freed, so that the
  // out-of-memory exception can be built when the heap is exhausted.
  static const char outofmemory[];

  // Without a kind, the message decides: "STOP" is Stopped, "EOF" is
  // EndOfData, the out-of-memory text is OutOfMemory, anything else is
  // CorruptData (most throws are about the data being read).
  GException(const char* message = nullptr, const char* file = nullptr, int line = 0,
             const char* extra = nullptr);
  GException(GErrorKind kind, const char* message, const char* file = nullptr, int line = 0,
             const char* extra = nullptr);
  GException(const GException& other);
  GException& operator=(const GException& other);
  virtual ~GException();

  // The message, or "Invalid exception" when there is none.
  const char* get_message() const;
  const char* get_file() const { return file; }
  const char* get_extra() const { return extra; }
  int get_line() const { return line; }

  GErrorKind kind() const { return error_kind; }
  bool is(GErrorKind k) const { return error_kind == k; }

  // Writes the report to standard error (see the .cpp for the format).
  void perror(const char* text = nullptr) const;

private:
  char* message = nullptr;
  char* file = nullptr;
  char* extra = nullptr;
  int line = 0;
  GErrorKind error_kind = GErrorKind::CorruptData;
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
// Throws with a kind: G_THROW_KIND(NotFound, "...").
#define G_THROW_KIND(kind, msg) throw GException(GErrorKind::kind, (msg), G_FILE, __LINE__)
