/*
 * Maps nested IFF chunks onto a flat byte stream, for either reading or writing. `frames` is the
 * stack of open chunks, `position` follows the underlying stream, and `resume_at` marks where work
 * must continue after a header or a closed chunk. The first get_chunk() or put_chunk() fixes
 * `direction` for the life of the object. Each successful call of either pushes a frame that
 * close_chunk() pops, and read() and write() act on the innermost one. The underlying stream must
 * not be moved by others meanwhile, or `position` no longer matches it.
 */
#include "io/IFFByteStream.h"

#include <climits>
#include <cstring>

namespace {

const char magic[4] = {'Z', 'A', 'N', 'T'};

} // namespace

IFFByteStream::IFFByteStream(ByteStream& stream) : stream(stream) {
  // Starting from the stream's own position keeps all later offsets, and the odd or even test for
  // padding, relative to the whole stream.
  position = resume_at = stream.tell();
}

IFFByteStream::~IFFByteStream() {
  try {
    while (!frames.empty()) close_chunk();
  } catch (...) {
    // A destructor never raises; close() reports these failures.
  }
}

int IFFByteStream::check_id(const char* id) {
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(id[i]);
    if (c < 0x20 || c > 0x7e) return -1;
  }
  static const char* const composites[] = {"FORM", "LIST", "PROP", "CAT "};
  for (const char* name : composites)
    if (std::memcmp(id, name, 4) == 0) return 1;
  static const char* const reserved[] = {"FOR", "LIS", "CAT"};
  // "FOR1" to "FOR9", and likewise for LIS and CAT, are refused. "CAT " itself has already matched
  // as a composite above.
  for (const char* prefix : reserved)
    if (std::memcmp(id, prefix, 3) == 0 && id[3] >= '1' && id[3] <= '9') return -1;
  return 0;
}

const IFFByteStream::Frame& IFFByteStream::current() const {
  if (frames.empty()) G_THROW("IFFByteStream: no chunk is open");
  return frames.back();
}

// close_chunk() only records the end of the chunk in `resume_at`; the seek over unread data waits
// until something more is wanted. A reader can therefore close a chunk that was cut short without
// an error.
void IFFByteStream::skip_to_resume() {
  if (position >= resume_at) return;
  try {
    stream.seek(static_cast<int>(resume_at), 0);
  } catch (const GException& e) {
    // The headers promised data up to resume_at: a stream that cannot get
    // there ended early. Stop requests and memory failures stay as they are.
    if (e.is(GErrorKind::Stopped) || e.is(GErrorKind::OutOfMemory)) throw;
    G_THROW_KIND(EndOfData, "EOF");
  }
  position = resume_at;
}

