#pragma once
// A problem as bytes and back: the input is read once, by one process, and
// handed whole to the others of a distributed run.

#include <string>
#include <string_view>

#include "input/problem.hpp"

namespace korva {

// Whether the observation points travel with the problem. A distributed run
// sends each rank its own block of points apart from the rest.
enum class with_points : bool { no, yes };

std::string problem_bytes(const problem& p, with_points points = with_points::yes);

// The problem that problem_bytes wrote (without points: x and y empty, nrec
// as it was). std::length_error for bytes that did not come from it.
problem problem_from_bytes(std::string_view bytes);

} // namespace korva
