// The bytes of one document file while they arrive: a producer appends and
// finally declares the end, readers read any part of it and block until the
// part they want has arrived.
#pragma once

#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GThreads.h"

#include <atomic>

class DataPool : public GPEnabled {
public:
  // Data lives in blocks of exactly this many bytes that never move.
  static constexpr int BLOCKSIZE = 32768;

  DataPool();
  ~DataPool() override;
  DataPool(const DataPool&) = delete;
  DataPool& operator=(const DataPool&) = delete;

  // Appends n bytes and wakes the waiting reads whose data has now arrived.
  // Raises "Not enough memory to copy data\n" when a block cannot be had or
  // the pool would grow beyond the 32-bit signed range (nothing is appended
  // then).
  void addData(const void* buffer, int n);
  // Declares the end of data and wakes every waiting read.
  void setEof();

  // Copies up to n bytes from `offset` and returns the count, which stops at
  // the end of the received data and at the end of the block holding
  // `offset`. Blocks while the byte at `offset` has not arrived and the end is
  // not declared; returns 0 only at the declared end (or for n <= 0).
  // `owner` identifies the read for stop_reader(). When `stop_flag` is given,
  // a waiting read also gives up with "STOP" once the flag is set, which
  // closes the window between the caller's own stop check and the moment the
  // read is registered as waiting.
  int get_data(void* buffer, int offset, int n, const void* owner = nullptr,
               const std::atomic<bool>* stop_flag = nullptr);

  // The total size once the end is declared, -1 before.
  int get_size();
  // The number of bytes received so far.
  int get_received();
  bool is_eof() const { return eof.load(); }

  // Wakes every waiting read made on behalf of `owner`; each raises "STOP".
  void stop_reader(const void* owner);

  // The number of reads currently waiting for data (for diagnostics and
  // tests).
  int waiting_readers();

private:
  // One read waiting for data. The event is auto-reset and private to the
  // read, so waking is targeted.
  class Reader : public GPEnabled {
  public:
    Reader(int offset, int length, const void* owner)
        : owner(owner), offset(offset), length(length) {}
    GEvent event;
    const void* const owner;
    const int offset;
    const int length;
    std::atomic<bool> stopped{false};
  };

  std::atomic<bool> eof{false};
  char** blocks = nullptr;   // guarded by data_lock
  int nblocks = 0;           // blocks allocated
  int capacity = 0;          // entries of `blocks`
  int size = 0;              // bytes received
  GList<GP<Reader>> readers; // guarded by readers_lock
  // Lock order: data_lock before readers_lock.
  GCriticalSection data_lock;
  GCriticalSection readers_lock;

  bool arrived(int offset);
  void add_block();
  void remove_reader(const GP<Reader>& reader);
};