int IFFByteStream::get_chunk(GString& chunk_id, int* raw_offset, int* raw_size) {
  if (direction > 0) G_THROW("Attempt to write and read the same IFFByteStream");
  // This pointer is valid only until the push_back() below, which may move the frames; nothing
  // uses it after that.
  Frame* parent = frames.empty() ? nullptr : &frames.back();
  if (parent && !parent->composite) G_THROW("IFFByteStream not ready for reading chunk");
  direction = -1;
  chunk_id = GString();
  skip_to_resume();
  // Tested before the pad byte because the pad after an odd-sized parent lies outside it. It is
  // consumed later, at the level above.
  if (parent && position == parent->data_end) return 0;
  if (position & 1) {
    char pad;
    int got = stream.read(&pad, 1);
    // At top level a missing pad byte after the last chunk is an ordinary end of file. Inside a
    // parent the read of the id below then raises "EOF".
    if (got <= 0 && !parent) return 0;
    position += got > 0 ? got : 0;
  }
  // Taken after the pad but before any magic, so it is even and `raw_size` includes the magic.
  long long offset = position;
  char id[4];
  for (;;) {
    if (parent) {
      if (position == parent->data_end) return 0;
      if (position + 4 > parent->data_end)
        G_THROW("Corrupted IFF file (EndOfChunk while reading chunk ID)");
    }
    int got = stream.readall(id, 4);
    position += got;
    resume_at = position;
    if (got == 0) {
      if (!parent) return 0;
      G_THROW_KIND(EndOfData, "EOF");
    }
    if (got < 4) G_THROW_KIND(EndOfData, "EOF");
    if (std::memcmp(id, magic, 4) != 0) break;
  }
  if (parent && position + 4 > parent->data_end)
    G_THROW("Corrupted IFF file (EndOfChunk while reading chunk size)");
  unsigned char size_bytes[4];
  int got = stream.readall(size_bytes, 4);
  position += got;
  resume_at = position;
  if (got < 4) G_THROW_KIND(EndOfData, "EOF");
  // The first byte is widened before the shift, as a value of 128 or more shifted by 24 would
  // overflow an int. Bytes 0, 0, 1, 2 give 258.
  long long size = (static_cast<long long>(size_bytes[0]) << 24) | (size_bytes[1] << 16) |
                   (size_bytes[2] << 8) | size_bytes[3];
  // Sizes are checked in 64 bits: a chunk never reaches beyond its parent,
  // nor beyond the 32-bit range at top level.
  long long limit = parent ? parent->data_end : static_cast<long long>(INT_MAX);
  if (position + size > limit) G_THROW("Corrupted IFF file (Mangled chunk boundaries)");
  int composite = check_id(id);
  if (composite < 0) G_THROW("Corrupted IFF file (Illegal chunk id)");
  char secondary[4] = {0, 0, 0, 0};
  if (composite) {
    // The secondary id must fit in the parent and in the chunk itself.
    if ((parent && position + 4 > parent->data_end) || size < 4)
      G_THROW("Corrupted IFF file (EndOfChunk while reading composite chunk header)");
    got = stream.readall(secondary, 4);
    // `resume_at` deliberately stays before the secondary id, which the size field counts as data.
    // A FORM at 0 with size 20 gets data_start 8 and data_end 28, while `position` is 12.
    position += got;
    if (got < 4) G_THROW_KIND(EndOfData, "EOF");
    if (check_id(secondary) != 0) G_THROW("Corrupted IFF file (Illegal secondary chunk id)");
  }
  // The limit also bounds the recursion of callers such as walk() in IFFTree.cpp, which descends
  // once per composite level.
  if (depth() >= max_depth) G_THROW("Corrupted IFF file (Chunks nested more than 32 levels deep)");
  Frame frame;
  frame.data_start = resume_at;
  frame.data_end = resume_at + size;
  std::memcpy(frame.primary_id, id, 4);
  std::memcpy(frame.secondary_id, secondary, 4);
  frame.composite = composite != 0;
  frames.push_back(frame);
  chunk_id = this->chunk_id();
  if (raw_offset) *raw_offset = static_cast<int>(offset);
  // Adding 1 and clearing the low bit rounds up to even: a chunk at 12 with 5 data bytes ends at
  // 25, so it takes 14 bytes, header and pad included.
  if (raw_size) *raw_size = static_cast<int>((frame.data_end - offset + 1) & ~1LL);
  return static_cast<int>(size);
}

// A plain id has exactly 4 characters, a composite one exactly 9, as in "FORM:NEFO", with a plain
// id after the colon. The range check allows for 17 bytes: 1 pad, 4 magic, 8 header and 4
// secondary id.
void IFFByteStream::put_chunk(const char* chunk_id, bool insert_magic) {
  if (direction < 0) G_THROW("Attempt to read and write the same IFFByteStream");
  if (!frames.empty() && !frames.back().composite)
    G_THROW("IFFByteStream not ready for writing chunks");
  direction = +1;
  size_t length = chunk_id ? std::strlen(chunk_id) : 0;
  int composite = length >= 4 ? check_id(chunk_id) : -1;
  bool illegal =
      composite < 0 ||
      (composite && !(length == 9 && chunk_id[4] == ':' && check_id(chunk_id + 5) == 0)) ||
      (!composite && length > 4);
  if (illegal) G_THROW("Illegal chunk id (IFFByteStream::put_chunk)");
  // Our own reader refuses deeper trees, so never write one.
  if (depth() >= max_depth) G_THROW("IFFByteStream: chunks nested more than 32 levels deep");
  // Pad, magic, header and secondary id must stay inside the 32-bit range.
  if (position + 17 > INT_MAX) G_THROW("IFFByteStream: chunk data beyond the 32-bit range");
  if (position & 1) {
    char pad = 0;
    int put = stream.write(&pad, 1);
    position += put > 0 ? put : 0;
  }
  if (insert_magic) {
    stream.writall(magic, 4);
    position += 4;
  }
  // The last four bytes hold the place of the size, which is known only when close_chunk() comes
  // back to fill them in.
  char header[8] = {chunk_id[0], chunk_id[1], chunk_id[2], chunk_id[3], 0, 0, 0, 0};
  stream.writall(header, 8);
  position += 8;
  resume_at = position;
  Frame frame;
  frame.data_start = resume_at;
  frame.data_end = 0;
  std::memcpy(frame.primary_id, chunk_id, 4);
  std::memset(frame.secondary_id, 0, 4);
  frame.composite = composite != 0;
  if (composite) {
    stream.writall(chunk_id + 5, 4);
    position += 4;
    std::memcpy(frame.secondary_id, chunk_id + 5, 4);
  }
  frames.push_back(frame);
}

