/*
 * Writes a buffer to a temporary file beside the target and renames it into place as the last
 * step. Until that rename the target is only looked at, never written. Failures end in fail, which
 * throws, after the temporary file, if created, is closed and removed.
 */
#include "SafeFileWrite.h"

#include "core/GException.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  const std::string text = what + " '" + path + "': " + std::strerror(error);
  G_THROW(text.c_str());
}
} // namespace

std::string temporary_path_for(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash stays with the folder: "docs/a.nefo" gives "docs/.a.nefo.saving", and "a.nefo" gives
  // ".a.nefo.saving".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".saving";
}

void write_file_replacing(const std::string& path, const void* data, size_t size) {
  const std::string temp = temporary_path_for(path);
  // Keep the permissions of the file being replaced.
  mode_t mode = 0666;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) fail("Cannot save over the folder", path, EISDIR);
    mode = old.st_mode & 07777;
  }
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail("Cannot create", temp, errno);
  // The error comes in as an argument because close and unlink may overwrite errno.
  auto abandon = [&](const char* what, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(what, temp, error);
  };
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop continues from `done`.
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("Cannot write", errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, mode) != 0) abandon("Cannot set the permissions of", errno);
  if (::fsync(fd) != 0) abandon("Cannot write", errno);
  // abandon is not used from here on, as it would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("Cannot write", temp, error);
  }
  // The shared folder keeps both names on one file system, which rename requires.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("Cannot replace", path, error);
  }
}
