#pragma once
// A file made of blocks that are formatted in parallel and written in order.
//
// The blocks 0 .. nblock-1 of the file are formatted on `threads` threads, each
// into a buffer of its own, and written one after the other in block order, so
// the file is the same byte for byte as one thread writes it. No thread waits
// for its own block's turn: a formatted block is left with the others, and
// whichever thread finds the next block to be written ready writes it and
// every ready block after it. A small pool of buffers (two per thread) bounds
// the memory: a thread takes a buffer before it takes a block, and waits for
// one to come back when all are in use, so the block that is due is always
// being formatted by a thread that holds a buffer.
//
// The first failing write (an io_error naming the file) ends the file: the
// blocks after it are neither formatted nor written, and the error is thrown
// to the caller once every thread has stopped.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "output/replacing_file.hpp"

namespace korva {

// format(b, out) writes block b at out (at most block_capacity characters) and
// returns the number of characters; it must not throw. threads <= 1 formats
// and writes on the calling thread alone.
void write_blocks_in_order(replacing_file& file, std::int64_t nblock, std::size_t block_capacity, int threads,
                           const std::function<std::size_t(std::int64_t, char*)>& format);

} // namespace korva
