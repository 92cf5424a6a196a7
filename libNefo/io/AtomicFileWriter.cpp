#include "io/AtomicFileWriter.h"

#include "core/GException.h"
#include "core/GString.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* path, int error) {
  GString message;
  message = GString("Failed to write file '") + path + "':\n" + std::strerror(error);
  G_THROW(message);
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, const char* p, long long n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, static_cast<size_t>(n));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= put;
  }
  return true;
}

} // namespace

void write_file_atomically(const char* path, const void* data, int size) {
  if (!path || !*path) G_THROW("Failed to write file '':\nNo file name");
  std::string target(path);
  std::string folder = folder_of(target);
  std::string temp = folder + "/.orvex-save-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) fail(path, errno);

  struct stat st;
  mode_t mode;
  if (::stat(path, &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  int error = 0;
  if (::fchmod(fd, mode) != 0 && error == 0) error = errno;
  if (error == 0 && !write_all(fd, static_cast<const char*>(data), size < 0 ? 0 : size))
    error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    fail(path, error);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
