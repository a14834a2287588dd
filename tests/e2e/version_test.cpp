// --version of every program: its name and the project's version, then the
// licence it is distributed under, so that whoever finds a copy of a program
// (an installed one, a package's) learns both from the program itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/scratch.hpp"

using namespace korva_test;

TEST(Version, EveryProgramNamesItsVersionAndLicence) {
  std::vector<std::pair<std::string, std::string>> programs = {{"korva", KORVA_BINARY}};
#ifdef KORVA_HSGRN_BINARY
  programs.emplace_back("korva-hsgrn", KORVA_HSGRN_BINARY);
#endif
#ifdef KORVA_GRN_BINARY
  programs.emplace_back("korva-grn", KORVA_GRN_BINARY);
#endif
#ifdef KORVA_COULOMB_BINARY
  programs.emplace_back("korva-coulomb", KORVA_COULOMB_BINARY);
#endif
  scratch_dir dir;
  for (const auto& [name, binary] : programs) {
    SCOPED_TRACE(binary);
    const run_result r = run_program(binary, {"--version"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, name + " " + KORVA_VERSION_TEXT + "\nMIT licence: see LICENSE\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}
