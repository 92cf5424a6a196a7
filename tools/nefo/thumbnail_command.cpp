// nefo thumbnail FILE OUT.png SIZE: the first page, small, for file
// managers. The file may come from anywhere, so only its own bytes are
// read (no included file is looked for), pictures above the pixel budget
// are refused before anything is allocated for them, and an alarm ends the
// program when the work takes longer than a few seconds.
#include "commands.h"

#include "ImageWriter.h"
#include "core/GException.h"
#include "core/GLimits.h"
#include "nefo/Document.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDefaultSeconds = 5;
constexpr int kLargestSize = 4096;

void thumbnail_usage_text(std::FILE* out) {
  std::fprintf(out,
               "usage: nefo thumbnail FILE OUT.png SIZE [--seconds S]\n\n"
               "Writes the first page of FILE as a PNG picture that fits in SIZE x SIZE\n"
               "pixels (a smaller page keeps its size; a page with nothing on it is\n"
               "white), as file managers show documents.\n"
               "Only FILE itself is read: files its pages include are not looked for, and\n"
               "those pages show without them.\n\n"
               "  --seconds S    give up after S seconds, 1..600 (default %d)\n\n"
               "Exit status: 0 written, 1 failure, 2 usage, 3 stopped at the time limit.\n",
               kDefaultSeconds);
}

// What the alarm handler needs, prepared before the alarm is set: it may
// only make async-signal-safe calls.
char alarm_message[512];
size_t alarm_message_length = 0;
char partial_output[4096];
volatile std::sig_atomic_t writing = 0;

extern "C" void on_alarm(int) {
  ssize_t ignored = ::write(STDERR_FILENO, alarm_message, alarm_message_length);
  (void)ignored;
  if (writing) ::unlink(partial_output);
  ::_exit(3);
}

void start_alarm(const std::string& file, const std::string& out, int seconds) {
  alarm_message_length = static_cast<size_t>(
      std::snprintf(alarm_message, sizeof(alarm_message), "nefo: %s: stopped after %d second%s\n",
                    file.c_str(), seconds, seconds == 1 ? "" : "s"));
  alarm_message_length = std::min(alarm_message_length, sizeof(alarm_message) - 1);
  std::snprintf(partial_output, sizeof(partial_output), "%s", out.c_str());
  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(static_cast<unsigned>(seconds));
}

// The bytes of a regular file, at most the largest buffer; an error text
// otherwise.
std::string read_regular_file(const std::string& path, std::vector<unsigned char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string("cannot open the file: ") + std::strerror(errno);
  struct stat info;
  std::string problem;
  if (::fstat(fd, &info) != 0)
    problem = std::string("cannot read the file: ") + std::strerror(errno);
  else if (!S_ISREG(info.st_mode))
    problem = "not a regular file";
  else if (info.st_size > G_MAX_BUFFER)
    problem = "the file is too large";
  if (problem.empty()) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got); // a file that shrank is read as it is now
  }
  ::close(fd);
  return problem;
}

// The size that fits in size x size with the page's proportions; a smaller
// page keeps its own.
nefo::PageSize fitted(int width, int height, int size) {
  nefo::PageSize out;
  const int longest = std::max(width, height);
  if (longest <= size) {
    out.width = width;
    out.height = height;
  } else {
    out.width = std::max(1, static_cast<int>((2LL * width * size + longest) / (2LL * longest)));
    out.height = std::max(1, static_cast<int>((2LL * height * size + longest) / (2LL * longest)));
  }
  return out;
}

} // namespace

void thumbnail_usage() {
  thumbnail_usage_text(stdout);
}

int thumbnail_command(int argc, char** argv) {
  std::vector<std::string> positional;
  int seconds = kDefaultSeconds;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      thumbnail_usage();
      return 0;
    } else if (a == "--seconds") {
      if (i + 1 >= argc || !parse_int(argv[++i], seconds) || seconds < 1 || seconds > 600) {
        nefo_error("--seconds needs a number from 1 to 600");
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      nefo_error(("unknown option " + a).c_str());
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  int size = 0;
  if (positional.size() != 3) {
    nefo_error("usage: nefo thumbnail FILE OUT.png SIZE");
    return 2;
  }
  const std::string& file = positional[0];
  const std::string& out = positional[1];
  if (!parse_int(positional[2].c_str(), size) || size < 1 || size > kLargestSize) {
    nefo_error(("SIZE is a number of pixels from 1 to " + std::to_string(kLargestSize)).c_str());
    return 2;
  }
  if (image_format_of(out) != "png") {
    nefo_error("the output name must end in .png");
    return 2;
  }
  start_alarm(file, out, seconds);
  try {
    std::vector<unsigned char> bytes;
    const std::string problem = read_regular_file(file, bytes);
    if (!problem.empty()) {
      nefo_error(file, problem.c_str());
      return 1;
    }
    nefo::OpenOptions own_bytes_only;
    own_bytes_only.read_included_files = false;
    std::unique_ptr<nefo::Document> doc;
    nefo::PageInfo info;
    nefo::Error e = nefo::Document::open(bytes.data(), bytes.size(), doc, file, own_bytes_only);
    bytes = {};
    if (!e) e = doc->info(0, info);
    std::vector<std::string> warnings;
    if (!e && !doc->warnings(0, warnings))
      for (const std::string& w : warnings) nefo_warning(file, w.c_str());
    nefo::RenderRequest request;
    nefo::PageSize picture;
    RasterImage image;
    bool blank = false;
    if (!e) {
      const nefo::PageSize wanted = fitted(info.width, info.height, size);
      request.width = wanted.width;
      request.height = wanted.height;
      e = doc->render_size(0, request, picture);
      // A page with nothing on it shows as a blank page of its proportions.
      if (!e && picture.nothing) {
        blank = true;
        picture = wanted;
      }
      image.width = picture.width;
      image.height = picture.height;
      image.channels = 3;
      image.samples.assign(size_t(picture.width) * picture.height * 3, 255);
    }
    if (!e && !blank) e = doc->render(0, request, image.samples.data(), size_t(picture.width) * 3);
    if (e) {
      nefo_error(file, e.message.c_str());
      return 1;
    }
    writing = 1;
    write_image(out, image);
    writing = 0;
  } catch (const GException& ex) {
    nefo_error(file, ex.get_message());
    return 1;
  } catch (const std::exception& ex) {
    nefo_error(file, ex.what());
    return 1;
  }
  alarm(0);
  return 0;
}
