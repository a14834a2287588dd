#pragma once
// The classic NetCDF format with 64-bit offsets (CDF-2), as Unidata's
// published definition of the classic formats lays it out: the magic
// "CDF\x02", the dimensions, the global attributes and the variables with
// their attributes, types, sizes and offsets, every number big-endian and
// every name and value padded with zero bytes to four, then the variables'
// values one after the other. Only fixed-size variables (no record
// dimension), of types char, int and double: what the station writers need.
//
// The bytes follow from the dataset alone (no dates, no library version), and
// the values are encoded in blocks on all threads and written in order
// (output/ordered_blocks.hpp), so a file of 10^6 stations costs no more than
// its bytes' way to the disk. Any reader of NetCDF (libnetcdf, xarray, GMT)
// reads it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/replacing_file.hpp"

namespace korva::cdf2 {

enum type : std::int32_t { nc_char = 2, nc_int = 4, nc_double = 6 };

struct attribute {
  std::string name;
  type kind = nc_char;
  std::string text;               // nc_char
  std::vector<std::int32_t> ints; // nc_int
  std::vector<double> doubles;    // nc_double
};

inline attribute text(std::string name, std::string value) {
  return {std::move(name), nc_char, std::move(value), {}, {}};
}
inline attribute ints(std::string name, std::vector<std::int32_t> v) {
  return {std::move(name), nc_int, {}, std::move(v), {}};
}
inline attribute doubles(std::string name, std::vector<double> v) {
  return {std::move(name), nc_double, {}, {}, std::move(v)};
}

struct dimension {
  std::string name;
  std::uint32_t length = 0; // > 0: the classic format's fixed dimensions
};

struct variable {
  std::string name;
  type kind = nc_double;
  std::vector<int> dims; // indices into the dimensions, slowest first; none for a scalar
  std::vector<attribute> attributes;
  // Values begin .. end-1 (in the file's order, the last dimension fastest)
  // as native values at out: chars for nc_char, int32 for nc_int, doubles for
  // nc_double. Called from several threads at once; must not throw.
  std::function<void(std::uint64_t begin, std::uint64_t end, void* out)> values;
};

struct dataset {
  std::vector<dimension> dimensions;
  std::vector<attribute> attributes;
  std::vector<variable> variables;
};

// The header alone (for tests and for the size of the file).
std::string header(const dataset& d);

// The whole file into `file`; the values are encoded on `threads` threads.
// io_error naming the file when a variable is larger than the format holds
// (4 GiB each but the last) or a write fails.
void write(replacing_file& file, const dataset& d, int threads);

} // namespace korva::cdf2
