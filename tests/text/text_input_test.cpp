// Reading files forward: a line or a token of any length costs no more memory
// than the read buffer, and the line numbers stay right after it.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/resource.h>

#include "base/errors.hpp"
#include "support/scratch.hpp"
#include "text/getdata.hpp"
#include "text/text_input.hpp"

using namespace korva;

namespace {

long peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024;
}

} // namespace

TEST(TextInput, EndlessLinesAndTokensCostNoMemory) {
  korva_test::scratch_dir dir;
  const size_t huge = size_t(96) << 20;
  {
    std::ofstream out(dir / "long.inp", std::ios::binary);
    out << "#" << std::string(huge, 'x') << "\n";    // a comment line of 96 MB
    out << "  2 " << std::string(huge, 'y') << "\n"; // a record whose remark is 96 MB
    out << "0\n" << std::string(huge, '7') << "\n";  // a 96 MB "number" in the stream
  }
  const long before = peak_rss_mb();
  text_input in((dir / "long.inp").string());
  line180 buf;
  getdata(in, buf, "the mode");
  EXPECT_EQ(buf.line, 2);
  EXPECT_TRUE(buf.truncated);
  EXPECT_EQ(record_reader(buf, in.name()).read_int("mode"), 2);
  getdata(in, buf, "the count");
  EXPECT_EQ(buf.line, 3);
  try {
    in.read_real("x");
    ADD_FAILURE() << "a 96 MB token was taken as a number";
  } catch (const io_error& e) {
    EXPECT_NE(std::string(e.what()).find(", line 4: expected a finite real number (x), found '7777"), std::string::npos)
        << e.what();
  }
  EXPECT_LT(peak_rss_mb() - before, 40) << "reading kept a whole line or token in memory";
}
