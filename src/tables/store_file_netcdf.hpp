#pragma once
// The functions of libnetcdf that korva's Green-function stores call,
// resolved from the library when a store is first read or written (see
// base/shared_library.hpp for why korva does not link it). netcdf.h gives the
// types, the constants and each function's signature; the calls go through
// the table, named as in the header: nc.nc_open(path, NC_NOWRITE, &id).

#ifdef KORVA_HAVE_NETCDF

#include <netcdf.h>

#include <string>

#include "base/shared_library.hpp"

namespace korva {

#define KORVA_NETCDF_FUNCTION(name) decltype(&::name) name = library.function<decltype(&::name)>(#name)

struct netcdf_functions {
  // The table, loaded on the first call; io_error naming path, libnetcdf and
  // its Debian package when it cannot be.
  static const netcdf_functions& get(const std::string& path);

  shared_library library{{KORVA_NETCDF_SONAME, "Green-function stores need libnetcdf", KORVA_NETCDF_PACKAGE}};
  KORVA_NETCDF_FUNCTION(nc_strerror);
  KORVA_NETCDF_FUNCTION(nc_create);
  KORVA_NETCDF_FUNCTION(nc_open);
  KORVA_NETCDF_FUNCTION(nc_close);
  KORVA_NETCDF_FUNCTION(nc_set_fill);
  KORVA_NETCDF_FUNCTION(nc_enddef);
  KORVA_NETCDF_FUNCTION(nc_def_dim);
  KORVA_NETCDF_FUNCTION(nc_def_var);
  KORVA_NETCDF_FUNCTION(nc_put_att_text);
  KORVA_NETCDF_FUNCTION(nc_put_att_int);
  KORVA_NETCDF_FUNCTION(nc_put_att_double);
  KORVA_NETCDF_FUNCTION(nc_put_var_double);
  KORVA_NETCDF_FUNCTION(nc_put_var_int);
  KORVA_NETCDF_FUNCTION(nc_put_vara_double);
  KORVA_NETCDF_FUNCTION(nc_inq_dimid);
  KORVA_NETCDF_FUNCTION(nc_inq_dimlen);
  KORVA_NETCDF_FUNCTION(nc_inq_dimname);
  KORVA_NETCDF_FUNCTION(nc_inq_varid);
  KORVA_NETCDF_FUNCTION(nc_inq_var);
  KORVA_NETCDF_FUNCTION(nc_inq_vardimid);
  KORVA_NETCDF_FUNCTION(nc_inq_att);
  KORVA_NETCDF_FUNCTION(nc_get_att_text);
  KORVA_NETCDF_FUNCTION(nc_get_att_int);
  KORVA_NETCDF_FUNCTION(nc_get_att_double);
  KORVA_NETCDF_FUNCTION(nc_get_var_double);
  KORVA_NETCDF_FUNCTION(nc_get_var_int);
  KORVA_NETCDF_FUNCTION(nc_get_vara_double);
};

#undef KORVA_NETCDF_FUNCTION

} // namespace korva

#endif
