#include "tables/parallel_body.hpp"

#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/parallel.hpp"
#include "tables/body_value.hpp"

namespace korva {

namespace {

// A chunk ends just after one of these: no token contains them.
bool ends_chunk(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// What converting one chunk found, with no comma taken before it.
struct chunk {
  long long end = 0;          // position in the file after the chunk
  std::vector<double> values; // its values in file order
  long long newlines = 0;     // its line ends
  bool plain = false;         // read and converted to its end
  bool comma_first = false;   // its first character other than a blank is a comma
  bool comma_after = false;   // the separator after its last value has been read up to its comma
};

// The values of text b .. e (the rest of the file when at_end) into c. False
// at the first token that is refused or that may go on beyond e, and at a
// second comma; the serial reader then reads the chunk and gives the message.
bool convert_chunk(const char* b, const char* e, bool at_end, chunk& c) {
  const char* p = b;
  bool comma = false; // a comma taken since the last value
  bool blank_so_far = true;
  for (;;) {
    while (p < e) {
      const char ch = *p;
      if (ch == ' ' || ch == '\t') {
        ++p;
      } else if (ch == '\n') {
        ++p;
        ++c.newlines;
      } else if (ch == '\r' && (p + 1 < e ? p[1] == '\n' : at_end)) {
        ++p; // part of a line end
      } else {
        break;
      }
    }
    if (p == e) break;
    if (*p == ',' && !comma) {
      if (blank_so_far) c.comma_first = true;
      blank_so_far = false;
      comma = true;
      ++p;
      continue;
    }
    blank_so_far = false;
    double v = 0;
    const char* q = nullptr;
    if (convert_body_value(p, e, at_end, v, q) != body_token::value) return false;
    c.values.push_back(v);
    comma = false;
    p = q;
  }
  c.comma_after = comma;
  return true;
}

// Bytes offset .. offset+n-1 of the file, or as many as it has; -1 on failure.
long long read_at(int fd, char* out, long long n, long long offset) {
  long long got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, static_cast<size_t>(n - got), static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  return got;
}

// The first position p at or after `from` that follows a character ending a
// chunk (or is the end of the file, size), judged from the text held at text:
// positions text_begin .. text_end-1 of the file. -1 when what is held does
// not tell.
long long chunk_boundary(const char* text, long long text_begin, long long text_end, long long from, long long size) {
  for (long long p = from; p <= text_end; ++p) {
    if (p >= size) return size;
    if (p > text_begin && ends_chunk(text[p - 1 - text_begin])) return p;
  }
  return -1;
}

// Chunk k of the body that begins at position base: nominally
// base + k * length .. base + (k + 1) * length, each end moved on to the next
// boundary, the first beginning at base itself.
void read_chunk(int fd, long long size, long long base, long long k, long long length, long long lookahead,
                char* buffer, chunk& c) {
  c.values.clear();
  c.newlines = 0;
  c.plain = false;
  c.comma_first = c.comma_after = false;
  const long long nominal = base + k * length;
  const long long first = k == 0 ? base : nominal - 1; // the character before, to see a boundary at nominal
  const long long last = std::min(size, nominal + length + lookahead);
  const long long got = read_at(fd, buffer, last - first, first);
  if (got != last - first) return;
  const long long begin = k == 0 ? base : chunk_boundary(buffer, first, last, nominal, size);
  const long long end = chunk_boundary(buffer, first, last, nominal + length, size);
  if (begin < 0 || end < 0) return;
  c.end = end;
  try {
    c.plain = begin >= end || convert_chunk(buffer + (begin - first), buffer + (end - first), end == size, c);
  } catch (...) {
    c.plain = false; // out of memory for the values: the serial reader needs none
  }
}

// Values of one chunk into their places, the first being value `first` of the body.
void place_values(const std::vector<double>& values, long long first, const record_layout& layout, green_tables& g) {
  const int count = layout.count, nr = g.grid.nr;
  const long long record = first / count;
  int v = static_cast<int>(first % count);
  int i = static_cast<int>(record % nr);
  int j = static_cast<int>(record / nr);
  double* at = g.at(i, j);
  for (const double x : values) {
    at[layout.offset[static_cast<size_t>(v)]] = x;
    if (++v == count) {
      v = 0;
      if (++i == nr) {
        i = 0;
        ++j;
      }
      at = g.at(i, j);
    }
  }
}

} // namespace

void read_body(green_file& in, green_source s, green_tables& g, const table_reading& how) {
  const int threads = how.threads > 0 ? how.threads : omp_get_max_threads();
  struct stat st {};
  if (threads <= 1 || ::fstat(in.descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) {
    in.read_body(s, g);
    return;
  }
  const int fd = in.descriptor();
  const long long size = st.st_size;
  const long long start = in.offset();
  const record_layout& layout = layout_of(s);
  const long long total = static_cast<long long>(g.grid.nzs) * g.grid.nr * layout.count;
  const long long length = std::max<long long>(1, static_cast<long long>(how.chunk_bytes));
  const long long lookahead = std::max<long long>(1, static_cast<long long>(how.lookahead_bytes));
  const long long nchunks = size > start ? (size - start + length - 1) / length : 0;

  // Where the serial reader would be after the chunks resolved so far:
  // position, line, value index and comma.
  long long at = start;
  long line = in.line();
  long long index = 0;
  bool comma = false;

  // Chunks in flight, each in a slot of its own from the moment it is taken
  // until its values are placed: a few per thread, at most 32 MiB of text.
  // Chunk k goes to slot k % slots once the chunk before it there is placed.
  enum class state { free, converting, converted, placing };
  struct slot {
    chunk c;
    state is = state::free;
    long long number = -1; // the chunk in it
    long long first = 0;   // the index of its first value, once resolved
  };
  const auto nslots = static_cast<long long>(std::clamp<long long>((32ll << 20) / length, threads, 4ll * threads));
  std::vector<slot> slots(static_cast<size_t>(nslots));
  auto slot_of = [&](long long k) -> slot& { return slots[static_cast<size_t>(k % nslots)]; };
  // Resolved chunks whose values wait to be placed, oldest first: a ring
  // with room for every slot.
  std::vector<long long> to_place(static_cast<size_t>(nslots));
  long long place_first = 0, place_count = 0;

  std::mutex state_lock;
  std::condition_variable changed;
  long long next = 0;       // the next chunk to be taken
  long long resolved = 0;   // chunks resolved in file order, their values placed or to be placed
  bool stop = nchunks == 0; // no more chunks are taken: the serial reader goes on from `at`
  int converting = 0;       // chunks being read and converted
  bool broken = false;      // a thread failed: every thread stops

  // One thread's part: place the values of resolved chunks, or else take the
  // next chunk, convert it and resolve what can be resolved in file order;
  // wait only when there is nothing to do, never at a barrier.
  auto work = [&](std::unique_lock<std::mutex>& lock) {
    std::unique_ptr<char[]> buffer;
    for (;;) {
      if (broken) return;
      if (place_count > 0) {
        slot& sl = slot_of(to_place[static_cast<size_t>(place_first)]);
        place_first = (place_first + 1) % nslots;
        --place_count;
        lock.unlock();
        place_values(sl.c.values, sl.first, layout, g);
        lock.lock();
        sl.is = state::free;
        changed.notify_all();
        continue;
      }
      if (!stop && next < nchunks && slot_of(next).is == state::free) {
        const long long k = next++;
        slot& sl = slot_of(k);
        sl.is = state::converting;
        sl.number = k;
        ++converting;
        lock.unlock();
        if (!buffer) buffer.reset(new (std::nothrow) char[static_cast<size_t>(length + lookahead + 1)]);
        if (buffer)
          read_chunk(fd, size, start, k, length, lookahead, buffer.get(), sl.c);
        else
          sl.c.plain = false;
        lock.lock();
        --converting;
        sl.is = stop ? state::free : state::converted;
        // In file order: each chunk's first value, line and comma, up to the
        // first that the serial reader has to read.
        while (!stop && resolved < next) {
          slot& r = slot_of(resolved);
          if (r.is != state::converted || r.number != resolved) break;
          const chunk& c = r.c;
          const auto count = static_cast<long long>(c.values.size());
          if (!c.plain || (comma && c.comma_first) || index + count >= total) {
            stop = true;
            break;
          }
          r.first = index;
          index += count;
          line += static_cast<long>(c.newlines);
          if (count > 0 || c.comma_first) comma = c.comma_after;
          at = c.end;
          r.is = state::placing; // queued
          to_place[static_cast<size_t>((place_first + place_count++) % nslots)] = resolved;
          ++resolved;
        }
        if (resolved == nchunks) stop = true; // the records go on beyond the last chunk: an early end
        if (stop)
          for (slot& other : slots)
            if (other.is == state::converted) other.is = state::free; // beyond the place of the serial reader
        changed.notify_all();
        continue;
      }
      if ((stop || next == nchunks) && converting == 0 && place_count == 0) return;
      changed.wait(lock);
    }
  };

  if (!stop) {
    region_guard guard;
#pragma omp parallel num_threads(threads)
    guard([&] {
      std::unique_lock lock(state_lock);
      try {
        work(lock);
      } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        broken = true; // the others must not wait for this thread's chunk
        changed.notify_all();
        throw;
      }
    });
    guard.rethrow();
  }
  in.read_body_from(s, g, index, at, line, comma);
}

} // namespace korva
