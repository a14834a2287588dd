#pragma once
// Files made of blocks that are formatted in parallel and written in order.
//
// The blocks 0 .. nblock-1 of each file are formatted on `threads` threads,
// each into a buffer of its own, and written one after the other in block
// order, so every file is the same byte for byte as one thread writes it.
// The files are written side by side: one stream of writes into the page
// cache is what limits a single file (a few GB/s), and several streams go
// several times as fast. Blocks are handed out file after file, block by
// block, so that all files advance together.
//
// No thread waits for its own block's turn: a formatted block is left with
// the others, and whichever thread finds the next block of a file ready, while
// no other thread is writing that file, writes it and every ready block after
// it. A pool of buffers (two per thread) bounds the memory: a thread takes a
// buffer before it takes a block, and waits for one to come back when all are
// in use, so the block that is due in each file is always held by a thread
// that is formatting it or already written.
//
// On several threads, the thread that writes a block starts its writing to
// the disk (replacing_file::start_writeback), so that the files of a set
// replacing older ones do that beside the formatting and side by side, not
// one after the other in their renames; one thread leaves it to the renames,
// as it would do it one file after the other either way. The buffers are not
// cleared first: each is written only as far as a block fills it.
//
// A failing write (an io_error naming the file) ends its file and every file
// after it in the list; the files before it go on, as they would have been
// written before it one after the other. Once every thread has stopped, the
// failure of the first file that failed is thrown, the one a run writing the
// files one after the other would have met first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/replacing_file.hpp"

namespace korva {

struct ordered_file {
  replacing_file* file = nullptr;
  std::int64_t nblock = 0;
  // format(b, out) writes block b at out (at most the block capacity) and
  // returns the number of characters; it must not throw.
  std::function<std::size_t(std::int64_t, char*)> format;
};

// threads <= 1 formats and writes on the calling thread alone, file after
// file.
void write_blocks_in_order(const std::vector<ordered_file>& files, std::size_t block_capacity, int threads);

} // namespace korva
