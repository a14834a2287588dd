// Any bytes read as the three Green-function tables must end in one of three
// ways: the tables are read and prepared for interpolation, a fatal check
// refuses the header (stop_error), or the reading layer reports what it found
// where (io_error). A crash, a hang, a sanitizer report or any other exception
// is a fault of the reader.
//
// The tables are read twice, value after value and in chunks of a few bytes
// on three threads; the two readings must agree exactly (the same values, or
// the same message).
//
// The input holds the strike-slip, dip-slip and clvd files one after another,
// separated by form feeds; a missing file repeats the first, so that both the
// agreement checks between headers and the bodies of all three kinds are
// reached.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "scratch_file.hpp"
#include "tables/green_file.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

namespace {

// A grid of more places than this is read only as far as its header: the
// largest grids take a gigabyte and are run by the limits benchmark, not a
// thousand times a second here.
constexpr long long max_places = 20000;

bool small_grid(const std::string& path) {
  korva::green_header h;
  {
    korva::green_file in(path);
    h = in.read_header();
  }
  return h.nr > korva::max_green_distances || h.nzs > korva::max_green_depths ||
         static_cast<long long>(h.nr) * h.nzs <= max_places;
}

// What reading the three files gave: the prepared tables, or the message.
struct outcome {
  std::vector<double> value;
  std::string message;
  bool operator==(const outcome& o) const {
    return message == o.message && value.size() == o.value.size() &&
           (value.empty() || std::memcmp(value.data(), o.value.data(), value.size() * sizeof(double)) == 0);
  }
};

outcome read_all(const korva::fuzz::scratch_file (&files)[3], const korva::table_reading& how) {
  outcome o;
  try {
    korva::discard_sink lines;
    // Prepared as the superposition takes them, the zero distance included.
    const korva::prepared_tables t =
        korva::read_green_tables({files[0].path(), files[1].path(), files[2].path()}, lines, how);
    o.value.assign(t->value.begin(), t->value.end());
  } catch (const korva::stop_error& e) {
    o.message = std::string("stop: ") + e.what();
  } catch (const korva::io_error& e) {
    o.message = std::string("io: ") + e.what();
  }
  return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static korva::fuzz::scratch_file files[3] = {korva::fuzz::scratch_file("korva-fuzz-ss"),
                                               korva::fuzz::scratch_file("korva-fuzz-ds"),
                                               korva::fuzz::scratch_file("korva-fuzz-cl")};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::array<std::string_view, 3> part;
  std::size_t found = 3;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t cut = k < 2 ? rest.find('\f') : std::string_view::npos;
    part[k] = rest.substr(0, cut);
    if (cut == std::string_view::npos) {
      found = k + 1;
      break;
    }
    rest.remove_prefix(cut + 1);
  }
  for (std::size_t k = found; k < 3; ++k) part[k] = part[0];
  for (std::size_t k = 0; k < 3; ++k)
    files[k].write(reinterpret_cast<const std::uint8_t*>(part[k].data()), part[k].size());

  try {
    if (!small_grid(files[0].path())) return 0;
  } catch (const korva::io_error&) {
    return 0;
  }
  korva::table_reading one_thread;
  one_thread.threads = 1;
  korva::table_reading small_chunks; // three threads, chunks of five bytes
  small_chunks.threads = 3;
  small_chunks.chunk_bytes = 5;
  small_chunks.lookahead_bytes = 16;
  const outcome serial = read_all(files, one_thread);
  const outcome parallel = read_all(files, small_chunks);
  if (!(serial == parallel)) {
    std::fprintf(stderr, "serial: %s\nparallel: %s\n", serial.message.c_str(), parallel.message.c_str());
    std::abort();
  }
  return 0;
}
