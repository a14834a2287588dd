#include "output/ordered_blocks.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "base/parallel.hpp"

namespace korva {

namespace {

// A formatted block waiting for its turn.
struct ready_block {
  char* buffer = nullptr;
  std::size_t size = 0;
  bool ready = false;
};

// Where the writing of one file stands.
struct stream {
  std::int64_t nblock = 0;
  std::int64_t next_block = 0; // the next block to be formatted
  std::int64_t next_write = 0; // the next block to be written
  bool writing = false;        // a thread is writing the ready blocks in order
  bool stopped = false;        // this file or one before it failed
  std::exception_ptr failure;  // this file's failing write
  // Blocks of this file in flight lie in the pool's span after the next one
  // to be written, so slot b % pool is block b's.
  std::vector<ready_block> slot;
  bool done() const { return stopped || next_write == nblock; }
};

} // namespace

void write_blocks_in_order(const std::vector<ordered_file>& files, std::size_t block_capacity, int threads) {
  std::int64_t total = 0;
  for (const ordered_file& f : files) total += std::max<std::int64_t>(0, f.nblock);
  if (total == 0) return;
  if (threads <= 1 || total == 1) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(block_capacity);
    for (const ordered_file& f : files)
      for (std::int64_t b = 0; b < f.nblock; ++b) f.file->write(buffer.get(), f.format(b, buffer.get()));
    return;
  }

  const int team = static_cast<int>(std::min<std::int64_t>(threads, total));
  const auto pool = static_cast<std::size_t>(std::min<std::int64_t>(2 * std::int64_t{team}, total));
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<char*> free_buffers;
  for (std::size_t i = 0; i < pool; ++i) {
    buffers.push_back(std::make_unique_for_overwrite<char[]>(block_capacity));
    free_buffers.push_back(buffers.back().get());
  }
  std::vector<stream> streams(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    streams[f].nblock = std::max<std::int64_t>(0, files[f].nblock);
    streams[f].slot.resize(pool);
  }

  std::mutex state;
  std::condition_variable changed;
  bool broken = false; // a thread failed other than by a write: every thread stops

  // The file whose next block is handed out: of those with blocks left and
  // not stopped, the one that is least far on (the first of them on a tie).
  auto pick = [&]() -> int {
    int best = -1;
    for (std::size_t f = 0; f < streams.size(); ++f) {
      const stream& s = streams[f];
      if (s.stopped || s.next_block == s.nblock) continue;
      if (best < 0 || s.next_block < streams[static_cast<std::size_t>(best)].next_block) best = static_cast<int>(f);
    }
    return best;
  };
  auto all_done = [&] { return std::all_of(streams.begin(), streams.end(), [](const stream& s) { return s.done(); }); };
  // File f failed: it and the files after it stop, and their ready blocks
  // give their buffers back.
  auto stop_from = [&](std::size_t f) {
    for (std::size_t later = f; later < streams.size(); ++later) {
      streams[later].stopped = true;
      for (ready_block& r : streams[later].slot)
        if (r.ready) {
          r.ready = false;
          free_buffers.push_back(r.buffer);
        }
    }
  };

  // One thread's part: take a buffer and a block, format it, leave it ready,
  // and write the ready blocks of its file in order when no other thread is
  // writing that file.
  auto format_and_write = [&] {
    for (;;) {
      std::unique_lock lock(state);
      // A thread with nothing left to do waits here, asleep, until every file
      // is complete, rather than spinning at the end of the parallel region
      // while the last blocks are written.
      int f = -1;
      changed.wait(lock, [&] { return broken || all_done() || (!free_buffers.empty() && (f = pick()) >= 0); });
      if (broken || all_done()) return;
      stream& s = streams[static_cast<std::size_t>(f)];
      char* const buffer = free_buffers.back();
      free_buffers.pop_back();
      const std::int64_t b = s.next_block++;
      lock.unlock();

      const std::size_t size = files[static_cast<std::size_t>(f)].format(b, buffer);

      lock.lock();
      if (s.stopped) { // a file before it, or this one, has failed meanwhile
        free_buffers.push_back(buffer);
        changed.notify_one();
        continue;
      }
      s.slot[static_cast<std::size_t>(b) % pool] = {buffer, size, true};
      if (s.writing) continue; // the writing thread will come to it
      s.writing = true;
      for (;;) {
        ready_block& due = s.slot[static_cast<std::size_t>(s.next_write) % pool];
        if (s.done() || !due.ready) break;
        const ready_block block = due;
        due.ready = false;
        lock.unlock();
        std::exception_ptr failed;
        try {
          replacing_file& file = *files[static_cast<std::size_t>(f)].file;
          file.write(block.buffer, block.size);
          file.start_writeback(); // see the header
        } catch (...) {
          failed = std::current_exception();
        }
        lock.lock();
        ++s.next_write;
        free_buffers.push_back(block.buffer);
        if (failed) {
          s.failure = failed;
          stop_from(static_cast<std::size_t>(f));
        }
        if (failed || s.next_write == s.nblock)
          changed.notify_all(); // perhaps the end for every thread
        else
          changed.notify_one(); // one buffer for one waiting thread
      }
      s.writing = false;
    }
  };

  region_guard guard;
#pragma omp parallel num_threads(team)
  guard([&] {
    try {
      format_and_write();
    } catch (...) {
      std::lock_guard stop(state);
      broken = true; // the others must not wait for this thread's block
      changed.notify_all();
      throw;
    }
  });
  guard.rethrow();

  for (const stream& s : streams)
    if (s.failure) std::rethrow_exception(s.failure);
}

} // namespace korva
