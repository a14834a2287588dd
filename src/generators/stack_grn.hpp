#pragma once
// Green-function tables of a layered half-space, computed by korva-grn: the
// static response at one observation depth to the strike-slip, dip-slip and
// clvd sources of unit potency, and optionally to the explosion of unit volume
// change (Ks I, Ks the bulk modulus of the source's layer), (the sources of generators/halfspace.hpp, with the
// shear modulus of the layer that holds the source) on the grid of a table
// header, written as depth rows to a row sink.
//
// Method. Per source depth, the wavenumber-domain response at the observation
// depth (generators/depth_kernel.hpp) less its parts with closed forms is
// evaluated once at the nodes of the wavenumber grid (generators/wavenumber_grid.hpp)
// and multiplied into the eleven Hankel integrals of each azimuthal order m,
//   uz = I[kU J_m]                  ezz = I[k U' J_m]
//   ur = I[kA J_m-1] - I[kB J_m+1]  ut  = -(I[kA J_m-1] + I[kB J_m+1])
//   err + ett = -I[k^2 V J_m]       err - ett = I[k^2 A J_m-2] + I[k^2 B J_m+2]
//   ert = -(I[k^2 A J_m-2] - I[k^2 B J_m+2]) / 2
//   ezr = (I[k Qa J_m-1] - I[k Qb J_m+1]) / 2   ezt = -(I[k Qa J_m-1] + I[k Qb J_m+1]) / 2
//   duz/dr = (I[k^2 U J_m-1] - I[k^2 U J_m+1]) / 2,
// with I[f] the integral of f k dk, A = (V + W)/2, B = (V - W)/2,
// Qa = (Q + Sigma) / (2 mu), Qb = (Q - Sigma) / (2 mu) and U' from sigma_zz,
// the cos(m t) parts of uz, ur, ezz, err, ett, ezr, duz/dr and the sin(m t)
// parts of ut, ert, ezt (the table's G columns are these times -1 for the
// strike-slip source, whose G source is w1 = w4 turned by 45 degrees). The
// removed parts enter through the closed forms of generators/hankel_forms.hpp.
//
// Cost. The Bessel functions J_0 ... J_4 at every node and distance are
// computed once for a batch of depths and serve all of them, so a table needs
// about (distances x nodes x batches) Bessel evaluations and (places x nodes
// x 33) multiply-adds. Memory is bounded by a fixed budget for the depths of
// one batch, whatever the size of the table.
//
// Values do not depend on the number of threads: each place is summed by one
// thread in a fixed order.

#include <vector>

#include "base/diagnostics.hpp"
#include "generators/earth_model.hpp"
#include "tables/green_rows.hpp"
#include "tables/green_tables.hpp"

namespace korva {

struct stack_settings {
  double accuracy = 0;         // relative accuracy of the wavenumber integration (default_accuracy when 0)
  bool explosion = false;      // the explosion source too (the records' ex values; else zero)
  bool library_bessel = false; // J_n from std::cyl_bessel_j (slower), the reference for the tests
};

// The header of the tables: the grid of `grid`, lambda and mu of the layer
// that holds the observation depth.
green_header stack_header(const earth_model& model, const green_header& grid);

// Computes all nzs x nr places of the grid of h and hands them to out, depth
// rows in order. progress, when given, advances by one per place.
// io_error when the model needs more wavenumbers than one depth may use (a
// layer far thinner than the distances of the grid).
void stack_rows(const earth_model& model, const green_header& h, const stack_settings& settings, green_row_sink& out,
                progress_sink* progress = nullptr);

// As stack_rows, for the source depths `depths` (increasing, within zsmin ..
// zsmax of h) in place of h's regular ones, with the wavenumber grid and the
// closed-form rules that h's grid gives stack_rows, so that a depth of h's
// grid gets the bits stack_rows gives it. Where remainder is given, it is
// handed the rows of the remainder in the same order: for a source in the
// layer of the observation depth, the response less that of the homogeneous
// half-space with that layer's constants (free surface at 0), formed in the
// wavenumber domain (the half-space's parts leave the closed forms and the
// integrand alike); zero rows for sources in other layers, and at r = 0 for a
// source at the observation depth on an interface (singular there).
void stack_depth_rows(const earth_model& model, const green_header& h, const std::vector<double>& depths,
                      const stack_settings& settings, green_row_sink& out, green_row_sink* remainder,
                      progress_sink* progress = nullptr);

// check_stack_grid for the source depths of stack_depth_rows.
void check_stack_depths(const earth_model& model, const green_header& h, const std::vector<double>& depths,
                        const stack_settings& settings);

// The source constants of the grid depths of h: lambda and mu of the layer
// that holds each (at an interface, the layer below), as the sources take them.
source_constants stack_sources(const earth_model& model, const green_header& h);

// The io_error that stack_rows would throw for this grid, before anything
// is computed or written; nothing when the grid can be computed.
void check_stack_grid(const earth_model& model, const green_header& h, const stack_settings& settings);

} // namespace korva
