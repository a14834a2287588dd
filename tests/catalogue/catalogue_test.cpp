// The bad-input catalogue: korva run end to end on input files that are wrong
// in every way a hand-written file can be. Each must end with its own fatal
// message (exit status 1), or with one line from the reading layer that names
// the file, the line and what was expected there (exit status 2); never with a
// crash, a hang, a closing banner, or a file left in the output directory.
// A few rows at the limits check that the largest accepted inputs still run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/korva_run.hpp"

namespace {

using korva_test::read_file;
using korva_test::run_korva;
using korva_test::tree;
using korva_test::write_file;
using scratch_dir = korva_test::temp_dir;

// The valid file every row starts from: a 3 x 2 grid, two rectangles, the
// homogeneous model. It has no comment lines, so line k is record k and the
// line numbers in the messages can be read off this list.
const std::vector<std::string> base = {
    "2",                                                  // 1 observation mode
    "3 0.0 2000.0",                                       // 2 grid along x
    "2 0.0 1000.0",                                       // 3 grid along y
    "'out/'",                                             // 4 output directory
    "1 1 1 1",                                            // 5 output selectors
    "disp.dat strn.dat strs.dat tilt.dat",                // 6 output files
    "2",                                                  // 7 number of rectangles
    "1 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0 90.0",  // 8 rectangle 1
    "2 0.5 500.0 0.0 2000.0 1000.0 500.0 120.0 60.0 0.0", // 9 rectangle 2
    "0",                                                  // 10 earth model
    "0.0 3.0e10 3.0e10",                                  // 11 homogeneous model
};
// One-based line numbers of the base file, l_mode = 1 up to l_model = 11. They serve both as the
// place of an edit in with() and as the line a message must name, so a record added to the base
// list has to be added here at the same position.
enum : int { l_mode = 1, l_nx, l_ny, l_outdir, l_iout, l_outfile, l_nrect, l_rect1, l_rect2, l_iearth, l_model };

// The line end follows the last line too. A deck whose last record has no line end is therefore
// made by cutting the final character off the result, as one of the control rows does.
std::string join(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// The base file with some lines replaced.
std::string with(const std::vector<std::pair<int, std::string>>& edits) {
  // Edits work on a copy, so rows do not influence each other. A line number must lie between 1
  // and 11: it is used as an index, less one, without a check. The text replaces the whole line,
  // so a row that spoils one value has to repeat the others of that record.
  std::vector<std::string> lines = base;
  for (const auto& [line, text] : edits) lines[static_cast<size_t>(line - 1)] = text;
  return join(lines);
}

// A deck with some lines replaced.
std::string with_lines(const std::string& deck, const std::vector<std::pair<int, std::string>>& edits) {
  // Splits the deck at its line feeds, replaces lines by one-based number and joins them again. It
  // is for decks that do not start from the base list, such as the layered ones, where with()
  // would edit the wrong text.
  std::vector<std::string> lines;
  std::string::size_type at = 0;
  // Text after the last line feed is not collected, so the deck must end with one, as everything
  // made by join does. The position moves to just behind each line feed before the next search,
  // which keeps empty lines as lines of their own.
  for (auto nl = deck.find('\n'); nl != std::string::npos; at = nl + 1, nl = deck.find('\n', at))
    lines.push_back(deck.substr(at, nl - at));
  for (const auto& [line, text] : edits) lines[static_cast<size_t>(line - 1)] = text;
  return join(lines);
}

// The first n lines of the base file: the file ends before record n + 1.
std::string first(int n) { return join({base.begin(), base.begin() + n}); }

// The records after the observation points, for files in list or profile mode.
std::string tail_records(int nrect = 0) {
  std::string s = "'out/'\n0 0 0 0\nd s t u\n" + std::to_string(nrect) + "\n";
  for (int j = 0; j < nrect; ++j) s += std::to_string(j + 1) + " 1.0 0.0 0.0 1000.0 100.0 100.0 0.0 90.0 0.0\n";
  return s + "0\n0.0 3.0e10 3.0e10\n";
}

std::string grid(const std::string& nx, const std::string& ny, int nrect = 0) {
  return "2\n" + nx + "\n" + ny + "\n" + tail_records(nrect);
}

// One point per line, with y running through 0 to 976 again and again: point 0 is (0.5, -0) and
// point 978 is (978.5, -1). The pieces are appended to one string instead of being joined by +,
// which matters little for a few points but is done 500000 times in the largest list.
std::string list_of(int n) {
  std::string s = "0\n";
  s += std::to_string(n);
  s += '\n';
  for (int i = 0; i < n; ++i) {
    s += '(';
    s += std::to_string(i);
    s += ".5, -";
    s += std::to_string(i % 977);
    s += ")\n";
  }
  return s + tail_records();
}

// Pushes a value to the right in a record. Columns beyond 180 are not read as values, so 180
// blanks before a value put it wholly outside, and fewer do when other values stand in front of
// it.
std::string blanks(size_t n) { return std::string(n, ' '); }

// One run of korva: the files to lay out, what is typed and what must come back. Rows are written
// as brace lists in the order of these fields, so inserting or moving a field changes the meaning
// of the rows below; a new one belongs at the end, with a default.
struct row {
  std::string label;
  std::string deck; // contents of in.inp
  int status;       // 0 accepted, 1 fatal check, 2 reading layer
  // status 1: the message exactly as the program writes it after "STOP ".
  // status 2: text the report must hold; line > 0: the report begins with
  // "<file>, line <line>: ".
  std::string message;
  // With 0 the report is held only to begin with "korva: ", which suits failures that belong to no
  // line, such as a file that cannot be opened or a refused reply. The line check applies to
  // status 2; a status 1 message carries its line in its own text.
  int line = 0;
  std::string reply = "in.inp\n";                              // typed at the prompt
  std::string file = "in.inp";                                 // the file a status-2 report names
  std::vector<std::pair<std::string, std::string>> files = {}; // further files: path, contents
};

// A fatal message and the line after it that says where the refused value
// stands and what it is: "korva: FILE, line L: VALUE".
std::string stop_at(const std::string& message, const std::string& file, int line, const std::string& value) {
  // Builds the two lines of standard error that check() compares whole for status 1. The line feed
  // between them is part of the message, while the "STOP " in front and the last line feed are
  // added by check().
  return message + "\nkorva: " + file + ", line " + std::to_string(line) + ": " + value;
}
// The same for a value that stands in the input file itself. Values in a Green function table need
// stop_at with the table's own name.
std::string at(const std::string& message, int line, const std::string& value) {
  return stop_at(message, "in.inp", line, value);
}

// These texts are compared character for character, the leading blank and the unusual spellings
// included. Correcting a word here without changing the program's own message makes the rows that
// use it fail.
const std::string wrong_ixyrec = " Error in input file: wrong input for ixyrec!";
const std::string wrong_nrec = " Error in input file: wrong input for nrec!";
const std::string nrecmax = " Error in input file: NRECMAX too small!";
const std::string too_many_rects = " Error in kormain: to large no of source rectangles!";
const std::string negative_size = " Error in input data: source length or width < 0!";
const std::string negative_depth = " Error in input data: source depth zs < 0!";
const std::string wrong_earth = " Error in input file: wrong choice of earth model!";
// This and the helpers after it spell the second line of a fatal report. They take numbers as text
// because the report prints a value in its own form, not as typed: a length given as -2000.0 comes
// back as -2000, and 3.0e10 as 3e+10.
std::string mode_is(const std::string& mode) {
  return "the observation mode (record 1) is " + mode + "; 0, 1 or 2 expected";
}
// Both counts are named even when one alone is wrong, since the limit holds for their product:
// 1000 by 501 is refused although each count by itself is far below 500000.
std::string grid_of(const std::string& nx, const std::string& ny) {
  return "the grid (record 2) has nxrec " + nx + " by nyrec " + ny +
         " points; each count at least 1 and at most 500000 (NRECMAX) points in all expected";
}
// The profile has a single count, so unlike the grid there is no product to limit: 500000 points
// pass and 500001 do not.
std::string profile_of(const std::string& n) {
  return "the number of points of the profile (record 2) is " + n + "; 1 to 500000 (NRECMAX) expected";
}
// Length and width share one rule and one text. The row with a negative length and a negative
// depth expects this message, not the depth's, which fixes the order of the two checks.
std::string sizes(int rect, const std::string& length, const std::string& width) {
  return "rectangle " + std::to_string(rect) + " (record 7) has length " + length + " and width " + width +
         "; both must be >= 0";
}
// Goes with above_surface, which gives the depth reached; this line gives the three values it came
// from. For zs 2000, width 5000 and dip 210 the sine is -0.5, so the edge lies at 2000 - 2500 =
// -500.
std::string upward(int rect, const std::string& zs, const std::string& width, const std::string& dip) {
  return "rectangle " + std::to_string(rect) + " (record 7) has zs " + zs + ", width " + width + " and dip " + dip +
         "; a dip below 0 or above 180 degrees turns the width up towards the surface";
}
std::string earth_is(const std::string& iearth) {
  return "the earth model iearth (record 8) is " + iearth + "; 0 (homogeneous) or 1 (layered) expected";
}
// The sum is passed in, not computed, so that the expected text does not depend on arithmetic done
// here. For lambda -1e11 and mu 3e10 it is -3e11 + 6e10 = -2.4e11.
std::string moduli(const std::string& lambda, const std::string& mu, const std::string& sum) {
  return "the homogeneous model (record 9) has lambda " + lambda + " and mu " + mu + " (3 lambda + 2 mu = " + sum +
         "); mu > 0 and 3 lambda + 2 mu > 0 expected";
}
// The name must be given as the report shows it, cut to 80 characters: a directory typed with 100
// letters and a slash is expected back as 80 letters.
std::string outdir_fills(const std::string& name) {
  return "the output directory (record 3) '" + name +
         "' fills the 80 columns of its field; a directory name must end before column 80";
}
// The depth is that of the edge down dip, zs + width sin(dip), and comes out negative above the
// surface: zs 0, width 1000 and dip -30 give -500. A result of 0 is a fault that reaches the
// surface and is accepted.
std::string above_surface(int rect, const std::string& depth) {
  return " Error in input data: rectangle " + std::to_string(rect) +
         " reaches above the surface (its edge down dip lies at depth " + depth + " m)!";
}
const std::string wrong_outdir = " Error in kormain: wrong for output directory!";
// Single precision ends near 3.4e38, while the input is read in double precision, so 1e39 is a
// valid number that fails later. These messages have no second line, and check() recognises them
// by their first words; changing the prefix here means changing it there.
std::string beyond_single(const std::string& what) {
  return " Error in okada: " + what + " is beyond single precision!";
}
// Covers mu alone as well as the sum: mu = 0 is refused although 3 lambda + 2 mu is then 9e10, and
// lambda = -2e10 with mu = 3e10 is refused because the sum is exactly 0.
const std::string wrong_elastic =
    " Error in input file: wrong elastic constants (mu > 0 and 3 lambda + 2 mu > 0 required)!";

// Green-function tables for the layered rows: a grid of 3 distances (0 to
// 5000 m) and 3 source depths (0 to 4000 m) at the free surface. The one
// point source at 1250 m depth lies inside the grid and every observation
// point of the base grid within 5000 m of it, so a good run raises no warning.
const std::string table_header = "3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 3.0e10";
// Ten values for the strike-slip and dip-slip tables, seven for the clvd table. The D exponent at
// the end of this record and the commas in the next one make the good tables also cover those two
// ways of writing numbers.
const std::string ss_record = " 1.0e-12 -2.0e-12 3.0e-12 4.0e-16 5.0e-16 -6.0e-16 7.0e-16 8.0e-16 9.0e-16 1.0D-16";
const std::string cl_record = " 1.0e-12, -2.0e-12, 4.0e-16, 5.0e-16, -6.0e-16, 7.0e-16, 1.0e-16";

// With n = 0 the result is empty. An empty record still gives n line feeds, so the rows that pass
// "" as the record have a body of blank lines, which does not matter where the header is refused
// first.
std::string records(const std::string& record, long n) {
  std::string s;
  for (long k = 0; k < n; ++k) s += record + "\n";
  return s;
}

std::string table(const std::string& header, const std::string& record, long n = 9) {
  return "# korva catalogue table\n" + header + "\n" + records(record, n);
}

// The base file with one rectangle (a point by default) in the layered model.
std::string layered_deck(const std::string& model = "'grn/' ss.dat ds.dat cl.dat",
                         const std::string& rectangle = "1 1.0 500.0 0.0 1250.0 0.0 0.0 0.0 90.0 0.0") {
  std::vector<std::string> lines(base.begin(), base.begin() + l_nrect - 1);
  // The first "1" is the number of rectangles and the second chooses the layered earth model.
  for (const std::string& l : {std::string("1"), rectangle, std::string("1")}) lines.push_back(l);
  lines.push_back(model);
  return join(lines);
}

// The defaults form a consistent set, so an empty brace list means three good tables. A row
// changes the one it is about and the run is then refused for that table and not for a
// disagreement the row did not intend.
struct tables {
  std::string ss = table(table_header, ss_record), ds = table(table_header, ss_record),
              cl = table(table_header, cl_record);
};

// A layered run on the given tables; status-2 reports name the table file.
row layered(std::string label, const tables& t, int status, std::string message, int line = 0,
            std::string file = "grn/ss.dat", std::string deck = layered_deck()) {
  // The members not listed here take their defaults; the reply therefore still names in.inp, and
  // the file and the table contents are set below.
  row r{std::move(label), std::move(deck), status, std::move(message), line};
  // Used when a status 2 report names a line. Rows whose report has no line pass an empty name,
  // and rows about the input deck itself pass in.inp in place of the default strike-slip table.
  r.file = std::move(file);
  // The three tables are laid out under these names whatever the deck says, so a deck that asks
  // for grn/none.dat meets a missing file among existing ones.
  r.files = {{"grn/ss.dat", t.ss}, {"grn/ds.dat", t.ds}, {"grn/cl.dat", t.cl}};
  return r;
}

// The text given is the whole file, header included, which lets a row supply an empty table or one
// with comments alone. The other two tables stay good.
tables with_ss(std::string ss) {
  tables t;
  t.ss = std::move(ss);
  return t;
}
// For faults the strike-slip table must not share: its header is the reference, so a difference
// put here is reported against grn/ds.dat.
tables with_ds(std::string ds) {
  tables t;
  t.ds = std::move(ds);
  return t;
}
// Clvd records have seven values, so a body for this table must be built with cl_record and not
// with the ten-value ss_record.
tables with_cl(std::string cl) {
  tables t;
  t.cl = std::move(cl);
  return t;
}

// The limits on the two counts have fixed texts of their own and are tried one beyond the largest
// accepted value: 10001 distances and 402 depths. A count that is too small is told through
// header_fault instead.
const std::string big_distances = " Error in korgrn: to large no of Green fct distantces!";
const std::string big_depths = " Error in korgrn: to large no of Green fct depths!";
const std::string different_grids = " Error in korgrn: different grids in Green functions!";
const std::string different_lame = " Error in korgrn: different Lame const. in Green fcts!";
const std::string different_depth = " Error in korgrn: different obs.depth in Green fcts!";
const std::string wrong_grndir = " Error in korgrn: wrong for Green fct directory!";
// A grid rule the strike-slip header breaks, in the reader's frame.
std::string header_fault(const std::string& rule) { return " Error in korgrn: Green fct header: " + rule + "!"; }
// Ends in the middle of the sentence: each row adds its own lambda, " and mu = " and mu.
const std::string elastic_rule =
    "the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = ";
// A value after the records of a table.
const std::string value_after_9_records =
    "a value after the nzs x nr = 9 records: the header does not describe the body";

// The context of a strike-slip header that breaks a grid rule: its values.
std::string ss_header(const std::string& message, const std::string& values) {
  return stop_at(message, "grn/ss.dat", 2,
                 "the strike-slip table's header (nr rmin rmax nzs zsmin zsmax zrec0 lambda mu) is " + values);
}
// A dip-slip or clvd header that differs from the strike-slip one.
std::string differs(const std::string& message, const std::string& table, const std::string& what,
                    const std::string& theirs, const std::string& ours) {
  // A disagreement is placed in the table that departs from the strike-slip one. Any name other
  // than "dip-slip" is taken for the clvd table, so a misspelt name would look for the message in
  // the wrong file.
  const std::string file = table == "dip-slip" ? "grn/ds.dat" : "grn/cl.dat";
  return stop_at(message, file, 2,
                 "the " + table + " table's " + what + " " + theirs +
                     ", the strike-slip table's (grn/ss.dat, line 2) " + ours);
}
// The three comparisons run in the order grid, moduli or depth: a dip-slip header with both rmax
// and mu changed is expected to be told about its grid.
const std::string grid_is = "grid (nr rmin rmax nzs zsmin zsmax) is";
const std::string ss_grid = "3 0 5000 3 0 4000";
const std::string moduli_are = "lambda and mu are";

// All three tables with the header h.
tables all_with(const std::string& h) { return {table(h, ss_record), table(h, ss_record), table(h, cl_record)}; }

// Rows for the layered model, each with its own set of tables. They are kept apart from the rest
// because their messages point into the table files, whose lines are counted by the layout of
// table() and not by the base list.
std::vector<row> table_rows() {
  const std::string h = table_header;
  const std::string big_grid = "10000 0.0 9999.0 401 0.0 40000.0 0.0 3.0e10 3.0e10";
  std::vector<row> rows = {
      layered("layered base", {}, 0, ""),
      layered("header as 1.0e3 in one file and 1000 in another",
              with_ds(table("3 0.0 5.0e3 3 0.0 4.0D3 0.0 3.0e10 30000000000", ss_record)), 0, ""),
      layered("10000 distances",
              {table("10000 0.0 5000.0 2 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record, 20000),
               table("10000 0.0 5000.0 2 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record, 20000),
               table("10000 0.0 5000.0 2 0.0 4000.0 0.0 3.0e10 3.0e10", cl_record, 20000)},
              0, ""),
      layered("401 depths",
              {table("2 0.0 5000.0 401 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record, 802),
               table("2 0.0 5000.0 401 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record, 802),
               table("2 0.0 5000.0 401 0.0 4000.0 0.0 3.0e10 3.0e10", cl_record, 802)},
              0, ""),
      layered("10001 distances", with_ss(table("10001 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 3.0e10", "")), 1,
              stop_at(big_distances, "grn/ss.dat", 2,
                      "the strike-slip table's header has nr 10001 distances; at most 10000 "
                      "(KORVA_MAX_GREEN_DISTANCES)")),
      layered("402 depths", with_ss(table("3 0.0 5000.0 402 0.0 4000.0 0.0 3.0e10 3.0e10", "")), 1,
              stop_at(big_depths, "grn/ss.dat", 2,
                      "the strike-slip table's header has nzs 402 source depths; at most 401 "
                      "(KORVA_MAX_GREEN_DEPTHS)")),
      layered("largest grid, body missing", with_ss("# largest grid\n" + big_grid + "\n"), 2,
              "found the end of the file", 3),
      layered("one distance", with_ss(table("1 0.0 0.0 3 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record, 3)), 1,
              ss_header(header_fault("the number of distances must be from 2 to 10000, not 1"),
                        "1 0 0 3 0 4000 0 3e+10 3e+10")),
      layered("depths decreasing", with_ss(table("3 0.0 5000.0 3 4000.0 0.0 0.0 3.0e10 3.0e10", ss_record)), 1,
              ss_header(header_fault("source depths run from a first to a last one below it, not from 4000 to 0"),
                        "3 0 5000 3 4000 0 0 3e+10 3e+10")),
      layered("dip-slip grid differs", with_ds(table("3 0.0 5001.0 3 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record)), 1,
              differs(different_grids, "dip-slip", grid_is, "3 0 5001 3 0 4000", ss_grid)),
      layered("dip-slip mu differs", with_ds(table("3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 3.1e10", ss_record)), 1,
              differs(different_lame, "dip-slip", moduli_are, "3e+10 and 3.1e+10", "3e+10 and 3e+10")),
      layered("dip-slip zrec0 differs", with_ds(table("3 0.0 5000.0 3 0.0 4000.0 1.0 3.0e10 3.0e10", ss_record)), 1,
              differs(different_depth, "dip-slip", "observation depth zrec0 is", "1", "0")),
      layered("dip-slip rmax and mu differ: grid first",
              with_ds(table("3 0.0 4000.0 3 0.0 4000.0 0.0 3.0e10 1.0", ss_record)), 1,
              differs(different_grids, "dip-slip", grid_is, "3 0 4000 3 0 4000", ss_grid)),
      layered("clvd lambda differs", with_cl(table("3 0.0 5000.0 3 0.0 4000.0 0.0 2.0e10 3.0e10", cl_record)), 1,
              differs(different_lame, "clvd", moduli_are, "2e+10 and 3e+10", "3e+10 and 3e+10")),
      layered("clvd nzs differs", with_cl(table("3 0.0 5000.0 4 0.0 4000.0 0.0 3.0e10 3.0e10", cl_record)), 1,
              differs(different_grids, "clvd", grid_is, "3 0 5000 4 0 4000", ss_grid)),
      layered("strike-slip table empty", with_ss(""), 2, "found the end of the file", 1),
      layered("strike-slip table only comments", with_ss("# a\n  # b\n"), 2, "found the end of the file", 3),
      layered("header with eight values", with_ss(table("3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10", ss_record)), 2, "(mu)",
              2),
      layered("header nr a real", with_ss(table("3.0 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record)), 2, "(nr",
              2),
      layered("header zrec0 NaN", with_ss(table("3 0.0 5000.0 3 0.0 4000.0 NaN 3.0e10 3.0e10", ss_record)), 2, "(zrec0",
              2),
      layered("header mu Inf", with_ds(table("3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 Inf", ss_record)), 2, "(mu)", 2,
              "grn/ds.dat"),
      layered("header mu beyond column 180",
              with_ss(table("3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10" + blanks(150) + "3.0e10", ss_record)), 2,
              "columns beyond 180", 2),
      layered("header of binary garbage", with_cl(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), 2, "(nr", 1,
              "grn/cl.dat"),
      layered("strike-slip body one value short",
              with_ss(table(h, ss_record, 8) + ss_record.substr(0, ss_record.rfind(' ')) + "\n"), 2,
              "(duz/dr of the strike-slip source at distance 3 and depth 3), found the end of the file", 12),
      layered("dip-slip body with NaN", with_ds(table(h, " 1 2 3 4 5 6 7 8 9 10\n 1 NaN", 1)), 2,
              "(ur of the dip-slip source at distance 2 and depth 1), found 'NaN'", 4, "grn/ds.dat"),
      layered("clvd body with a comment line", with_cl(table(h, cl_record, 4) + "# comment\n" + records(cl_record, 5)),
              2, "(uz of the clvd source at distance 2 and depth 2)", 7, "grn/cl.dat"),
      layered("clvd body value overflows", with_cl(table(h, " 1 2 3 4 5 6 1.0e999", 9)), 2,
              "(duz/dr of the clvd source at distance 1 and depth 1)", 3, "grn/cl.dat"),
      layered("body of binary garbage", with_ss(table(h, std::string("\x01\x02\xff\xfe", 4), 1)), 2,
              "(uz of the strike-slip source at distance 1 and depth 1)", 3),
      layered("table file missing", tables{}, 2, "grn/none.dat", 0, "", layered_deck("'grn/' ss.dat none.dat cl.dat")),
      layered("table file is a directory", tables{}, 2, "directory", 0, "", layered_deck("'grn/' ss.dat ds.dat .")),
      layered("directory without its final slash", tables{}, 2, "grnss.dat", 0, "",
              layered_deck("'grn' ss.dat ds.dat cl.dat")),
      layered("directory of 80 characters without a blank", tables{}, 1,
              at(wrong_grndir, 10,
                 "the Green function directory (record 9) '" + std::string(80, 'g') +
                     "' fills the 80 columns of its field; a directory name must end before column 80"),
              0, "", layered_deck("'" + std::string(90, 'g') + "/' ss.dat ds.dat cl.dat")),
      layered("directory of 80 characters with a blank inside", tables{}, 1,
              at(wrong_grndir, 10,
                 "the Green function directory (record 9) 'grn/ " + std::string(75, 'g') +
                     "' fills the 80 columns of its field; a directory name must end before column 80"),
              0, "", layered_deck("'grn/ " + std::string(75, 'g') + "' ss.dat ds.dat cl.dat")),
      layered("directory with a blank inside: the whole name", tables{}, 2, "'grn/ x/ss.dat'", 0, "",
              layered_deck("'grn/ x/' ss.dat ds.dat cl.dat")),
      // An increasing grid whose step is not a usable number once crashed the
      // zero-distance preparation, which divided by it and took NaN for a depth.
      layered("depth grid whose extent overflows",
              {table("2 0 5000 2 -1e308 1e308 1e308 3e10 3e10", ss_record, 4),
               table("2 0 5000 2 -1e308 1e308 1e308 3e10 3e10", ss_record, 4),
               table("2 0 5000 2 -1e308 1e308 1e308 3e10 3e10", cl_record, 4)},
              1,
              ss_header(header_fault("the grid steps must be finite and above 0, not dr = 5000 and dzs = inf"),
                        "2 0 5000 2 -1e+308 1e+308 1e+308 3e+10 3e+10")),
      layered("depth step that rounds to zero",
              {table("2 0 5000 3 0 4.9e-324 0 3e10 3e10", ss_record, 6),
               table("2 0 5000 3 0 4.9e-324 0 3e10 3e10", ss_record, 6),
               table("2 0 5000 3 0 4.9e-324 0 3e10 3e10", cl_record, 6)},
              1,
              ss_header(header_fault("the grid steps must be finite and above 0, not dr = 5000 and dzs = 0"),
                        "2 0 5000 3 0 5e-324 0 3e+10 3e+10")),
      layered("distance grid whose extent overflows",
              with_ss(table("3 -1.7e308 1.7e308 3 0.0 4000.0 0.0 3.0e10 3.0e10", ss_record)), 1,
              ss_header(header_fault("the grid steps must be finite and above 0, not dr = inf and dzs = 2000"),
                        "3 -1.7e+308 1.7e+308 3 0 4000 0 3e+10 3e+10")),
      // The observation level is checked as the homogeneous model's constants are.
      layered("tables with mu 0", all_with("3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 0.0"), 1,
              ss_header(header_fault(elastic_rule + "3e+10 and mu = 0"), "3 0 5000 3 0 4000 0 3e+10 0")),
      layered("tables with mu negative", all_with("3 0.0 5000.0 3 0.0 4000.0 0.0 3.0e10 -3.0e10"), 1,
              ss_header(header_fault(elastic_rule + "3e+10 and mu = -3e+10"), "3 0 5000 3 0 4000 0 3e+10 -3e+10")),
      layered("tables with lambda -1e11", all_with("3 0.0 5000.0 3 0.0 4000.0 0.0 -1.0e11 3.0e10"), 1,
              ss_header(header_fault(elastic_rule + "-1e+11 and mu = 3e+10"), "3 0 5000 3 0 4000 0 -1e+11 3e+10")),
      layered("tables with lambda = mu = 1e308", all_with("3 0.0 5000.0 3 0.0 4000.0 0.0 1.0e308 1.0e308"), 1,
              ss_header(header_fault("the moduli must leave lambda + 2 mu and 3 lambda + 2 mu within the range of a "
                                     "double, not lambda = 1e+308 and mu = 1e+308"),
                        "3 0 5000 3 0 4000 0 1e+308 1e+308")),
      // Slip 1e303 on a patch of 1000 m by 1000 m: weights of 1e309.
      layered("slip whose weights overflow", {}, 1,
              at(" Error in kordisc: rectangle 1: the weights of its point sources (slip 1e+303 times patches of 1000 "
                 "m by 1000 m) are beyond the range of a double!",
                 8,
                 "rectangle 1 (record 7) has slip 1e+303, length 1000 and width 1000; slip times patch area must "
                 "stay within the range of a double"),
              0, "",
              layered_deck("'grn/' ss.dat ds.dat cl.dat", "1 1.0e303 500.0 0.0 1250.0 1000.0 1000.0 0.0 90.0 0.0")),
      layered("Green table name of 81 characters", {}, 2,
              "expected a name of at most 80 characters (dip-slip table file)", 10, "in.inp",
              layered_deck("'grn/' ss.dat " + std::string(81, 'd') + " cl.dat")),
      layered("Green table name empty", {}, 2, "the name of the dip-slip Green function table is empty", 10, "in.inp",
              layered_deck("'grn/' ss.dat \"\" cl.dat")),
      layered("tables with zrec0 negative", all_with("3 0.0 5000.0 3 0.0 4000.0 -10.0 3.0e10 3.0e10"), 1,
              ss_header(header_fault("the observation plane lies in the medium, at a depth >= 0, not -10"),
                        "3 0 5000 3 0 4000 -10 3e+10 3e+10")),
      // The tables' steps are 2500 m along strike and 2000 m down a vertical
      // rectangle: 1000 x 1001 patches, one rectangle more than the capacity.
      layered("rectangles need more point sources than NPSMAX", {}, 1,
              at(" Error in kordisc: 1001000 point sources needed, NPSMAX is 1000000!", 8,
                 "rectangle 1 (record 7) takes the point sources beyond NPSMAX at the tables' steps (dr 2500 m, dzs "
                 "2000 m); at most 1000000 in all (KORVA_NPSMAX)"),
              0, "", layered_deck("'grn/' ss.dat ds.dat cl.dat", "1 1.0 0.0 0.0 0.0 2.5e6 2.002e6 0.0 90.0 0.0")),
      layered("table over a Green function table", {}, 2,
              "cannot write 'grn/cl.dat' (the stress table): it is the clvd Green function table 'grn/cl.dat'", 0, "",
              with_lines(layered_deck(), {{l_outdir, "'grn/'"}, {l_outfile, "disp.dat strn.dat cl.dat tilt.dat"}})),
      // A value after the nzs x nr records: the header does not describe the
      // body. Text there ends the table, whatever follows it.
      layered("strike-slip table with a record more", with_ss(table(h, ss_record, 10)), 2, value_after_9_records, 12),
      layered("clvd table with a value more", with_cl(table(h, cl_record, 9) + " 0.0\n"), 2, value_after_9_records, 12,
              "grn/cl.dat"),
      layered("dip-slip table with a closing line and numbers after it",
              with_ds(table(h, ss_record, 9) + "end of table\n" + records(ss_record, 2)), 0, ""),
      layered("comment and blank lines after the bodies",
              {table(h, ss_record) + "\n# end\n\n", table(h, ss_record) + "  # end\n", table(h, cl_record) + "\n"}, 0,
              ""),
  };
  return rows;
}

// Gathers the rows written out by hand, the rows for a file cut off before each record, and the
// layered rows. Rows are independent and each is run in a directory of its own, so their order
// decides just the order of the failures shown.
std::vector<row> catalogue() {
  // Line numbers follow the base list unless a row builds another deck. Two grids aim at 32-bit
  // products: 65536 x 65536 is 2^32, which wraps to 0, and 641 x 6700417 is 2^32 + 1, which wraps
  // to 1 and would pass as one point. For single precision, points at 0, 1.5e38 and 3e38 seen from
  // -3e38 are 3e38, 4.5e38 and 6e38 away, so the second point is the first one out of range.
  std::vector<row> rows = {
      // Controls: the base file and its harmless variants are accepted.
      {"base file", join(base), 0, ""},
      {"lines ending in CR LF", join(base, "\r\n"), 0, ""},
      {"no line end after the last record", join(base).substr(0, join(base).size() - 1), 0, ""},
      {"comment line of 5 MB", "#" + std::string(5 << 20, 'x') + "\n" + join(base), 0, ""},
      {"remark of 1 MB after the mode", with({{l_mode, "2" + blanks(1 << 20) + "remark"}}), 0, ""},
      {"lambda negative, 3 lambda + 2 mu > 0", with({{l_model, "0.0 -1.9e10 3.0e10"}}), 0, ""},

      // The file itself.
      {"empty file", "", 2, "found the end of the file", 1},
      {"only comments", "# one\n  # two\n\n", 2, "found the end of the file", 4},
      {"binary garbage",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\xff\xfe\n",
                   26) +
           std::string("\x80\x81\x82\n", 4),
       2, "expected an integer", 1},
      {"NUL bytes after the mode", std::string("2\0\0\n", 4) + first(11).substr(2), 2, "expected an integer", 1},
      {"directory given as the file name", join(base), 2, "out", 0, "out\n"},
      {"working directory as the file name", join(base), 2, "'.'", 0, ".\n"},
      {"missing file", join(base), 2, "nothere.inp", 0, "nothere.inp\n"},
      {"empty reply", join(base), 2, "", 0, "\n"},
      {"no reply at all", join(base), 2, "standard input", 0, ""},
      // A cut name may exist and run another file: a longer reply is refused.
      {"reply of 100 characters", join(base), 2,
       "the typed name of the input file has 100 characters, more than the 80 a typed name may have", 0,
       std::string(100, 'n') + "\n"},
      {"reply of 80 characters and trailing blanks", join(base), 2, "'" + std::string(80, 'n') + "'", 0,
       std::string(80, 'n') + "   \n"},
      {"reply with an escape character", join(base), 2,
       "the typed name of the input file holds a control character (code 27 at character 3)", 0, "in\x1b.inp\n"},
      // An endless line ends the run with the file and the line.
      {"input file /dev/zero", "", 2, "the line runs beyond 188743680 characters", 1, "/dev/zero\n", "/dev/zero"},
      {"line ends of carriage returns only", join(base, "\r"), 2,
       "found the end of the file (line 1 holds carriage returns within it: the line ends are carriage returns only",
       2},
      {"tab before # is not a comment", "\t# tab first\n" + join(base), 2, "expected an integer", 1},
      {"mode line of 1 MB of digits", std::string(1 << 20, '2') + "\n" + first(11).substr(2), 2, "expected an integer",
       1},

      // Record 1: observation mode.
      {"ixyrec 3", with({{l_mode, "3"}}), 1, at(wrong_ixyrec, l_mode, mode_is("3"))},
      {"ixyrec -1", with({{l_mode, "-1"}}), 1, at(wrong_ixyrec, l_mode, mode_is("-1"))},
      {"ixyrec a word", with({{l_mode, "grid"}}), 2, "(ixyrec", l_mode},
      {"ixyrec a real", with({{l_mode, "1.5"}}), 2, "(ixyrec", l_mode},
      {"ixyrec beyond 32 bits", with({{l_mode, "4294967298"}}), 2, "(ixyrec", l_mode},
      // Beyond column 180 the line is blank, so it is skipped and the grid line is taken for the mode.
      {"ixyrec beyond column 180", with({{l_mode, blanks(180) + "2"}}), 1, at(wrong_ixyrec, l_nx, mode_is("3"))},

      // Record 2, grid mode.
      {"nxrec a real", with({{l_nx, "3.0 0.0 2000.0"}}), 2, "(nxrec", l_nx},
      {"xrec1 a word", with({{l_nx, "3 west 2000.0"}}), 2, "(xrec1", l_nx},
      {"xrec2 missing", with({{l_nx, "3 0.0"}}), 2, "(xrec2", l_nx},
      {"xrec1 NaN", with({{l_nx, "3 NaN 2000.0"}}), 2, "(xrec1", l_nx},
      {"xrec2 Inf", with({{l_nx, "3 0.0 Inf"}}), 2, "(xrec2", l_nx},
      {"yrec2 overflows a double", with({{l_ny, "2 0.0 1.0e400"}}), 2, "(yrec2", l_ny},
      {"yrec2 beyond column 180", with({{l_ny, "2 0.0" + blanks(180) + "1000.0"}}), 2, "columns beyond 180", l_ny},
      {"nyrec 0", with({{l_ny, "0 0.0 1000.0"}}), 1, at(wrong_nrec, l_ny, grid_of("3", "0"))},
      {"both grid counts negative", with({{l_nx, "-3 0.0 1.0"}, {l_ny, "-2 0.0 1.0"}}), 1,
       at(wrong_nrec, l_nx, grid_of("-3", "-2"))},
      {"grid of NRECMAX points", grid("1000 0.0 999.0", "500 0.0 499.0"), 0, ""},
      {"grid of NRECMAX + 1000 points", grid("1000 0.0 999.0", "501 0.0 500.0"), 1,
       at(wrong_nrec, 3, grid_of("1000", "501"))},
      {"grid counts whose 32-bit product wraps to 0", grid("65536 0 1", "65536 0 1"), 1,
       at(wrong_nrec, 3, grid_of("65536", "65536"))},
      {"grid counts whose 32-bit product wraps to 1", grid("641 0 1", "6700417 0 1"), 1,
       at(wrong_nrec, 3, grid_of("641", "6700417"))},
      {"grid count INT_MAX", grid("2147483647 0 1", "1 0 1"), 1, at(wrong_nrec, 3, grid_of("2147483647", "1"))},
      // Ends whose step or points are beyond the range of a double.
      {"grid ends at -1e308 and 1e308", with({{l_nx, "3 -1.0e308 1.0e308"}}), 1,
       at(" Error in input file: the grid along x from -1e+308 to 1e+308 in 3 points has points beyond the range of "
          "a double (step inf, last point inf)!",
          l_nx,
          "the grid along x (record 2) runs from -1e+308 to 1e+308 in 3 points; its step and its points must be "
          "finite")},
      {"grid of one point along y, yrec2 -1e308 not used", with({{l_ny, "1 0.0 -1.0e308"}}), 0, ""},

      // Record 2, profile mode: nrec is checked only after the end points are read.
      {"profile of NRECMAX points", "1\n500000\n(0, 0) (1000, 500)\n" + tail_records(), 0, ""},
      {"profile of NRECMAX + 1 points", "1\n500001\n(0, 0) (1000, 500)\n" + tail_records(), 1,
       at(wrong_nrec, 2, profile_of("500001"))},
      {"profile of 0 points", "1\n0\n(0, 0) (1000, 500)\n" + tail_records(), 1, at(wrong_nrec, 2, profile_of("0"))},
      {"profile of 0 points, file ends before the end points", "1\n0\n", 2, "found the end of the file", 3},
      {"profile without the end point", "1\n5\n(0, 0)\n" + tail_records(), 2, "(end point of the profile", 3},
      {"profile pair without parentheses", "1\n5\n0, 0, 10, 10\n" + tail_records(), 2, "(start point of the profile",
       3},
      {"profile pair without its comma", "1\n5\n(0 0) (1, 1)\n" + tail_records(), 2, "(start point", 3},
      {"profile pair not closed", "1\n5\n(0, 0 (1, 1)\n" + tail_records(), 2, "(start point", 3},
      {"profile ends at -1e308 and 1e308", "1\n3\n(0, -1.0e308) (0, 1.0e308)\n" + tail_records(), 1,
       at(" Error in input file: the profile along y from -1e+308 to 1e+308 in 3 points has points beyond the range "
          "of a double (step inf, last point inf)!",
          3,
          "the profile along y (record 2) runs from -1e+308 to 1e+308 in 3 points; its step and its points must be "
          "finite")},
      {"profile end point NaN", "1\n5\n(0, 0) (nan, 1)\n" + tail_records(), 2, "(end point", 3},

      // Record 2, list mode: the pairs are read straight from the file.
      {"list of NRECMAX points", list_of(500000), 0, ""},
      {"list of NRECMAX + 1 points", "0\n500001\n", 1,
       at(nrecmax, 2, "the number of observation points (record 2) is 500001; a list holds at most 500000 (NRECMAX)")},
      {"list count negative", "0\n-4\n\n" + tail_records(), 0, ""},
      {"list count 0, nothing after it", "0\n0\n", 2, "found the end of the file", 3},
      {"list shorter than its count", "0\n3\n(0, 0) (1, 1)\n", 2, "(observation point 3), found the end of the file",
       4},
      {"comment line inside the list", "0\n2\n(0, 0)\n# second point\n(1, 1)\n" + tail_records(), 2,
       "(observation point 2)", 4},
      {"list pair without parentheses", "0\n2\n0.0 0.0 1.0 1.0\n" + tail_records(), 2, "(observation point 1)", 3},
      {"list pair with Inf", "0\n2\n(0, 0) (1, -Inf)\n" + tail_records(), 2, "(observation point 2)", 3},
      {"list count a word", "0\nmany\n", 2, "(number of observation points", 2},

      // Records 3 to 5: output directory, selectors, file names.
      {"output directory without its closing quote", with({{l_outdir, "'out/"}}), 2, "closing quote", l_outdir},
      {"output directory closing quote beyond column 180", with({{l_outdir, "'" + std::string(190, 'o') + "/'"}}), 2,
       "closing quote", l_outdir},
      {"output directory of 100 characters", with({{l_outdir, "'" + std::string(100, 'o') + "/'"}}), 1,
       at(wrong_outdir, l_outdir, outdir_fills(std::string(80, 'o')))},
      {"output directory beginning with a blank", with({{l_outdir, "' out/'"}}), 1,
       at(wrong_outdir, l_outdir,
          "the output directory (record 3) ' out/' begins with a blank; the name must begin in its first column")},
      // A quoted name keeps its blanks: one of 80 characters fills the field, blanks inside or not.
      {"output directory of 80 characters with a blank inside",
       with({{l_outdir, "'out/ " + std::string(75, 'o') + "'"}}), 1,
       at(wrong_outdir, l_outdir, outdir_fills("out/ " + std::string(75, 'o')))},
      {"output directory with a blank inside: the whole name", with({{l_outdir, "'out/ x/'"}}), 2, "out/ x/disp.dat"},
      {"output directory missing", with({{l_outdir, "'nodir/'"}}), 2, "nodir"},
      {"output directory is the input file", with({{l_outdir, "'in.inp/'"}}), 2, "in.inp/"},
      {"table file is a directory", with({{l_outfile, ". strn.dat strs.dat tilt.dat"}}), 2, "out/."},
      // Each table goes to a file of its own that the run does not read.
      {"table over the input file", with({{l_outdir, "'./'"}, {l_outfile, "in.inp strn.dat strs.dat tilt.dat"}}), 2,
       "cannot write './in.inp' (the displacement table): it is the input file 'in.inp'"},
      {"four identical table names", with({{l_outfile, "d.dat d.dat d.dat d.dat"}}), 2,
       "cannot write 'out/d.dat' (the strain table): it is the displacement table 'out/d.dat'"},
      {"two tables as one file, one of them not selected",
       with({{l_iout, "1 0 1 1"}, {l_outfile, "disp.dat disp.dat strs.dat tilt.dat"}}), 0, ""},
      // A bare name that begins with "#" makes its line a comment: the selectors
      // become the directory and the file names the selectors.
      {"bare output directory beginning with #", with({{l_outdir, "#out/"}}), 2,
       "(selector of the displacements table)", l_outfile},
      {"selectors other than 0 and 1 mean not written", with({{l_iout, "1 2 -1 1"}}), 0, ""},
      {"empty name of a table written", with({{l_outfile, "disp.dat '' strs.dat tilt.dat"}}), 2,
       "the name of table 2 (the strain table) is empty", l_outfile},
      {"empty name of a table not written", with({{l_iout, "1 0 1 1"}, {l_outfile, "disp.dat '' strs.dat tilt.dat"}}),
       0, ""},
      {"table name of 81 characters", with({{l_outfile, "disp.dat " + std::string(81, 's') + " strs.dat tilt.dat"}}), 2,
       "expected a name of at most 80 characters (file of the strains table), found 'sss", l_outfile},
      {"table name with a NUL", with({{l_outfile, std::string("disp.dat 'st\0rn.dat' strs.dat tilt.dat", 38)}}), 2,
       "expected a name without control characters (file of the strains table), found 'st?rn.dat' (character 3 is "
       "the control code 0)",
       l_outfile},
      {"output directory with a tab", with({{l_outdir, "'out/\t'"}}), 2,
       "expected a name without control characters (output directory)", l_outdir},
      {"three selectors", with({{l_iout, "1 1 1"}}), 2, "(selector of the tilts table)", l_iout},
      {"selector a word", with({{l_iout, "1 1 yes 1"}}), 2, "(selector of the stresses table)", l_iout},
      {"selector a real", with({{l_iout, "1.0 1 1 1"}}), 2, "(selector of the displacements table)", l_iout},
      {"three file names", with({{l_outfile, "disp.dat strn.dat strs.dat"}}), 2, "(file of the tilts table)",
       l_outfile},
      {"fourth file name beyond column 180",
       with({{l_outfile, "disp.dat strn.dat strs.dat" + blanks(160) + "tilt.dat"}}), 2, "columns beyond 180",
       l_outfile},
      {"file name without its closing quote", with({{l_outfile, "disp.dat 'strn.dat strs.dat tilt.dat"}}), 2,
       "closing quote", l_outfile},

      // Records 6 and 7: rectangles.
      {"nrect a word", with({{l_nrect, "two"}}), 2, "(number of rectangles", l_nrect},
      // No rectangle records follow a count of zero or less; the lines after the
      // model record are never read.
      {"no rectangles", with({{l_nrect, "0"}, {l_rect1, "0"}, {l_rect2, "0.0 3.0e10 3.0e10"}}), 0, ""},
      {"rectangle count negative", with({{l_nrect, "-3"}, {l_rect1, "0"}, {l_rect2, "0.0 3.0e10 3.0e10"}}), 0, ""},
      {"NRECTMAX rectangles", grid("1 0 0", "1 0 0", 1000), 0, ""},
      {"NRECTMAX + 1 rectangles", grid("1 0 0", "1 0 0", 1001), 1,
       at(too_many_rects, 7, "the number of rectangles (record 6) is 1001; at most 1000 (NRECTMAX)")},
      {"more rectangles announced than given", with({{l_nrect, "3"}}), 2, "(slip of rectangle 3)", l_iearth},
      // Fewer announced than given: a rectangle record where the earth model
      // or its data stand would be taken for them.
      {"rectangle count 1 of 2", with({{l_nrect, "1"}}), 2,
       "expected the earth model (iearth), found a rectangle record: rectangle count 1, but line 9 holds a rectangle "
       "record",
       l_rect2},
      {"rectangle count 0, the first record read as the layered model", with({{l_nrect, "0"}, {l_rect1, "1"}}), 2,
       "expected the Green function directory and table files, found a rectangle record: rectangle count 0, but line "
       "9 holds a rectangle record",
       l_rect2},
      {"rectangle count 0, the first record read as the homogeneous model", with({{l_nrect, "0"}, {l_rect1, "0"}}), 2,
       "expected the homogeneous model (zrec0, lambda, mu), found a rectangle record: rectangle count 0, but line 9 "
       "holds a rectangle record",
       l_rect2},
      {"rectangle number a word", with({{l_rect1, "one 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0 90.0"}}), 2,
       "(number of rectangle 1)", l_rect1},
      {"rectangle with nine values", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0"}}), 2,
       "(rake of rectangle 1), found the end of the line", l_rect1},
      {"rectangle cut short by the end of the file", first(l_rect1 - 1) + "1 1.0 0.0 0.0 1000.0", 2,
       "(length of rectangle 1)", l_rect1},
      {"rake beyond column 180",
       with({{l_rect1, "1 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0" + blanks(140) + "90.0"}}), 2,
       "columns beyond 180", l_rect1},
      {"length negative", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 -2000.0 1000.0 30.0 45.0 90.0"}}), 1,
       at(negative_size, l_rect1, sizes(1, "-2000", "1000"))},
      {"width negative", with({{l_rect2, "2 0.5 500.0 0.0 2000.0 1000.0 -1.0e-9 120.0 60.0 0.0"}}), 1,
       at(negative_size, l_rect2, sizes(2, "1000", "-1e-09"))},
      {"depth negative", with({{l_rect2, "2 0.5 500.0 0.0 -2000.0 1000.0 500.0 120.0 60.0 0.0"}}), 1,
       at(negative_depth, l_rect2, "rectangle 2 (record 7) has depth zs -2000; zs >= 0 expected")},
      // A dip below 0 or above 180 turns the width up: the edge down dip lies
      // at zs + width sin(dip). Above the surface beyond rounding it is
      // refused in the homogeneous model; reaching the surface is not.
      {"rectangle above the surface, dip -30", with({{l_rect1, "1 1.0 0.0 0.0 0.0 2000.0 1000.0 30.0 -30.0 90.0"}}), 1,
       at(above_surface(1, "-500"), l_rect1, upward(1, "0", "1000", "-30"))},
      {"rectangle above the surface, dip 210",
       with({{l_rect2, "2 0.5 500.0 0.0 2000.0 1000.0 5000.0 120.0 210.0 0.0"}}), 1,
       at(above_surface(2, "-500"), l_rect2, upward(2, "2000", "5000", "210"))},
      {"vertical line above the surface, dip -90", with({{l_rect1, "1 1.0 0.0 0.0 100.0 0.0 1000.0 30.0 -90.0 90.0"}}),
       1, at(above_surface(1, "-900"), l_rect1, upward(1, "100", "1000", "-90"))},
      {"fault reaching the surface", with({{l_rect1, "1 1.0 0.0 0.0 0.0 2000.0 1000.0 30.0 45.0 90.0"}}), 0, ""},
      {"dip -30 deep enough", with({{l_rect1, "1 1.0 0.0 0.0 600.0 2000.0 1000.0 30.0 -30.0 90.0"}}), 0, ""},
      {"vertical fault from the surface, dip 180", with({{l_rect1, "1 1.0 0.0 0.0 0.0 2000.0 1000.0 30.0 180.0 90.0"}}),
       0, ""},
      {"length and depth negative: length first",
       with({{l_rect1, "1 1.0 0.0 0.0 -1000.0 -2000.0 1000.0 30.0 45.0 90.0"}}), 1,
       at(negative_size, l_rect1, sizes(1, "-2000", "1000"))},
      {"depth NaN", with({{l_rect1, "1 1.0 0.0 0.0 NaN 2000.0 1000.0 30.0 45.0 90.0"}}), 2, "(zs of rectangle 1)",
       l_rect1},
      {"depth -nan", with({{l_rect2, "2 0.5 500.0 0.0 -nan 1000.0 500.0 120.0 60.0 0.0"}}), 2, "(zs of rectangle 2)",
       l_rect2},
      {"length Inf", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 Inf 1000.0 30.0 45.0 90.0"}}), 2, "(length of rectangle 1)",
       l_rect1},
      {"width Infinity", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 2000.0 Infinity 30.0 45.0 90.0"}}), 2,
       "(width of rectangle 1)", l_rect1},
      {"slip overflows a double", with({{l_rect1, "1 1.0D999 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0 90.0"}}), 2,
       "(slip of rectangle 1)", l_rect1},
      {"strike a hexadecimal float", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 2000.0 1000.0 0x1p4 45.0 90.0"}}), 2,
       "(strike of rectangle 1)", l_rect1},

      // Values that are numbers but overflow the single-precision arguments of
      // the homogeneous kernels once formed as the route forms them.
      {"slip 1e39", with({{l_rect1, "1 1.0e39 0.0 0.0 1000.0 2000.0 1000.0 30.0 45.0 90.0"}}), 1,
       beyond_single("rectangle 1: dip-slip component of the slip 1e+39")},
      {"line of slip 1e35 and length 1: 1e41 on its thin width",
       with({{l_rect2, "2 1.0e35 500.0 0.0 2000.0 1.0 0.0 120.0 60.0 0.0"}}), 1,
       beyond_single("rectangle 2: strike-slip dislocation of the line 1e+41")},
      {"zs 1e39", with({{l_rect1, "1 1.0 0.0 0.0 1.0e39 2000.0 1000.0 30.0 45.0 90.0"}}), 1,
       beyond_single("rectangle 1: depth zs 1e+39")},
      {"length 1e39", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 1.0e39 1000.0 30.0 45.0 90.0"}}), 1,
       beyond_single("rectangle 1: length 1e+39")},
      {"width 1e39", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 2000.0 1.0e39 30.0 45.0 90.0"}}), 1,
       beyond_single("rectangle 1: width 1e+39")},
      {"dip 1e39", with({{l_rect1, "1 1.0 0.0 0.0 1000.0 2000.0 1000.0 30.0 1.0e39 90.0"}}), 1,
       beyond_single("rectangle 1: dip 1e+39")},
      {"zrec0 1e39", with({{l_model, "1.0e39 3.0e10 3.0e10"}}), 1, beyond_single("observation depth zrec0 1e+39")},
      {"zs and zrec0 3e38: the image 6e38 above the points",
       with({{l_rect1, "1 1.0 0.0 0.0 3.0e38 2000.0 1000.0 30.0 45.0 90.0"}, {l_model, "3.0e38 3.0e10 3.0e10"}}), 1,
       beyond_single("rectangle 1: zs + zrec0 6e+38")},
      {"xs -3e38 with a point at 3e38",
       with({{l_nx, "3 0.0 3.0e38"}, {l_rect1, "1 1.0 -3.0e38 0.0 1000.0 2000.0 1000.0 0.0 45.0 90.0"}}), 1,
       beyond_single("rectangle 1, observation point 2: offset along strike 4.5e+38")},
      {"points and rectangles all near 3e38",
       with({{l_nx, "3 3.0e38 3.0e38"},
             {l_ny, "2 -3.0e38 -3.0e38"},
             {l_rect1, "1 1.0 3.0e38 -3.0e38 1000.0 2000.0 1000.0 30.0 45.0 90.0"},
             {l_rect2, "2 0.5 3.0e38 -3.0e38 2000.0 0.0 0.0 120.0 60.0 0.0"}}),
       0, ""},

      // Records 8 and 9: earth model.
      {"iearth 2", with({{l_iearth, "2"}}), 1, at(wrong_earth, l_iearth, earth_is("2"))},
      {"iearth -1", with({{l_iearth, "-1"}}), 1, at(wrong_earth, l_iearth, earth_is("-1"))},
      {"iearth a word", with({{l_iearth, "layered"}}), 2, "(iearth", l_iearth},
      {"model with two values", with({{l_model, "0.0 3.0e10"}}), 2, "(mu)", l_model},
      {"zrec0 NaN", with({{l_model, "NaN 3.0e10 3.0e10"}}), 2, "(zrec0", l_model},
      {"lambda Inf", with({{l_model, "0.0 Inf 3.0e10"}}), 2, "(lambda)", l_model},
      {"mu NaN", with({{l_model, "0.0 3.0e10 nan"}}), 2, "(mu)", l_model},
      {"mu 0", with({{l_model, "0.0 3.0e10 0.0"}}), 1, at(wrong_elastic, l_model, moduli("3e+10", "0", "9e+10"))},
      {"lambda = mu = 1e308", with({{l_model, "0.0 1.0e308 1.0e308"}}), 1,
       at(" Error in input file: elastic constants beyond the range of a double (lambda = 1e+308, mu = 1e+308: lambda "
          "+ 2 mu is not finite)!",
          l_model,
          "the homogeneous model (record 9) has lambda 1e+308 and mu 1e+308; lambda + 2 mu and 3 lambda + 2 mu must "
          "stay within the range of a double")},
      // The closed form means nothing above the free surface.
      {"observation plane above the surface", with({{l_model, "-1000.0 3.0e10 3.0e10"}}), 1,
       at(" Error in input file: the observation plane of record 9 lies above the surface (zrec0 = -1000 m)!", l_model,
          "the observation depth zrec0 (record 9) is -1000 m; >= 0 expected")},
      {"observation plane at -0", with({{l_model, "-0.0 3.0e10 3.0e10"}}), 0, ""},
      {"mu negative", with({{l_model, "0.0 3.0e10 -3.0e10"}}), 1,
       at(wrong_elastic, l_model, moduli("3e+10", "-3e+10", "3e+10"))},
      {"3 lambda + 2 mu = 0", with({{l_model, "0.0 -2.0e10 3.0e10"}}), 1,
       at(wrong_elastic, l_model, moduli("-2e+10", "3e+10", "0"))},
      {"3 lambda + 2 mu < 0", with({{l_model, "0.0 -1.0e11 3.0e10"}}), 1,
       at(wrong_elastic, l_model, moduli("-1e+11", "3e+10", "-2.4e+11"))},
      {"layered model with three names", with({{l_iearth, "1"}, {l_model, "'grn/' ss.dat ds.dat"}}), 2,
       "(clvd table file)", l_model},
      {"layered model, fourth name beyond column 180",
       with({{l_iearth, "1"}, {l_model, "'grn/' ss.dat ds.dat" + blanks(170) + "cl.dat"}}), 2, "columns beyond 180",
       l_model},
  };

  // The file ends before each record in turn.
  const char* record_names[] = {"observation mode", "grid along x",      "grid along y",         "output directory",
                                "output selectors", "output file names", "number of rectangles", "rectangle 1",
                                "rectangle 2",      "earth model",       "homogeneous model"};
  for (int n = 1; n < static_cast<int>(base.size()); ++n)
    rows.push_back(
        {std::string("file ends before the ") + record_names[n], first(n), 2, "found the end of the file", n + 1});
  // The temporary vector lives until the loop ends, so its rows can be moved out instead of
  // copied; some of them hold tables of 20000 records.
  for (row& r : table_rows()) rows.push_back(std::move(r));
  // The whole list is in memory at once, with decks of several megabytes among its rows, before
  // the first run starts.
  return rows;
}

// Lays out one row's files, runs korva on them and judges the outcome by the status the row
// expects. The three kinds of outcome are checked separately: files written for 0, the whole of
// standard error for 1, and the head and a part of one line for 2.
void check(const row& c) {
  // The rows share the same assertions, so the label is what tells a reader which one failed.
  SCOPED_TRACE(c.label);
  // A new directory for each row keeps the files of one run out of the comparison made for the
  // next.
  scratch_dir scratch;
  const std::string work = scratch.path();
  // Written for each row, even where the reply names another file or none; the row about a missing
  // file thus has a good in.inp beside the name it asks for.
  write_file(work + "/in.inp", c.deck);
  // The output directory has to exist beforehand: the row that names nodir/ expects a refusal, so
  // the program is not relied on to make it.
  std::filesystem::create_directory(work + "/out");
  for (const auto& [path, contents] : c.files) {
    // The parents come first, as grn/ does not exist yet in a new directory. The call does nothing
    // when the directory is already there, which is the case for the second and third table.
    std::filesystem::create_directories(std::filesystem::path(work + "/" + path).parent_path());
    write_file(work + "/" + path, contents);
  }
  // Taken after all the input is in place, so that whatever differs later comes from the run.
  // Moving it above the writing of the files would count the row's own tables as output.
  const auto before = tree(work);

  // The name of the input file goes in as typed text, not as an argument, which is how the rows
  // about empty, overlong or absent replies reach the program.
  auto r = run_korva(work, c.reply);
  // A fatal assertion leaves this function but not the loop that calls it: the remaining rows
  // still run after one that hangs.
  ASSERT_FALSE(r.timed_out) << "korva did not finish";
  // The closing banner is looked for apart from the status, so a run that announces success and
  // then returns a failure, or the reverse, is caught by one of the two.
  const bool finished = r.out.find("Successful computations with KORVA") != std::string::npos;
  // A wrong status does not end the check; the comparisons that follow still run and show which
  // message came instead.
  EXPECT_EQ(r.status, c.status) << "stderr: " << r.err;

  if (c.status == 0) {
    // On failure, at most the last 2000 characters of the output are shown, where the banner would
    // have been.
    EXPECT_TRUE(finished) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    // An accepted deck must raise no warning either, which is why the layered base keeps its
    // source and its points inside the grid of the tables.
    EXPECT_EQ(r.err, "");
    // Nothing but the selected tables, complete, and no temporary left behind.
    const std::set<std::string> tables = {"out/disp.dat", "out/strn.dat", "out/strs.dat", "out/tilt.dat"};
    // Rows may switch tables off, so the files found are held to be among the four names and not
    // to be all of them. A temporary left behind has another name and fails here.
    for (const std::string& p : tree(work)) {
      // Input files and the out directory were there before the run and are not judged.
      if (before.count(p)) continue;
      EXPECT_TRUE(tables.count(p)) << "korva wrote " << p;
      // A table cut off in the middle of a line, or left empty, lacks the final line feed. The
      // size is tested first because back() may not be called on an empty string.
      const std::string text = read_file(work + "/" + p);
      EXPECT_TRUE(text.size() > 0 && text.back() == '\n') << p << " does not end with a line end";
    }
    // The rest of the function is for refused input, where new files are a failure.
    return;
  }
  EXPECT_FALSE(finished);
  // Compares the listing before and after, so a half-written table, a temporary file and a new
  // directory all show up as a difference.
  EXPECT_EQ(tree(work), before) << "a failed run left files behind";
  // A status 1 row gives the full text, so nothing may stand before or after it; there is no
  // search for a part as in the status 2 rows.
  if (c.status == 1) {
    // The fixed message, then where the value stands; only the homogeneous
    // kernels' precision check, which has no record of its own, goes without.
    EXPECT_EQ(r.err, "STOP " + c.message + "\n");
    // This looks at the row itself, not at the run: it keeps a new row from being written without
    // the line that says where the value stands. The search result 0 means that the message begins
    // with these words.
    if (c.message.rfind(" Error in okada:", 0) != 0) {
      EXPECT_NE(c.message.find("\nkorva: "), std::string::npos) << "a fatal check without its context line";
    }
    return;
  }
  // One line from the reading layer.
  ASSERT_FALSE(r.err.empty());
  // The first line feed must be the last character, which makes the report exactly one line. The
  // assertion above is needed for this: on an empty string the search gives npos and size() - 1
  // wraps to the same value, so the comparison would hold.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  std::string head = "korva: ";
  if (c.line > 0) head += c.file + ", line " + std::to_string(c.line) + ": ";
  // Compared from the first character, so text before the file name fails even if the right line
  // is named later.
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
  // A part of the text is enough, as the rows often give just the name of the value expected. An
  // empty message is found in any report, so for the empty reply the status and the head decide.
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

TEST(catalogue, every_bad_input_gives_its_message_and_no_result) {
  // All rows run within one test; failures are told apart by the label that check() adds.
  for (const row& c : catalogue()) check(c);
}

// The table programs, korva-grn and korva-hsgrn: bad models and bad grids.
// Each ends with exit status 2 and one message naming the file, the line and
// the value (a model) or the option (a grid), and writes no table (nor makes
// a directory); a run on a good model and grid writes the three. Both
// programs read their options with one parser: a grid is refused by both
// with the same words.
struct grn_row {
  // A run of one of the two table programs, which take their input as arguments and not at a
  // prompt. Rows for the program without a model file leave the model empty.
  std::string label;
  // Empty also serves the row in which korva-grn is given crust.mod as an argument and must report
  // that it cannot open it.
  std::string model;             // contents of crust.mod ("" for none written)
  // Passed on as they stand, one value to an argument, so a blank within a value would stay part
  // of it.
  std::vector<std::string> args; // after the program's name
  int status;
  // Includes the program's name at the front. For a file that cannot be opened it is the beginning
  // of the line, not the whole.
  std::string message; // the first line of standard error, whole
};

const std::string good_model = "# sediments over crust\n0 3000 1600 2200\n2000 5800 3350 2700\n";
// Both steps are 1000 m: 5000 / 5 for the distances and 4000 / 4 for the depths. Messages that
// quote both steps rely on this, as in "dr = 1000 and dzs = 0" when the depths alone are spoiled.
const std::vector<std::string> good_grid = {"--zrec", "0", "--r",  "0", "5000",  "6",
                                            "--zs",   "0", "4000", "5", "--out", "out"};

// Replaces values of options in a copy of the good grid; with an empty list it returns the grid
// unchanged, which the row without --mu uses.
std::vector<std::string> grid_with(const std::vector<std::pair<std::string, std::vector<std::string>>>& changes) {
  std::vector<std::string> a = good_grid;
  for (const auto& [option, values] : changes) {
    // The option must be one of the good grid. For an unknown name the search ends at the end of
    // the vector and the assignment below would write beyond it; an option to add is appended by
    // the caller instead.
    auto at = std::find(a.begin(), a.end(), option);
    // Overwrites as many values as are given, starting right behind the option's name. More values
    // than the option has would run into the next option: --r and --zs take three, --zrec and
    // --out one.
    for (size_t k = 0; k < values.size(); ++k) *(at + 1 + static_cast<long>(k)) = values[k];
  }
  return a;
}

// Grids both programs refuse, with the message after "PROGRAM: ".
struct grid_case {
  // The label is reused for both programs, whose rows belong to separate tests, so it does not say
  // which one ran.
  std::string label;
  std::vector<std::string> grid;
  std::string message;
};

// The cases each program adds to its own rows, with its name put in front of the message. A rule
// that holds for one program alone does not belong here.
std::vector<grid_case> shared_grid_cases() {
  // Two of the rows that use this sentence differ in the half of the rule they break: 5000 to 0
  // does not run forward, -10 to 5000 starts below 0. The third, from -1.7e308, is stopped by its
  // negative start before its extent is formed.
  const std::string distances = "--r: distances run from a first >= 0 to a last one beyond it, not from ";
  return {
      {"one distance", grid_with({{"--r", {"0", "5000", "1"}}}),
       "--r: the number of distances must be from 2 to 10000, not 1"},
      {"10001 distances", grid_with({{"--r", {"0", "5000", "10001"}}}),
       "--r: the number of distances must be from 2 to 10000, not 10001"},
      {"402 depths", grid_with({{"--zs", {"0", "4000", "402"}}}),
       "--zs: the number of source depths must be from 2 to 401, not 402"},
      {"distances decreasing", grid_with({{"--r", {"5000", "0", "6"}}}), distances + "5000 to 0"},
      {"negative distance", grid_with({{"--r", {"-10", "5000", "6"}}}), distances + "-10 to 5000"},
      {"negative source depth", grid_with({{"--zs", {"-100", "4000", "5"}}}),
       "--zs: source depths run from a first >= 0 to a last one below it, not from -100 to 4000"},
      {"negative observation depth", grid_with({{"--zrec", {"-1"}}}),
       "--zrec: the observation plane lies in the medium, at a depth >= 0, not -1"},
      {"depth step that rounds to zero", grid_with({{"--zs", {"0", "4.9e-324", "3"}}}),
       "--r, --zs: the grid steps must be finite and above 0, not dr = 1000 and dzs = 0"},
      {"distances whose extent overflows", grid_with({{"--r", {"-1.7e308", "1.7e308", "3"}}}),
       distances + "-1.7e+308 to 1.7e+308"},
      {"NR not an integer", grid_with({{"--r", {"0", "5000", "6.5"}}}), "--r NR: not an integer: '6.5'"},
      {"an option neither has",
       [] {
         // Appended behind complete options, so nothing else is wrong with the command line and
         // the unknown name alone can be the reason for the refusal.
         auto a = good_grid;
         a.push_back("--frobnicate");
         return a;
       }(),
       "unknown option '--frobnicate'"},
  };
}

// Rows for korva-grn, built by two helpers: one varies the model with the good grid, the other the
// grid with the good model, so a row has a single fault.
std::vector<grn_row> grn_rows() {
  // The message is joined directly to the file name, so it begins with ": " when the whole file is
  // at fault and with ", line N: " when a layer is.
  auto model_row = [](std::string label, std::string model, std::string message) {
    std::vector<std::string> args = {"crust.mod"};
    args.insert(args.end(), good_grid.begin(), good_grid.end());
    return grn_row{std::move(label), std::move(model), args, 2, "korva-grn: crust.mod" + message};
  };
  // Here the message starts after "korva-grn: " and need not name a file. The grid may carry
  // further arguments, such as --accuracy or a second model name.
  auto grid_row = [](std::string label, std::vector<std::string> grid, std::string message) {
    std::vector<std::string> args = {"crust.mod"};
    args.insert(args.end(), grid.begin(), grid.end());
    return grn_row{std::move(label), good_model, args, 2, "korva-grn: " + message};
  };
  // The model name stands before the options. It is shared by the good row and by the row in which
  // that file was not written.
  std::vector<std::string> good_args = {"crust.mod"};
  good_args.insert(good_args.end(), good_grid.begin(), good_grid.end());
  // For the layer with vp 1800, vs 1600 and rho 2200, mu = 2200 x 1600^2 = 5.632e9 and lambda =
  // 2200 x 1800^2 - 2 mu = -4.136e9. Then 3 lambda + 2 mu = -1.144e9, below 0, though each of the
  // three values typed is positive. The bound in the message is 1600 x sqrt(4/3) = 1847.52.
  std::vector<grn_row> rows = {
      {"good model", good_model, good_args, 0, ""},
      {"model file missing", "", good_args, 2, "korva-grn: cannot open 'crust.mod'"},
      model_row("model of comments only", "# nothing\n\n", ": no layer: expected lines 'top_depth vp vs rho'"),
      model_row("three values", "0 3000 1600\n",
                ", line 1: expected a real number (rho of layer 1), found the end of the line"),
      model_row("not a number", "0 3000 1600 2200\n2000 5800 fast 2700\n",
                ", line 2: expected a finite real number (vs of layer 2), found 'fast'"),
      model_row("first top below 0", "500 3000 1600 2200\n",
                ", line 1: layer 1: the first layer's top must be at depth 0, found 500"),
      model_row(
          "tops not increasing", "0 3000 1600 2200\n0 5800 3350 2700\n",
          ", line 2: layer 2: the tops must increase downwards: top 0 is not below 0, the top of the layer above"),
      model_row("vs 0", "0 3000 0 2200\n", ", line 1: layer 1: vs must be > 0, found 0"),
      model_row("rho negative", "0 3000 1600 -2200\n", ", line 1: layer 1: rho must be > 0, found -2200"),
      model_row("vp too small for vs", "0 1800 1600 2200\n",
                ", line 1: layer 1: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not "
                "lambda = -4.136e+09 and mu = 5.632e+09 (vp 1800 with vs 1600: vp must exceed vs sqrt(4/3) = "
                "1847.52086)"),
      // Distances so far beyond the layer's thickness that the wavenumber
      // integral would need millions of nodes per depth: refused before any
      // file or directory is made.
      grid_row(
          "distances far beyond what the layering allows", grid_with({{"--r", {"0", "1e12", "3"}}}),
          "crust.mod: source depth 0 m needs about 1.34725442e+10 wavenumbers, more than 262144: a layer "
          "boundary lies within 2000 m of the source and observation depths, too close for distances up to 1e+12 m"),
      grid_row(
          "accuracy out of range",
          [] {
            // grid_with can replace but not add, so an option the good grid lacks is put at the
            // end by hand.
            auto a = good_grid;
            a.insert(a.end(), {"--accuracy", "0.1"});
            return a;
          }(),
          "--accuracy: EPS must be between 1e-12 and 1e-3"),
      grid_row("no --out", {"--zrec", "0", "--r", "0", "5000", "6", "--zs", "0", "4000", "5"},
               "--zrec, --r, --zs and --out are all needed"),
      grid_row(
          "a second model file",
          [] {
            // A bare name after the options is still taken as a model file, which makes it the
            // second one after crust.mod.
            auto a = good_grid;
            a.push_back("other.mod");
            return a;
          }(),
          "a second model file 'other.mod' after 'crust.mod'"),
      {"no model", "", good_grid, 2, "korva-grn: the earth model file is needed"},
      // Steps far below a metre: the wavenumber integrals give NaN.
      grid_row("distance step of 5e-301 m", grid_with({{"--r", {"0", "1e-300", "3"}}}),
               "the grid gives table values that are not finite numbers: uz of the strike-slip source at distance "
               "5e-301 m and source depth 0 m is -nan (observation depth 0 m); distances, depths and their steps must "
               "stay within what double precision evaluates"),
  };
  // Adds the shared cases with the good model, so the refusal can come from the grid alone.
  for (grid_case& c : shared_grid_cases()) rows.push_back(grid_row(c.label, c.grid, c.message));
  return rows;
}

// Rows for korva-hsgrn, which takes its medium from two options and no model file; the model field
// stays empty throughout.
std::vector<grn_row> hsgrn_rows() {
  // Equal moduli, 3e10 each, satisfy both elastic conditions: mu > 0 and 3 lambda + 2 mu = 1.5e11
  // > 0.
  const std::vector<std::string> medium = {"--lambda", "3e10", "--mu", "3e10"};
  // Puts the medium in front of the given arguments. These need not be a grid: the row about a
  // model file passes just its name and expects the refusal of that argument, not of the missing
  // options.
  auto with_medium = [&](const std::vector<std::string>& grid) {
    std::vector<std::string> a = medium;
    a.insert(a.end(), grid.begin(), grid.end());
    return a;
  };
  // The two refused media write out all their arguments because grid_with knows the grid options
  // alone. The second has -6e10 + 6e10 = 0 for its sum, the boundary value, which is refused as
  // well.
  std::vector<grn_row> rows = {
      {"good medium", "", with_medium(good_grid), 0, ""},
      {"mu 0",
       "",
       {"--lambda", "3e10", "--mu", "0", "--zrec", "0", "--r", "0", "5000", "6", "--zs", "0", "4000", "5", "--out",
        "out"},
       2,
       "korva-hsgrn: --lambda, --mu: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, "
       "not lambda = 3e+10 and mu = 0"},
      {"3 lambda + 2 mu = 0",
       "",
       {"--lambda", "-2e10", "--mu", "3e10", "--zrec", "0", "--r", "0", "5000", "6", "--zs", "0", "4000", "5", "--out",
        "out"},
       2,
       "korva-hsgrn: --lambda, --mu: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, "
       "not lambda = -2e+10 and mu = 3e+10"},
      {"no --mu", "", grid_with({}), 2, "korva-hsgrn: --lambda, --mu, --zrec, --r, --zs and --out are all needed"},
      {"a model file", "", with_medium({"crust.mod"}), 2, "korva-hsgrn: unexpected argument 'crust.mod'"},
  };
  // The point-source kernel takes the grid in single precision: beyond its
  // range values overflow to NaN, below its smallest number a distance is 0.
  const std::string single = " m lies outside single precision (1.17549e-38 to 3.40282e+38 m, or 0), in which the "
                             "point-source kernel takes the grid";
  // Each entry pairs the opening of the message with the change that causes it. In the last one
  // the ends are within range, but 4e-38 over four steps gives 1e-38, below the smallest number
  // accepted, so the step is named and not the depth.
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>>> beyond = {
      {"the last distance 1e+308", {{"--r", {"0", "1e308", "3"}}}},
      {"the observation depth 1e+308", {{"--zrec", {"1e308"}}}},
      {"the last distance 1e-300", {{"--r", {"0", "1e-300", "3"}}}},
      {"the source depth step 1e-38", {{"--zs", {"0", "4e-38", "5"}}}},
  };
  // The phrase doubles as the row's label and as the start of its message; the common ending is
  // added here.
  for (const auto& [value, change] : beyond)
    rows.push_back({value, "", with_medium(grid_with(change)), 2, "korva-hsgrn: " + value + single});
  // The same cases as for korva-grn, with the medium in front and this program's name: it is the
  // pair of loops that holds both programs to the same words.
  for (grid_case& c : shared_grid_cases())
    rows.push_back({c.label, "", with_medium(c.grid), 2, "korva-hsgrn: " + c.message});
  // The rows hold copies of their arguments, so nothing refers to the local lists after the
  // return.
  return rows;
}

// A table program's run: its status, what it wrote and its first line of
// standard error.
void check_table_program(const char* binary, const grn_row& c) {
  // The label names the row; the test's own name says which of the two programs ran.
  SCOPED_TRACE(c.label);
  scratch_dir scratch;
  const std::string work = scratch.path();
  // An empty model means that no file is written at all, not that an empty one is.
  if (!c.model.empty()) write_file(work + "/crust.mod", c.model);
  // The listing holds crust.mod at most. The out directory is not made here, in contrast to
  // check(), because making it is the program's part of a good run.
  const auto before = tree(work);
  // The program runs inside the scratch directory, so the relative names crust.mod and out refer
  // to this row's files.
  auto r = korva_test::run_program(binary, c.args, work);
  ASSERT_FALSE(r.timed_out);
  // Standard error is printed with a wrong status, since the message usually tells which rule
  // answered instead.
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status == 0) {
    EXPECT_EQ(r.err, "");
    // Looks for the three names and does not refuse others; the contents of the tables are not
    // examined here.
    for (const char* t : {"out/ss.dat", "out/ds.dat", "out/cl.dat"}) EXPECT_TRUE(tree(work).count(t)) << t;
    return;
  }
  // Since out does not exist before the run, a directory made ahead of the refusal is a difference
  // too, even with nothing in it.
  EXPECT_EQ(tree(work), before) << "a refused run left files behind";
  // Further lines may follow the message and are not compared. Without a line feed the search
  // gives npos and the whole text is taken.
  const std::string first = r.err.substr(0, r.err.find('\n'));
  // For a file that cannot be opened the line may go on after the name, so just its beginning is
  // compared; other messages must match the whole line.
  if (c.message.find("cannot open") != std::string::npos)
    EXPECT_EQ(first.substr(0, c.message.size()), c.message) << r.err;
  else
    EXPECT_EQ(first, c.message) << r.err;
}

#ifdef KORVA_GRN_BINARY
// Built only where the build defines the path of korva-grn, so a configuration without that
// program has no such test.
TEST(catalogue, korva_grn_refuses_every_bad_model_and_grid_and_writes_nothing) {
  for (const grn_row& c : grn_rows()) check_table_program(KORVA_GRN_BINARY, c);
}
#endif

#ifdef KORVA_HSGRN_BINARY
// Depends on a definition of its own, so either of the two programs can be tested without the
// other.
TEST(catalogue, korva_hsgrn_refuses_every_bad_medium_and_grid_and_writes_nothing) {
  for (const grn_row& c : hsgrn_rows()) check_table_program(KORVA_HSGRN_BINARY, c);
}
#endif

} // namespace
