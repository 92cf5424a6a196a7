#include "io/DataPoolByteStream.h"

#include "core/GException.h"

#include <algorithm>
#include <climits>

DataPoolByteStream::DataPoolByteStream(const GP<DataPool>& pool, int start, int length)
    : pool(pool), start(start), length(length < 0 ? -1 : length) {
  if (!pool) G_THROW("ZERO data pool passed as input.");
  if (start < 0) G_THROW("Illegal window start in DataPoolByteStream");
}

DataPoolByteStream::~DataPoolByteStream() noexcept = default;

void DataPoolByteStream::check_stopped() const {
  if (stopped.load()) G_THROW_KIND(Stopped, "STOP");
}

void DataPoolByteStream::update_length() {
  if (length >= 0) return;
  int size = pool->get_size();
  // A window starting beyond the end of a complete pool is empty.
  if (size >= 0) length = std::max(0, size - start);
}

int DataPoolByteStream::read(void* buffer, int n) {
  check_stopped();
  update_length();
  if (length >= 0) n = std::min(n, length - where);
  if (callback && last_callback_pos / 256 != where / 256) {
    last_callback_pos = where;
    callback(callback_data);
  }
  if (n <= 0) return 0;
  // No data can ever lie beyond the 32-bit range of the pool.
  long long offset = static_cast<long long>(start) + where;
  if (offset > INT_MAX) return 0;
  int got = pool->get_data(buffer, static_cast<int>(offset), n, this, &stopped);
  where += got;
  return got;
}

int DataPoolByteStream::write(const void*, int) {
  G_THROW("write() is not implemented.");
}

int DataPoolByteStream::tell() {
  check_stopped();
  return where;
}

int DataPoolByteStream::seek(int offset, int whence) {
  check_stopped();
  long long target = offset;
  if (whence == 1) {
    target += where;
  } else if (whence == 2) {
    update_length();
    if (length < 0) G_THROW("Can't seek from the end of the stream.");
    target = static_cast<long long>(length) - offset;
  }
  if (target < 0) target = 0;
  if (length >= 0 && target > length) target = length;
  where = static_cast<int>(std::min<long long>(target, INT_MAX));
  return where;
}

void DataPoolByteStream::stop() {
  // The flag goes first: a read that registers after stop_reader() ran sees
  // it through the flag it passed to the pool.
  stopped.store(true);
  pool->stop_reader(this);
}

void DataPoolByteStream::set_callback(Callback cb, void* data) {
  callback = cb;
  callback_data = data;
}
