// A read-only stream over a window of a data pool that may still be
// receiving its data: reads block until the bytes arrive. Shared through GP.
#pragma once

#include "core/GSmartPointer.h"
#include "io/ByteStream.h"
#include "io/DataPool.h"

#include <atomic>

class DataPoolByteStream : public ByteStream, public GPEnabled {
public:
  using Callback = void (*)(void*);

  // The window starts at `start` in the pool and holds `length` bytes, or
  // runs to the pool's end when `length` is negative. Raises "ZERO data pool
  // passed as input." for a null pool.
  DataPoolByteStream(const GP<DataPool>& pool, int start = 0, int length = -1);
  ~DataPoolByteStream() noexcept override;

  // Every operation except write, is_seekable and flush raises "STOP" once
  // the stream is stopped.
  int read(void* buffer, int n) override;
  // Raises "write() is not implemented.".
  int write(const void* buffer, int n) override;
  int tell() override;
  bool is_seekable() override { return true; }
  // Positions are clamped to 0 and to a known window length; seeking from
  // the end raises "Can't seek from the end of the stream." while the length
  // is unknown.
  int seek(int offset, int whence = 0) override;

  // Stops the stream for good; may be called from another thread, and wakes
  // this stream's read if it is waiting for data.
  void stop();
  bool is_stopped() const { return stopped.load(); }

  // Progress callback, called from read() at most once per 256 bytes of
  // position change.
  void set_callback(Callback callback, void* data);

  GP<DataPool> get_pool() const { return pool; }
  // The window: its start in the pool and its length (-1 while unknown).
  int get_start() const { return start; }
  int get_length() const { return length; }

private:
  GP<DataPool> pool;
  int where = 0;
  int start;
  int length;
  std::atomic<bool> stopped{false};
  Callback callback = nullptr;
  void* callback_data = nullptr;
  int last_callback_pos = 0;

  void check_stopped() const;
  // Learns the window length once the pool's end is declared.
  void update_length();
};
