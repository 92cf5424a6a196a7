/*
 * Replaces a file by writing a temporary neighbour and renaming it. The mode is settled first,
 * then the data is written and flushed, and the rename comes last, so the target name refers to
 * either the old or the complete new contents. The first error is kept, the temporary file is
 * removed, and fail() throws with that error.
 */
#include "io/AtomicFileWriter.h"

#include "core/GException.h"
#include "core/GString.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* path, int error) {
  GString message = GString("Failed to write file '") + path + "':\n" + std::strerror(error);
  G_THROW(message);
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// write() may accept only part of the data, so the loop advances by what was taken; an interrupted
// call is repeated.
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

std::string temporary_path_for(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The file stays in the target's folder because rename() cannot cross file systems: "a/b.txt"
  // gives "a/.b.txt.saving".
  return folder + "." + name + ".saving";
}

void write_file_atomically(const char* path, const void* data, int size) {
  if (!path || !*path) G_THROW("Failed to write file '':\nNo file name");
  std::string temp = temporary_path_for(path);

  mode_t mode;
  struct stat st;
  if (::stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) fail(path, EISDIR);
    mode = st.st_mode & 07777;
  } else {
    // umask() can be read only by setting it, so the old value is put back at once. A mask of 022
    // gives mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A temporary file left by a crash goes; anything else there (a folder, a
  // link) makes the exclusive create fail instead of being followed.
  struct stat stale;
  if (::lstat(temp.c_str(), &stale) == 0 && S_ISREG(stale.st_mode)) ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(path, errno);

  int error = 0;
  // fchmod() ignores the umask, unlike the mode given to open().
  if (::fchmod(fd, mode) != 0) error = errno;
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
  int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure here is not reported, since the target has already been replaced.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
