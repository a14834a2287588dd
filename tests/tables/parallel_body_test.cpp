// The parallel body reader against the serial one: for bodies spread over
// lines in every odd way, cut into chunks from one byte long upwards, the
// values are the serial reader's bit for bit, and a faulty body gives the
// serial reader's message with its line, the first fault in file order
// winning. A large table checks the same with chunks of a realistic size and
// a fault deep inside, whose line the test knows from how it wrote the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "layered/layered_fixture.hpp"
#include "tables/green_file.hpp"
#include "tables/parallel_body.hpp"

namespace korva::test {
namespace {

// What reading a body gave: every double of the tables, or the message.
struct outcome {
  std::vector<double> value;
  std::string message;
  bool operator==(const outcome& o) const {
    return message == o.message && value.size() == o.value.size() &&
           (value.empty() || std::memcmp(value.data(), o.value.data(), value.size() * sizeof(double)) == 0);
  }
};

// The body of source s in file path, after its header, read serially
// (how == nullptr) or by the parallel reader.
outcome read_body_of(const std::string& path, green_source s, const table_reading* how) {
  green_file in(path);
  green_tables g;
  g.grid = in.read_header();
  g.nrp = g.grid.nr + 2;
  g.nzp = g.grid.nzs + 2;
  g.value = zeroed_doubles(static_cast<size_t>(g.nrp) * static_cast<size_t>(g.nzp) * place_size);
  outcome o;
  try {
    if (how)
      read_body(in, s, g, *how);
    else
      in.read_body(s, g);
  } catch (const io_error& e) {
    o.message = e.what();
    return o;
  }
  o.value.assign(g.value.begin(), g.value.end());
  return o;
}

// A body of `count` values in random spellings (E and D exponents, signs,
// underflows, long mantissas, a leading comma) with random separators (blanks,
// tabs, commas with and without blanks, line ends with and without carriage
// returns, empty lines), and at most one fault of a random kind at a random
// place: a refused token, a second comma, a carriage return inside a line, an
// early end (also inside a token), a value after the last record (where one
// comma may stand); text there ends the table and is no fault.
struct random_body {
  std::string text;
  bool faulty = false;

  random_body(std::mt19937_64& rng, int count) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const separators[] = {" ", "  ",  "\t",  "\n",  "\r\n", " ,",     ", ",
                                             ",", " , ", "\n,", ",\n", "\n\n", " \t\n ", "\r\n\r\n"};
    static const char* const second_commas[] = {",,", ", ,", ",\n,", " ,\n\n   \t\n , ", ",\r\n\r\n,"};
    static const char* const refused[] = {"abc", "nan", "-inf", "1e999", "0x10", "1.5.5", "+",
                                          "1e",  "1/2", "(3)",  "\x01",  "--1",  "1,,2",  "1d"};
    const int fault = pick(2) ? -1 : pick(count + 1); // the value index where the fault goes
    const int kind = pick(7);
    if (pick(4) == 0) text += pick(2) ? "  \n\t" : ", ";
    for (int k = 0; k < count; ++k) {
      if (k > 0) text += separators[pick(std::size(separators))];
      std::string token = spelling(rng);
      if (k == fault) {
        faulty = true;
        switch (kind) {
        case 0: token = refused[pick(std::size(refused))]; break;
        case 1: // two commas before it, side by side or across blanks and line ends
          token = std::string(second_commas[pick(std::size(second_commas))]) + token;
          break;
        case 2: token = "\r" + token; break; // a carriage return in a line
        case 3: // an early end, perhaps inside a token; before the last value, so that values are missing
          if (k + 1 == count) {
            faulty = false;
            break;
          }
          text += token.substr(0, static_cast<size_t>(pick(static_cast<int>(token.size()))));
          return;
        case 4: token += std::string(4100, '7'); break; // longer than any number
        default: faulty = false; break;                 // kinds 5, 6: after the body
        }
      }
      text += token;
    }
    if (fault >= 0 && kind >= 5) {
      static const char* const values[] = {" 1", "\n1 2 3\n", "\n# comment\n 5", ", -2.5e3", "\n\n,7"};
      static const char* const texts[] = {" text 5", ",,", " # same line\n5", "\nend of table\n1 2 3\n", "\r 5"};
      faulty = kind == 5;
      text += faulty ? values[pick(std::size(values))] : texts[pick(std::size(texts))];
    } else {
      static const char* const tails[] = {"", "\n", " \r\n", "\n\n# comment\n  # more\n\n", "\n#", " ,\n"};
      text += tails[pick(std::size(tails))];
    }
  }

