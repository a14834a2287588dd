/*
 * Turns a dataset into the bytes of a CDF-2 file. The header is built in memory as one string, in
 * two passes, because it must state where each variable's values begin and that depends on its own
 * length. The values are then cut into blocks of whole values, which are fetched through each
 * variable's callback, turned big-endian and padded while they sit in a buffer. Header and blocks
 * go to the ordered writer as one numbered sequence, so the offsets in the header hold only if the
 * blocks follow the order and sizes computed there.
 */
#include "output/cdf2.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "base/errors.hpp"
#include "output/ordered_blocks.hpp"

namespace korva::cdf2 {

namespace {

// The tags of the header's lists.
constexpr std::uint32_t tag_dimension = 0x0A, tag_variable = 0x0B, tag_attribute = 0x0C;

std::size_t type_size(type t) { return t == nc_char ? 1 : t == nc_int ? 4 : 8; }

// Rounds up to a multiple of four: 5 gives 8 / 4 * 4 = 8, and 8 gives 11 / 4 * 4 = 8.
std::size_t padded(std::size_t n) { return (n + 3) / 4 * 4; }

// The shifts take the highest byte first, so the result is big-endian whatever the byte order of
// the host.
void put32(std::string& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v >> 32));
  put32(out, static_cast<std::uint32_t>(v));
}

// Pads by the length of the whole string, not of the last item; this works because each item
// before it also ended on a multiple of four, starting with the four bytes of the magic.
void pad(std::string& out) { out.append(padded(out.size()) - out.size(), '\0'); }

void put_name(std::string& out, const std::string& name) {
  put32(out, static_cast<std::uint32_t>(name.size()));
  out += name;
  pad(out);
}

// The count written is that of values, not bytes, and leaves out the padding. Only text can need
// padding, as ints and doubles fill multiples of four.
void put_attributes(std::string& out, const std::vector<attribute>& atts) {
  if (atts.empty()) { // ABSENT: a zero tag and a zero count
    put32(out, 0);
    put32(out, 0);
    return;
  }
  put32(out, tag_attribute);
  put32(out, static_cast<std::uint32_t>(atts.size()));
  for (const attribute& a : atts) {
    put_name(out, a.name);
    put32(out, static_cast<std::uint32_t>(a.kind));
    if (a.kind == nc_char) {
      put32(out, static_cast<std::uint32_t>(a.text.size()));
      out += a.text;
    } else if (a.kind == nc_int) {
      put32(out, static_cast<std::uint32_t>(a.ints.size()));
      for (std::int32_t v : a.ints) put32(out, static_cast<std::uint32_t>(v));
    } else {
      put32(out, static_cast<std::uint32_t>(a.doubles.size()));
      for (double v : a.doubles) put64(out, std::bit_cast<std::uint64_t>(v));
    }
    pad(out);
  }
}

// A scalar has no dimensions, and the empty product gives it its one value.
std::uint64_t count_of(const dataset& d, const variable& v) {
  std::uint64_t n = 1;
  for (int k : v.dims) n *= d.dimensions[static_cast<std::size_t>(k)].length;
  return n;
}

