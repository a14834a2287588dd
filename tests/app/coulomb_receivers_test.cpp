// korva-coulomb --receivers: every station on its own receiver plane, read
// from a CSV file by name or in row order, equal to the table of one
// receiver for all at that station's orientation; and the refusals, each
// naming the file, the line or the station.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/coulomb_receivers.hpp"
#include "base/errors.hpp"

namespace korva {
namespace {

// The process id in the file name keeps test processes that run at once apart; within one process,
// files held at the same time need different names. The stream is a temporary that closes at the
// end of its statement, so the text is written out before the path is handed back.
std::string write_file(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("korva_rcv" + std::to_string(::getpid()) + name);
  std::ofstream(path) << text;
  return path.string();
}

// Three stations of a made-up stress change, all six components present.
stress_field three_stations() {
  stress_field f;
  f.x = {0, 1000, 2000}, f.y = {0, -500, 300};
  // Six components per station, one station after another: station i, counted from 0, owns values
  // 6i to 6i + 5, so the third station starts at the 13th value, 5e4.
  f.stress = {1e5, -2e5, 3e4, 4e4, -5e4, 6e4, -3e5, 1e5, 2e5, -1e4, 7e4, 2e4, 5e4, 5e4, -1e5, 9e4, 1e4, -3e4};
  f.source = "test";
  return f;
}

TEST(CoulombReceivers, EachStationOnItsOwnPlaneByNameOrRow) {
  const stress_field f = three_stations();
  const double strike[3] = {10, 200, 330}, dip[3] = {45, 90, 30}, rake[3] = {90, 0, -90}, mu[3] = {0.4, 0.6, 0.2};
  // The remark line, the blanks after commas and the empty line must not count as rows: the
  // receiver of strike 330 still belongs to the third station.
  const std::string by_row = write_file("row.csv", "# receivers\nstrike,dip,rake,friction\n10,45,90,0.4\n"
                                                   "200, 90, 0, 0.6\n\n330,30,-90,0.2\n");
  // Columns and rows are both shuffled: the first row names station 3, so taking rows by position
  // would give it to station 1. No friction column here, hence the 0.4 passed below.
  const std::string by_name = write_file("name.csv", "rake,name,dip,strike\n-90,3,30,330\n90,1,45,10\n0,2,90,200\n");
  const coulomb_table a = receivers_table(f, read_receivers(by_row, 3), std::nullopt, 0.5, by_row);
  const coulomb_table b = receivers_table(f, read_receivers(by_name, 3), 0.4, 0.5, by_name);
  for (std::size_t i = 0; i < 3; ++i) {
    stress_field one = f;
    one.x = {f.x[i]}, one.y = {f.y[i]};
    one.stress.assign(f.stress.begin() + static_cast<std::ptrdiff_t>(6 * i),
                      f.stress.begin() + static_cast<std::ptrdiff_t>(6 * i + 6));
    // The reference is computed for this station alone, and the comparison below has no tolerance:
    // both routes must agree exactly.
    const coulomb_table own = receiver_table(one, strike[i], dip[i], rake[i], mu[i], 0.5);
    const coulomb_table fixed = receiver_table(one, strike[i], dip[i], rake[i], 0.4, 0.5);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(a.values[3 * i + c], own.values[c]) << i << " " << c;
      EXPECT_EQ(b.values[3 * i + c], fixed.values[c]) << i << " " << c; // no friction column: --friction
    }
  }
  std::filesystem::remove(by_row);
  std::filesystem::remove(by_name);
}

TEST(CoulombReceivers, Refusals) {
  struct bad {
    std::string text;
    std::string message;
  };
  const std::vector<bad> cases = {
      {"strike,dip,rake\n10,45,90\n20,45,90\n", "station '3' has no receiver"},
      {"strike,dip,rake,name\n10,45,90,1\n20,45,90,3\n", "station '2' has no receiver"},
      {"strike,dip,rake,name\n10,45,90,1\n20,45,90,1\n", "line 3: station '1' has a receiver already, on line 2"},
      {"strike,dip,rake,name\n10,45,90,4\n", "line 2: no station is named '4' (the stations are 1 to 3)"},
      {"strike,dip,rake\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n", "line 5: a receiver beyond the 3 stations"},
      {"strike,dip\n1,2\n", "line 1: no column 'rake'"},
      {"strike,dip,rake,slip\n", "line 1: unknown column 'slip'"},
      {"strike,dip,rake\n10,forty,90\n", "line 2: dip is 'forty', not a finite number"},
      {"strike,dip,rake\n10,40\n", "line 2: 2 values, the header names 3"},
      {"strike,dip,rake,friction\n1,2,3,-0.1\n", "line 2: friction must not be negative"},
  };
  for (const bad& c : cases) {
    const std::string path = write_file("bad.csv", c.text);
    try {
      read_receivers(path, 3);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const io_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
  }
  // No friction anywhere.
  const std::string path = write_file("nofr.csv", "strike,dip,rake\n1,2,3\n1,2,3\n1,2,3\n");
  // The three rows are complete; what is missing is a friction, given neither by a column nor by
  // the caller.
  EXPECT_THROW(receivers_table(three_stations(), read_receivers(path, 3), std::nullopt, 0, path), io_error);
  std::filesystem::remove(path);
}

} // namespace
} // namespace korva
