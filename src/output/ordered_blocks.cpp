#include "output/ordered_blocks.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "base/parallel.hpp"

namespace korva {

namespace {

// A formatted block waiting for its turn.
struct ready_block {
  char* buffer = nullptr;
  std::size_t size = 0;
  bool ready = false;
};

} // namespace

void write_blocks_in_order(replacing_file& file, std::int64_t nblock, std::size_t block_capacity, int threads,
                           const std::function<std::size_t(std::int64_t, char*)>& format) {
  if (nblock <= 0) return;
  if (threads <= 1 || nblock == 1) {
    const auto buffer = std::make_unique<char[]>(block_capacity);
    for (std::int64_t b = 0; b < nblock; ++b) file.write(buffer.get(), format(b, buffer.get()));
    return;
  }

  const int team = static_cast<int>(std::min<std::int64_t>(threads, nblock));
  // Blocks in flight, each in one of the buffers: being formatted, or ready
  // and waiting for the blocks before it. They all lie in the pool's span
  // after the next block to be written, so slot b % pool is block b's.
  const auto pool = static_cast<std::size_t>(std::min<std::int64_t>(2 * std::int64_t{team}, nblock));
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<char*> free_buffers;
  for (std::size_t i = 0; i < pool; ++i) {
    buffers.push_back(std::make_unique<char[]>(block_capacity));
    free_buffers.push_back(buffers.back().get());
  }
  std::vector<ready_block> slot(pool);

  std::mutex state;
  std::condition_variable buffer_back;
  std::int64_t next_block = 0; // the next block to be formatted
  std::int64_t next_write = 0; // the next block to be written
  bool writing = false;        // a thread is writing the ready blocks in order
  std::exception_ptr failure;

  // One thread's part: take a buffer and a block, format it, leave it ready,
  // and write the ready blocks in order when no other thread is writing.
  auto format_and_write = [&] {
    for (;;) {
      std::unique_lock lock(state);
      // A thread with nothing left to do waits here, asleep, until the file is
      // complete, rather than spinning at the end of the parallel region while
      // the last blocks are written.
      buffer_back.wait(lock, [&] {
        return (!free_buffers.empty() && next_block < nblock) || failure || next_write == nblock;
      });
      if (failure || next_write == nblock) break;
      char* const buffer = free_buffers.back();
      free_buffers.pop_back();
      const std::int64_t b = next_block++;
      lock.unlock();

      const std::size_t size = format(b, buffer);

      lock.lock();
      slot[static_cast<std::size_t>(b) % pool] = {buffer, size, true};
      if (writing) continue; // the writing thread will come to it
      writing = true;
      for (;;) {
        ready_block& due = slot[static_cast<std::size_t>(next_write) % pool];
        if (failure || next_write == nblock || !due.ready) break;
        const ready_block block = due;
        due.ready = false;
        lock.unlock();
        std::exception_ptr failed;
        try {
          file.write(block.buffer, block.size);
        } catch (...) {
          failed = std::current_exception();
        }
        lock.lock();
        ++next_write;
        free_buffers.push_back(block.buffer);
        if (failed) failure = failed;
        if (failed || next_write == nblock)
          buffer_back.notify_all(); // every thread stops
        else
          buffer_back.notify_one(); // one buffer for one waiting thread
      }
      writing = false;
    }
  };

  region_guard guard;
#pragma omp parallel num_threads(team)
  guard([&] {
    try {
      format_and_write();
    } catch (...) {
      // Not a failing write (that is kept in failure): the others must not
      // wait for this thread's block.
      std::lock_guard stop(state);
      if (!failure) failure = std::current_exception();
      buffer_back.notify_all();
    }
  });
  guard.rethrow();

  if (failure) std::rethrow_exception(failure);
}

} // namespace korva
