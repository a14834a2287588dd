// PROJ and libnetcdf are opened when first needed, not at program start: the
// programs do not name them (nor their dependency chains) among the libraries
// the dynamic loader loads, and a library or function that cannot be had is
// reported with what needs it and what to install.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/shared_library.hpp"

namespace {

// The NEEDED entries of an executable's dynamic section, as readelf shows them.
std::vector<std::string> needed_libraries(const std::string& program) {
  std::vector<std::string> out;
  FILE* p = popen(("readelf -d '" + program + "' 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    const std::string l(line);
    const auto open = l.find("Shared library: [");
    if (open != std::string::npos) out.push_back(l.substr(open + 17, l.find(']', open) - open - 17));
  }
  pclose(p);
  return out;
}

} // namespace

TEST(LazyLibraries, TheProgramsDoNotLoadProjOrNetcdfAtStart) {
  std::vector<std::string> programs{KORVA_BINARY};
#ifdef KORVA_GRN_BINARY
  programs.push_back(KORVA_GRN_BINARY);
#endif
  for (const std::string& program : programs) {
    const std::vector<std::string> needed = needed_libraries(program);
    ASSERT_FALSE(needed.empty()) << program << ": readelf -d lists no shared library";
    for (const std::string& lib : needed)
      for (const char* heavy : {"libproj", "libnetcdf", "libhdf5", "libcurl", "libsqlite3"})
        EXPECT_NE(lib.rfind(heavy, 0), 0u) << program << " needs " << lib << " at start";
  }
}

TEST(SharedLibrary, AFunctionOfALoadedLibraryIsTheLibrarysOwn) {
  const korva::shared_library libm({"libm.so.6", "this test needs the C maths library", "libc6"});
  const auto cosine = libm.function<double (*)(double)>("cos");
  EXPECT_EQ(cosine(0.5), std::cos(0.5));
}

TEST(SharedLibrary, WhatCannotBeLoadedIsNamedWithWhatNeedsItAndThePackage) {
  struct refusal {
    const char* soname;
    const char* function; // nullptr: the library itself is missing
    std::vector<std::string> told;
  };
  const std::vector<refusal> cases{
      {"libkorva-absent.so.7",
       nullptr,
       {"geographic coordinates need PROJ (libkorva-absent.so.7), which cannot be loaded: ",
        "libkorva-absent.so.7: cannot open shared object file", "; install libproj25"}},
      {"libm.so.6",
       "korva_no_such_function",
       {"geographic coordinates need PROJ (libm.so.6), which cannot be loaded: no function korva_no_such_function: ",
        "; install libproj25"}},
  };
  for (const refusal& c : cases) {
    std::string message;
    try {
      const korva::shared_library lib({c.soname, "geographic coordinates need PROJ", "libproj25"});
      if (c.function) lib.function<void (*)()>(c.function);
    } catch (const korva::library_unavailable& e) {
      message = e.what();
    }
    ASSERT_FALSE(message.empty()) << c.soname << " " << (c.function ? c.function : "") << ": no failure";
    for (const std::string& part : c.told) EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - 19), "; install libproj25") << message;
  }
}
