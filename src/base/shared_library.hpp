#pragma once
// A shared library opened by its SONAME when a part of korva first needs it,
// rather than by the dynamic loader at every program start.
//
// PROJ and libnetcdf bring some fifty libraries with them (curl, gnutls,
// krb5, HDF5, SQLite, ...); loading and relocating those takes several
// milliseconds, longer than a small run itself, although only geographic
// problem files and Green-function stores use them. Each such part keeps one
// table of the functions it calls, made the first time it is asked for (a
// function-local static: made once, by one thread, and immutable after) and
// kept for the life of the process; the library is never closed, since its
// functions' addresses are held in that table.

#include <bit>
#include <stdexcept>
#include <string>

namespace korva {

// What a caller says when its library cannot be had: the library's SONAME,
// what needs it, and the Debian package that installs it.
struct library_need {
  const char* soname;  // "libproj.so.25"
  const char* purpose; // "geographic coordinates need PROJ"
  const char* package; // "libproj25"
};

// The library or one of its functions could not be loaded. The text says
// what, why and what to install: "geographic coordinates need PROJ
// (libproj.so.25), which cannot be loaded: <reason>; install libproj25".
// The callers rethrow it as their own kind of failure, with their prefix.
struct library_unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class shared_library {
public:
  // Opens need.soname now (all symbols bound at once, none made visible to
  // libraries opened later), or throws library_unavailable.
  explicit shared_library(const library_need& need);
  shared_library(const shared_library&) = delete;
  shared_library& operator=(const shared_library&) = delete;

  // The function called name, as the pointer type F (decltype(&name) of the
  // library's header), or library_unavailable naming it.
  template <class F>
  F function(const char* name) const {
    return std::bit_cast<F>(address(name));
  }

private:
  void* address(const char* name) const;

  library_need need_;
  void* handle_;
};

} // namespace korva
