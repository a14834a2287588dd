#include "greens/parallel_body.hpp"

#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "greens/body_value.hpp"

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
      c.comma_first = blank_so_far;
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

// Chunk k of the window that begins at position base: nominally
// base + k * length .. base + (k + 1) * length, each end moved on to the next
// boundary, the first beginning at base itself.
void read_chunk(int fd, long long size, long long base, int k, long long length, long long lookahead, char* buffer,
                chunk& c) {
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
  const record_layout& layout = layout_of(s);
  const long long total = static_cast<long long>(g.grid.nzs) * g.grid.nr * layout.count;
  const long long length = std::max<long long>(1, static_cast<long long>(how.chunk_bytes));
  const long long lookahead = std::max<long long>(1, static_cast<long long>(how.lookahead_bytes));
  // A few chunks per thread, so that a slow one is balanced by the others,
  // and at most 32 MiB of text per window.
  const int window = static_cast<int>(std::clamp<long long>((32ll << 20) / length, 1, 4ll * threads));

  // Where the serial reader would be: position, line, value index, comma.
  long long at = in.offset();
  long line = in.line();
  long long index = 0;
  bool comma = false;

  std::vector<chunk> chunks(static_cast<size_t>(window));
  std::vector<long long> first_index(static_cast<size_t>(window));
  std::vector<std::unique_ptr<char[]>> buffers(static_cast<size_t>(threads));
  for (;;) {
    const long long left = size - at;
    const int n = left <= 0 ? 0 : static_cast<int>(std::min<long long>(window, (left + length - 1) / length));
    if (n == 0) break;

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int k = 0; k < n; ++k) {
      std::unique_ptr<char[]>& buffer = buffers[static_cast<size_t>(omp_get_thread_num())];
      chunk& c = chunks[static_cast<size_t>(k)];
      if (!buffer) buffer.reset(new (std::nothrow) char[static_cast<size_t>(length + lookahead + 1)]);
      if (buffer) {
        read_chunk(fd, size, at, k, length, lookahead, buffer.get(), c);
      } else {
        c.plain = false;
      }
    }

    // In file order: each chunk's first value, line and comma, up to the
    // first that the serial reader has to read.
    int accepted = 0;
    for (; accepted < n; ++accepted) {
      const chunk& c = chunks[static_cast<size_t>(accepted)];
      const auto count = static_cast<long long>(c.values.size());
      if (!c.plain || (comma && c.comma_first) || index + count >= total) break;
      first_index[static_cast<size_t>(accepted)] = index;
      index += count;
      line += static_cast<long>(c.newlines);
      if (count > 0 || c.comma_first) comma = c.comma_after;
      at = c.end;
    }

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int k = 0; k < accepted; ++k)
      place_values(chunks[static_cast<size_t>(k)].values, first_index[static_cast<size_t>(k)], layout, g);

    if (accepted < n) break;
  }
  in.read_body_from(s, g, index, at, line, comma);
}

} // namespace korva
