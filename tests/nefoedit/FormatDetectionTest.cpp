/*
 * Checks how a file format is recognised from its leading bytes, and that looking at them does not
 * use them up. Most cases go through detect, which wraps a byte string in a memory input, calls
 * detect_format and confirms that the read position is back at 0. The last test calls nefomagic on
 * real C streams instead, because restoring the position there depends on whether the stream can
 * seek. Comment lines before a PNM image are the exception: a seekable file is left at the image
 * itself.
 */
#include "readers/FormatDetection.h"
#include "pixel/Callbacks.h"
#include "readers/InputStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int detect(const std::string& bytes, int requested = 0, long long* offset = nullptr) {
  MemoryInput in(bytes.data(), bytes.size());
  int format = detect_format(in, requested, offset);
  // Holds for unknown formats and for skipped comment lines too: the start of the image is handed
  // back through offset, not through the position.
  EXPECT_EQ(in.tell(), 0) << "position restored";
  return format;
}

} // namespace

TEST(FormatDetection, LeadingBytes) {
  struct Case {
    std::string bytes;
    int format;
  };
  // Entries with zero bytes need an explicit length, since a plain literal stops at the first
  // zero: the BMP entry is only 3 bytes long. The Exif literal is split because \x10E would be
  // read as one escape.
  const Case cases[] = {
      {"", FORMAT_EMPTY},
      {"BM\x36\x00", FORMAT_BMP},
      {"Bx", FORMAT_BMP}, // the first byte alone decides
      {"P6\n1 1\n255\n", FORMAT_PNM},
      {"P4", FORMAT_PNM},
      {std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10), FORMAT_JPEG},
      {std::string("\xd8\xff\xe0\xff", 4), FORMAT_JPEG},
      {std::string("\xff\xd8\xff\xe1\x00\x10"
                   "Exif",
                   10),
       FORMAT_JPEG}, // camera files
      {std::string("\xff\xd8\xff\xee", 4), FORMAT_JPEG},
      {std::string("\xff\xd8\xff\xdb", 4), FORMAT_JPEG}, // tables first, no header
      {std::string("\xff\xd8\xff\xff", 4), FORMAT_UNKNOWN},
      {std::string("\xff\xd8\xff\x00", 4), FORMAT_UNKNOWN},
      {std::string("\xff\xd8\xff", 3), FORMAT_UNKNOWN},
      {std::string("II\x2a\x00", 4), FORMAT_TIFF},
      {std::string("MM\x00\x2a", 4), FORMAT_TIFF},
      {std::string("MM\x2a\x00", 4), FORMAT_UNKNOWN},
      {"%!PS-Adobe-3.0", FORMAT_POSTSCRIPT},
      {"%!ps", FORMAT_POSTSCRIPT},
      {"%PDF-1.4", FORMAT_PDF},
      {"%pdf", FORMAT_PDF},
      {"GIF89a", FORMAT_GIF},
      {"GIX", FORMAT_UNKNOWN},
      {"ZANTFORM", FORMAT_NEFO},
      {"Zant", FORMAT_UNKNOWN}, // compared case-sensitively
      {"hello", FORMAT_UNKNOWN},
      {"%%\n", FORMAT_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(detect(c.bytes), c.format) << c.bytes;
}

TEST(FormatDetection, RequestedFormatMakesOnlyItsOwnTest) {
  EXPECT_EQ(detect(std::string("II\x2a\x00", 4), FORMAT_TIFF), FORMAT_TIFF);
  EXPECT_EQ(detect(std::string("II\x2a\x00", 4), FORMAT_GIF), FORMAT_UNKNOWN);
  EXPECT_EQ(detect("GIF87a", FORMAT_GIF), FORMAT_GIF);
  EXPECT_EQ(detect("%PDF", FORMAT_POSTSCRIPT), FORMAT_UNKNOWN);
  EXPECT_EQ(detect("BM", FORMAT_PNM), FORMAT_UNKNOWN);
}

TEST(FormatDetection, CommentLinesBeforePnm) {
  long long offset = -1;
  EXPECT_EQ(detect("%%Title: x\n%more\n%\nP5 1 1 255\n\x80", 0, &offset), FORMAT_PNM);
  // The three comment lines take 11 + 6 + 2 = 19 bytes with their newlines, so the P stands at
  // offset 19.
  EXPECT_EQ(offset, 19);
  EXPECT_EQ(detect("%%Title: x\nnot an image\n", 0, &offset), FORMAT_UNKNOWN);
  EXPECT_EQ(detect("%%Title: x", 0, &offset), FORMAT_UNKNOWN);
  EXPECT_EQ(detect("%!PS\nP5", 0, &offset), FORMAT_POSTSCRIPT);
}

TEST(FormatDetection, NefomagicRestoresFilePosition) {
  EXPECT_EQ(nefomagic(nullptr, 0, true), FORMAT_UNKNOWN);

  std::FILE* file = std::tmpfile();
  std::fputs("GIF89a....", file);
  std::rewind(file);
  EXPECT_EQ(nefomagic(file, 0, true), FORMAT_GIF);
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);

  // After comment lines the file is left on the "P".
  file = std::tmpfile();
  std::fputs("%%x\n%y\nP2 1 1 1 0\n", file);
  std::rewind(file);
  EXPECT_EQ(nefomagic(file, 0, true), FORMAT_PNM);
  // The two comment lines take 4 + 3 = 7 bytes, so reading goes on at offset 7.
  EXPECT_EQ(std::fgetc(file), 'P');
  std::fclose(file);

  // A pipe cannot seek: the bytes are pushed back.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "BM\x10\x00rest", 8), 8);
  // With the write end closed, a reader gets end of file after the 8 bytes instead of waiting for
  // more.
  close(fds[1]);
  std::FILE* pipe_file = fdopen(fds[0], "rb");
  EXPECT_EQ(nefomagic(pipe_file, 0, false), FORMAT_BMP);
  // Zeroed and one byte longer than the read, so the two bytes form a terminated string for the
  // comparison.
  char again[3] = {0};
  EXPECT_EQ(std::fread(again, 1, 2, pipe_file), 2u);
  EXPECT_STREQ(again, "BM");
  std::fclose(pipe_file);
}
