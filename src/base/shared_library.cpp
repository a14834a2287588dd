#include "base/shared_library.hpp"

#include <dlfcn.h>

namespace korva {
namespace {

std::string failure(const library_need& need, const std::string& why) {
  return std::string(need.purpose) + " (" + need.soname + "), which cannot be loaded: " + why + "; install " +
         need.package;
}

// dlerror's text for the last failure, or a stand-in when it has none.
std::string last_error() {
  const char* text = dlerror();
  return text ? text : "no reason given";
}

} // namespace

shared_library::shared_library(const library_need& need)
    : need_(need), handle_(dlopen(need.soname, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) throw library_unavailable(failure(need_, last_error()));
}

void* shared_library::address(const char* name) const {
  // A null symbol is legitimate in general; dlerror after the call tells a
  // failure apart. None of the functions asked for here can be null.
  dlerror();
  void* p = dlsym(handle_, name);
  if (!p) throw library_unavailable(failure(need_, std::string("no function ") + name + ": " + last_error()));
  return p;
}

} // namespace korva