  static std::string spelling(std::mt19937_64& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const double x = std::ldexp(static_cast<double>(rng() % 1000000) / 1e6 - 0.5, pick(600) - 300);
    char text[64];
    switch (pick(9)) {
    case 0: std::snprintf(text, sizeof text, "%.17g", x); break;
    case 1: std::snprintf(text, sizeof text, "%.8e", x); break;
    case 2: std::snprintf(text, sizeof text, "%+.3E", x); break;
    case 3: std::snprintf(text, sizeof text, "%.6eD", x); break;                    // becomes a D exponent below
    case 4: return pick(2) ? "1e-400" : "-2.5D-330";                                // underflow to zero
    case 5: return pick(2) ? "4.9406564584124654e-324" : "2.2250738585072011d-308"; // subnormal
    case 6: return pick(2) ? ".5" : "-7.";
    case 7: return "0." + std::string(static_cast<size_t>(pick(300)), '0') + "123e2";
    default: std::snprintf(text, sizeof text, "%d", pick(2000) - 1000); break;
    }
    std::string t = text;
    if (t.back() == 'D') { // "%.6eD": move the exponent letter to a D
      t.pop_back();
      t[t.find('e')] = pick(2) ? 'D' : 'd';
    }
    return t;
  }
};

green_header grid(int nr, int nzs) {
  green_header h;
  h.nr = nr, h.rmin = 0, h.rmax = 100.0 * (nr - 1);
  h.nzs = nzs, h.zsmin = 0, h.zsmax = 250.0 * (nzs - 1);
  h.zrec0 = 0, h.lambda = 3e10, h.mu = 3e10;
  return h;
}

using ParallelBody = scratch_dir;

TEST_F(ParallelBody, OddlySpreadBodiesInTinyChunksReadAsOnOneThread) {
  std::mt19937_64 rng(20240615);
  const green_header h = grid(3, 2);
  struct reading {
    int threads;
    size_t chunk, lookahead;
  };
  const reading readings[] = {{2, 1, 1}, {3, 2, 3}, {5, 3, 64}, {2, 7, 2}, {4, 16, 5}, {3, 61, 64}, {7, 200, 8}};
  int faulty = 0;
  for (int n = 0; n < 120; ++n) {
    const green_source s = n % 3 == 0 ? green_source::clvd : green_source::strike_slip;
    const random_body body(rng, h.nr * h.nzs * layout_of(s).count);
    faulty += body.faulty;
    const std::string path = (dir / "t.dat").string();
    std::ofstream(path) << (n % 2 ? "# comment\n" : "") << header_line(h) << (n % 4 == 1 ? "\r\n" : "\n") << body.text;
    const outcome serial = read_body_of(path, s, nullptr);
    ASSERT_EQ(serial.message.empty(), !body.faulty) << serial.message << "\n" << body.text;
    for (const reading& r : readings) {
      const table_reading how{r.threads, r.chunk, r.lookahead, {}};
      const outcome parallel = read_body_of(path, s, &how);
      ASSERT_TRUE(parallel == serial) << "body " << n << " on " << r.threads << " threads, chunks of " << r.chunk
                                      << ", look-ahead " << r.lookahead << "\nserial:   " << serial.message
                                      << "\nparallel: " << parallel.message << "\n"
                                      << body.text;
    }
  }
  // Both kinds of body occur often enough to mean something.
  EXPECT_GT(faulty, 30);
  EXPECT_LT(faulty, 90);
}

// What follows the records, at every chunk boundary: the parallel reader
// hands the chunk in which the records end to the serial one, so a value
// after them is refused with the serial reader's line, and text ends the
// table, however the chunks fall.
TEST_F(ParallelBody, TheTokenAfterTheRecordsDecidesAsOnOneThread) {
  const green_header h = grid(2, 2);
  std::string body;
  for (int k = 0; k < 40; ++k) body += std::to_string(k + 1) + ".25" + (k % 10 == 9 ? "\n" : " ");
  body.pop_back(); // the last value ends its line without a line end
  struct trailer {
    const char* text;
    long line; // of the refused value, 0 when accepted
  };
  const trailer trailers[] = {
      {"", 0},    {" end of table\n", 0}, {"\n# done\n\nend 5\n", 0},   {",,", 0},
      {" 41", 6}, {"\n\n1e3\n", 8},       {"\n# one more\n -2.5D1", 8}, {" ,\n,7", 0},
  };
  for (const trailer& t : trailers) {
    SCOPED_TRACE(t.text);
    const std::string path = (dir / "t.dat").string();
    std::ofstream(path) << "# records one per line\n" << header_line(h) << "\n" << body << t.text;
    const outcome serial = read_body_of(path, green_source::strike_slip, nullptr);
    if (t.line > 0)
      EXPECT_EQ(serial.message, path + ", line " + std::to_string(t.line) +
                                    ": a value after the nzs x nr = 4 records: the header does not describe the body");
    else
      EXPECT_EQ(serial.message, "");
    for (size_t length = 1; length <= 80; ++length) {
      const table_reading how{3, length, 16, {}};
      ASSERT_TRUE(read_body_of(path, green_source::strike_slip, &how) == serial)
          << "chunks of " << length << ": " << read_body_of(path, green_source::strike_slip, &how).message;
    }
  }
}

// Commas at chunk boundaries: every chunk length from 1 to 120 bytes puts a
// boundary at each place of bodies where a comma ends a line and the next
// line begins with a second one (an error at that second comma), or where
// commas separate every value (no error). What a chunk that begins with a
// comma means depends on the chunk before it.
TEST_F(ParallelBody, CommasAtEveryChunkBoundary) {
  const green_header h = grid(2, 2);
  std::string valid, faulty;
  for (int k = 0; k < 40; ++k) {
    const std::string value = std::to_string(k + 1) + ".5";
    valid += value + (k == 39 ? "" : k % 3 == 0 ? " ,\n" : k % 3 == 1 ? ", " : ",");
    faulty += value + (k == 39 ? "" : k == 23 ? " ,\n, " : k % 2 ? ", " : " ,\n");
  }
  for (const std::string* body : {&valid, &faulty}) {
    const std::string path = (dir / "t.dat").string();
    std::ofstream(path) << header_line(h) << "\n" << *body << "\n";
    const outcome serial = read_body_of(path, green_source::strike_slip, nullptr);
    EXPECT_EQ(serial.message.empty(), body == &valid) << serial.message;
    for (size_t length = 1; length <= 120; ++length) {
      const table_reading how{2, length, 64, {}};
      ASSERT_TRUE(read_body_of(path, green_source::strike_slip, &how) == serial)
          << "chunks of " << length << ": " << read_body_of(path, green_source::strike_slip, &how).message;
    }
  }
}

// A table of 40000 records, one per line as a Green-function program writes
// them, read in chunks of 64 kB on eight threads (many windows of chunks):
// the values are the serial reader's, and a refused value deep inside is
// reported with the line it is on, before a second fault further on.
TEST_F(ParallelBody, FaultDeepInALargeTableIsReportedWithItsLine) {
  const green_header h = grid(1000, 40);
  const std::string path = (dir / "big.dat").string();
  auto write = [&](const std::vector<std::pair<int, std::string>>& faults) { // (record, token for its ett)
    std::ofstream out(path);
    out << "# a large table\n# of 40000 records\n" << header_line(h) << "\n";
    char text[32];
    for (int r = 0; r < h.nr * h.nzs; ++r) {
      for (int v = 0; v < 10; ++v) {
        std::string token;
        for (const auto& f : faults)
          if (f.first == r && v == 5) token = f.second;
        if (token.empty()) {
          std::snprintf(text, sizeof text, "%.8e", std::sin(0.001 * r + v) * std::exp(-0.0005 * r));
          token = text;
        }
        out << (v ? " " : "") << token;
      }
      out << "\n";
    }
  };
  const table_reading how{8, size_t(1) << 16, size_t(1) << 16, {}};

  write({});
  const outcome serial = read_body_of(path, green_source::strike_slip, nullptr);
  ASSERT_EQ(serial.message, "");
  EXPECT_TRUE(read_body_of(path, green_source::strike_slip, &how) == serial);

  // Record 37123 is distance 124 at depth 38, on line 37123 + 4.
  write({{37123, "3.1e-05x"}, {39000, "nan"}});
  const std::string expected = path + ", line 37127: expected a finite real number (ett of the strike-slip source at "
                                      "distance 124 and depth 38), found '3.1e-05x'";
  EXPECT_EQ(read_body_of(path, green_source::strike_slip, nullptr).message, expected);
  EXPECT_EQ(read_body_of(path, green_source::strike_slip, &how).message, expected);
}

// A table that comes through a pipe cannot be read by position: it is read
// value after value, to the same values as from a regular file.
TEST_F(ParallelBody, TableThroughAPipeIsReadAsAFile) {
  std::mt19937_64 rng(7);
  const green_header h = grid(40, 5);
  std::string text = header_line(h) + "\n";
  for (int k = 0; k < h.nr * h.nzs * 10; ++k) text += random_body::spelling(rng) + (k % 10 == 9 ? "\n" : " ");
  const std::string file = (dir / "t.dat").string(), fifo = (dir / "fifo").string();
  std::ofstream(file) << text;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread feed([&] { std::ofstream(fifo) << text; });
  const table_reading how{4, 64, 64, {}};
  const outcome piped = read_body_of(fifo, green_source::strike_slip, &how);
  feed.join();
  EXPECT_EQ(piped.message, "");
  EXPECT_TRUE(piped == read_body_of(file, green_source::strike_slip, nullptr));
}

} // namespace
} // namespace korva::test