// A writer seeks back, so its underlying stream must allow that. With 5 bytes in a plain chunk at
// 0, data_start is 8 and `position` 13: the size 5 goes to offset 4, then the stream returns to
// 13. If a step raises, the frame stays open.
void IFFByteStream::close_chunk() {
  if (frames.empty()) G_THROW("Cannot close chunk when no chunk is open");
  Frame& frame = frames.back();
  if (direction > 0) {
    frame.data_end = position;
    long long size = frame.data_end - frame.data_start;
    stream.seek(static_cast<int>(frame.data_start - 4), 0);
    unsigned char bytes[4] = {
        static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
        static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
    stream.writall(bytes, 4);
    stream.seek(static_cast<int>(position), 0);
  }
  resume_at = frame.data_end;
  frames.pop_back();
}

int IFFByteStream::read(void* buffer, int n) {
  if (frames.empty() || direction >= 0) G_THROW("IFFByteStream not ready for reading bytes");
  // Needed in a composite chunk after a child was closed, where the unread rest of the child must
  // be skipped first.
  skip_to_resume();
  const Frame& frame = frames.back();
  if (frame.data_end < position)
    G_THROW_KIND(Internal, "IFFByteStream (internal error) offset beyond chunk boundary");
  // Reads are cut at the chunk's end, so 0 means that the chunk is used up, that `n` is not
  // positive, or that the underlying stream gave nothing.
  long long left = frame.data_end - position;
  if (n <= 0 || left == 0) return 0;
  int got = stream.read(buffer, n < left ? n : static_cast<int>(left));
  if (got > 0) position += got;
  return got > 0 ? got : 0;
}

int IFFByteStream::write(const void* buffer, int n) {
  if (frames.empty() || direction <= 0) G_THROW("IFFByteStream not ready for writing bytes");
  if (position < resume_at) G_THROW("Cannot write until previous chunk is complete");
  if (n <= 0) return 0;
  if (position + n > INT_MAX) G_THROW("IFFByteStream: chunk data beyond the 32-bit range");
  int put = stream.write(buffer, n);
  // A short write advances `position` by the bytes really taken, so the size patched later matches
  // them; the caller must write the rest.
  if (put > 0) position += put;
  return put;
}

int IFFByteStream::tell() {
  // After a reader closes a chunk early, `resume_at` lies ahead of the stream until the next skip,
  // and it is the logical position.
  long long p = position > resume_at ? position : resume_at;
  return p > INT_MAX ? INT_MAX : static_cast<int>(p);
}

void IFFByteStream::flush() {
  stream.flush();
}

void IFFByteStream::close() {
  while (!frames.empty()) close_chunk();
  if (direction > 0) stream.flush();
}

GString IFFByteStream::chunk_id() const {
  const Frame& frame = current();
  // The ids are stored without a terminating NUL, hence the explicit length.
  GString id(frame.primary_id, 4);
  if (frame.composite) id = id + ":" + GString(frame.secondary_id, 4);
  return id;
}

bool IFFByteStream::is_composite() const {
  return current().composite;
}

int IFFByteStream::chunk_data_start() const {
  return static_cast<int>(current().data_start);
}

int IFFByteStream::chunk_data_end() const {
  return static_cast<int>(current().data_end);
}
