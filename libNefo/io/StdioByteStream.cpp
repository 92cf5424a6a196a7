/*
 * Wraps a C stdio stream, either a named file or, for the path "-", standard input or output. The
 * constructor turns the mode letters into permission flags that read(), write() and seek() test
 * before touching the file. `must_close` tells an owned file, which is closed, from a standard
 * stream, which is only flushed. After close() `file` is null, and open_file() turns further
 * transfers into an error.
 */
#include "io/StdioByteStream.h"

#include "core/GString.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void throw_system_error(int error) {
  G_THROW(std::strerror(error));
}

int clamp_position(long long p) {
  return p > INT_MAX ? INT_MAX : static_cast<int>(p);
}

} // namespace

StdioByteStream::StdioByteStream(const char* path, const char* mode) {
  if (!path) path = "";
  if (!mode) mode = "";
  // The standard stream chosen by the mode letters (the last letter wins).
  std::FILE* standard = nullptr;
  for (const char* m = mode; *m; ++m) {
    switch (*m) {
    case 'r':
      can_read = true;
      standard = stdin;
      break;
    case 'w':
      can_write = true;
      standard = stdout;
      break;
    case 'a':
      can_write = true;
      can_seek = false;
      standard = stdout;
      break;
    case '+':
      can_read = can_write = true;
      // Neither standard stream serves both directions, so "r+" with the path "-" ends in the
      // error below.
      standard = nullptr;
      break;
    case 'b':
      break;
    default:
      G_THROW("Illegal mode in StdioByteStream");
    }
  }
  if (std::strcmp(path, "-") == 0) {
    must_close = false;
    can_seek = false;
    if (!standard) G_THROW("Illegal mode for stdin/stdout file descriptor");
    file = standard;
    return;
  }
  struct stat info;
  // Checked beforehand because fopen() can open a directory for reading on some systems and fail
  // only at the first read.
  if (::stat(path, &info) == 0 && S_ISDIR(info.st_mode))
    G_THROW("Expected a regular file. Got directory instead.");
  file = std::fopen(path, mode);
  if (!file) {
    // Saved at once, since building the message may change errno.
    int error = errno;
    GString message = GString("Failed to open file '") + path + "':\n" + std::strerror(error);
    if (error == ENOENT || error == ENOTDIR) G_THROW_KIND(NotFound, message.c_str());
    G_THROW_KIND(InputOutput, message.c_str());
  }
}

// Failures are ignored here; a writer that must know whether its last data went out calls close()
// first.
StdioByteStream::~StdioByteStream() {
  if (!file) return;
  if (must_close)
    std::fclose(file);
  else
    std::fflush(file);
}

std::FILE* StdioByteStream::open_file() {
  if (!file) G_THROW("StdioByteStream is closed");
  return file;
}

int StdioByteStream::read(void* buffer, int n) {
  if (!can_read) G_THROW("StdioByteStream not opened for reading");
  std::FILE* f = open_file();
  if (n <= 0) return 0;
  errno = 0;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(n), f);
  // An error is raised only when nothing was read; bytes obtained before it are returned first.
  // Zero without the error flag is the end of the file.
  if (got == 0 && std::ferror(f)) {
    int error = errno;
    std::clearerr(f);
    throw_system_error(error);
  }
  pos += static_cast<long long>(got);
  return static_cast<int>(got);
}

int StdioByteStream::write(const void* buffer, int n) {
  if (!can_write) G_THROW("StdioByteStream not opened for writing");
  std::FILE* f = open_file();
  if (n <= 0) return 0;
  errno = 0;
  size_t put = std::fwrite(buffer, 1, static_cast<size_t>(n), f);
  if (put == 0 && std::ferror(f)) {
    int error = errno;
    std::clearerr(f);
    throw_system_error(error);
  }
  pos += static_cast<long long>(put);
  return static_cast<int>(put);
}

int StdioByteStream::tell() {
  if (file) {
    long p = std::ftell(file);
    // When ftell() fails, as on a pipe, the count kept by read() and write() stands; it also
    // answers after close().
    if (p >= 0) pos = p;
  }
  return clamp_position(pos);
}

int StdioByteStream::seek(int offset, int whence) {
  if (!can_seek) return ByteStream::seek(offset, whence);
  std::FILE* f = open_file();
  if (std::fseek(f, offset, whence) != 0) throw_system_error(errno);
  return tell();
}

void StdioByteStream::flush() {
  std::FILE* f = open_file();
  if (std::fflush(f) != 0) throw_system_error(errno);
}

void StdioByteStream::sync() {
  // fsync() covers only what the system already has, so stdio's buffer goes first. flush() also
  // raises on a closed stream, so `file` is not null below.
  flush();
  if (must_close && ::fsync(::fileno(file)) != 0) throw_system_error(errno);
}

void StdioByteStream::close() {
  if (!file) return;
  std::FILE* f = file;
  // Cleared before closing because a FILE is unusable after fclose() even if that fails; the
  // destructor must not close it again.
  file = nullptr;
  int result = must_close ? std::fclose(f) : std::fflush(f);
  if (result != 0) throw_system_error(errno);
}
