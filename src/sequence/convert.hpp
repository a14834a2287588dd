#pragma once
// An input file's problem as the problem file that states the same run: the
// same stations (a grid as a grid, a list or a profile as the list of its
// points, every coordinate the same double), the same rectangles, the same
// earth model, and the same tables, to the same paths with the same second
// line. Its numbers are written in the shortest form that reads back to the
// same double, so a run of the problem file with formats = ["tables"] writes
// the input file's tables byte for byte.

#include <string>

#include "input/problem.hpp"

namespace korva {

// p as read from the input file named input_name (as typed: line 2 of the
// tables shows it up to its first blank). Paths are written as the input
// file gives them, relative to the directory korva ran in: the problem file
// states the same run when it is kept in that directory. In the layered
// model the stations are given no depth: they take the tables'.
std::string problem_file_text(const problem& p, const std::string& input_name);

} // namespace korva
