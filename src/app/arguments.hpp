#pragma once
// The command lines of the companion programs (korva-hsgrn, korva-grn,
// korva-coulomb): options
// and their values read in order, numbers with the input file's syntax. A bad
// argument is a bad_argument, which the program reports with its usage hint
// and exit status 2.

#include <stdexcept>
#include <string>
#include <string_view>

#include "text/scan.hpp"

namespace korva {

struct bad_argument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class arguments {
public:
  arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool more() const { return at_ < argc_; }
  std::string_view next(std::string_view what) {
    if (at_ >= argc_) throw bad_argument("missing " + std::string(what));
    return argv_[at_++];
  }
  double real(std::string_view what) {
    std::string_view t = next(what);
    double v = 0;
    if (!parse_real(t, v)) throw bad_argument(std::string(what) + ": not a number: '" + std::string(t) + "'");
    return v;
  }
  int integer(std::string_view what) {
    std::string_view t = next(what);
    int v = 0;
    if (!parse_int(t, v)) throw bad_argument(std::string(what) + ": not an integer: '" + std::string(t) + "'");
    return v;
  }

private:
  int argc_;
  char** argv_;
  int at_ = 1;
};

inline void require(bool ok, const std::string& text) {
  if (!ok) throw bad_argument(text);
}

} // namespace korva