// The header with the variables' offsets counted from its own size: its
// length does not depend on the offsets' values (8 bytes each).
std::string header_at(const dataset& d, std::uint64_t first) {
  std::string out("CDF\x02", 4);
  put32(out, 0); // no records
  if (d.dimensions.empty()) {
    put32(out, 0);
    put32(out, 0);
  } else {
    put32(out, tag_dimension);
    put32(out, static_cast<std::uint32_t>(d.dimensions.size()));
    for (const dimension& dim : d.dimensions) {
      put_name(out, dim.name);
      put32(out, dim.length);
    }
  }
  put_attributes(out, d.attributes);
  if (d.variables.empty()) {
    put32(out, 0);
    put32(out, 0);
    return out;
  }
  put32(out, tag_variable);
  put32(out, static_cast<std::uint32_t>(d.variables.size()));
  // Each variable begins where the padded one before it ends: with first = 200, five chars take 8
  // bytes and the next variable begins at 208. write() must lay the values out the same way.
  std::uint64_t begin = first;
  for (const variable& v : d.variables) {
    put_name(out, v.name);
    put32(out, static_cast<std::uint32_t>(v.dims.size()));
    for (int k : v.dims) put32(out, static_cast<std::uint32_t>(k));
    put_attributes(out, v.attributes);
    put32(out, static_cast<std::uint32_t>(v.kind));
    const std::uint64_t size = padded(count_of(d, v) * type_size(v.kind));
    // A size past 32 bits is written as all ones, as the format allows for
    // the last variable.
    put32(out, size > 0xFFFFFFFCu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
    put64(out, begin);
    begin += size;
  }
  return out;
}

// A block of the file: values begin .. end-1 of one variable, and the
// variable's padding after its last value.
struct block {
  std::size_t var;
  std::uint64_t begin, end;
  bool last;
};

// 2^19 bytes is a multiple of each type size, so a block holds whole values: 65536 doubles, 131072
// ints or 524288 chars.
constexpr std::uint64_t block_bytes = 1u << 19;

// n native values of `size` bytes at p, turned big-endian in place.
void to_big_endian(char* p, std::size_t n, std::size_t size) {
  // Chars have size 1 and pass through the loop unchanged.
  if constexpr (std::endian::native == std::endian::big) return;
  for (std::size_t i = 0; i < n; ++i, p += size) {
    if (size == 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      v = __builtin_bswap64(v);
      std::memcpy(p, &v, 8);
    } else if (size == 4) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      v = __builtin_bswap32(v);
      std::memcpy(p, &v, 4);
    }
  }
}

} // namespace

// The inner call, with offsets from 0, only measures the header; the outer one writes it again
// with that length as the first variable's offset.
std::string header(const dataset& d) { return header_at(d, header_at(d, 0).size()); }

void write(replacing_file& file, const dataset& d, int threads) {
  const std::string head = header(d);
  std::vector<block> blocks;
  for (std::size_t k = 0; k < d.variables.size(); ++k) {
    const variable& v = d.variables[k];
    const std::uint64_t n = count_of(d, v), size = type_size(v.kind);
    // Refused before any block is written. A size that passes is at most 0xFFFFFFFC, itself a
    // multiple of four, so padding cannot lift it over the limit that header_at tests.
    if (n * size > 0xFFFFFFFCu && k + 1 < d.variables.size())
      throw io_error(file.path() + ": the variable " + v.name + " (" + std::to_string(n * size) +
                     " bytes) is larger than the classic NetCDF format holds (4 GiB)");
    const std::uint64_t per_block = block_bytes / size;
    // 100000 doubles give the blocks 0 .. 65535 and 65536 .. 99999, the second marked last.
    for (std::uint64_t b = 0; b < n; b += per_block)
      blocks.push_back({k, b, std::min(n, b + per_block), b + per_block >= n});
  }
  // A buffer must hold either the whole header or a full block with its padding, which is at most
  // 3 bytes.
  const std::size_t capacity = std::max<std::size_t>(head.size(), block_bytes + 8);
  // Block 0 is the header, hence the one extra block and the index b - 1 below. The function
  // returns how many bytes of the buffer it filled.
  const ordered_file out{&file, static_cast<std::int64_t>(blocks.size() + 1), [&](std::int64_t b, char* at) {
                           if (b == 0) {
                             std::memcpy(at, head.data(), head.size());
                             return head.size();
                           }
                           const block& blk = blocks[static_cast<std::size_t>(b - 1)];
                           const variable& v = d.variables[blk.var];
                           const std::size_t size = type_size(v.kind);
                           const std::size_t n = static_cast<std::size_t>(blk.end - blk.begin);
                           // Every block but the header's starts its buffer,
                           // which new[] aligns for any value.
                           v.values(blk.begin, blk.end, at);
                           to_big_endian(at, n, size);
                           std::size_t bytes = n * size;
                           if (blk.last) {
                             // The padding follows from the variable's full size, as blk.end is
                             // its value count in the last block: 5 chars give total 8 and fill 3.
                             const std::size_t total = padded(static_cast<std::size_t>(blk.end) * size);
                             const std::size_t fill = total - static_cast<std::size_t>(blk.end) * size;
                             std::memset(at + bytes, 0, fill);
                             bytes += fill;
                           }
                           return bytes;
                         }};
  write_blocks_in_order({out}, capacity, threads);
}

} // namespace korva::cdf2
