/*
 * Turns depth rows of computed responses into the text of three or four table files, plus a
 * constants file when a path for it is given. The constructor opens every output and writes its
 * head, and the constants file gets its whole text there. Calls of rows() then append the records,
 * next_ holding them to consecutive blocks of depths, and commit() swaps all the files in together
 * once next_ has reached nzs_. File k, its source line and its column line share one index, 0 to
 * 3, and tables_ bounds the loops over it.
 */
#include "tables/green_writer.hpp"

#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/errors.hpp"
#include "base/parallel.hpp"
#include "base/replace_set.hpp"
#include "tables/source_constants.hpp"

namespace korva {

namespace {

// The weights of the discretisation: w1 = Mxy, w2 = Mxz, w3 = Mzz,
// w4 = (Mxx - Myy)/2 and w5 = Myz of the potency tensor M (the moment tensor
// divided by mu at the source).
const char* const source_line[4] = {
    "strike-slip source of unit potency: F columns (uz ur ezz err ett ezr duz/dr) respond to "
    "w4 = (Mxx-Myy)/2 = 1, G columns (ut ert ezt) to w1 = Mxy = 1",
    "dip-slip source of unit potency: F columns (uz ur ezz err ett ezr duz/dr) respond to "
    "w2 = Mxz = 1, G columns (ut ert ezt) to w5 = Myz = -1",
    "clvd source of unit potency: w3 = Mzz = 1 with Mxx = Myy = -1/2",
    "explosion source of unit volume change: w6 = 1, the isotropic moment tensor M = Ks I, Ks = lambda + 2 mu / 3 "
    "at the source"};
// Must agree with the file order in layout_of() and with the counts 10, 10, 7, 7 that rows()
// passes. Values are written in array order, so the records have to arrive already in this order,
// ut third.
const char* const column_line[4] = {"uz ur ut ezz err ett ezr ert ezt duz/dr",
                                    "uz ur ut ezz err ett ezr ert ezt duz/dr", "uz ur ezz err ett ezr duz/dr",
                                    "uz ur ezz err ett ezr duz/dr"};

void append_value(std::string& out, double v) {
  char text[40];
  // Eight digits after the point: 0.00123456789 becomes 1.23456789e-03. The longest result, with a
  // sign and a three-digit exponent, has 16 characters, so the buffer always suffices and ec needs
  // no check.
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 8);
  (void)ec;
  out.append(text, end);
}

std::string header_text(const green_header& h) {
  char line[400];
  // 17 significant digits give each double back exactly when read. The reader compares the headers
  // of the tables for exact equality, so fewer digits could change the grid it sees.
  std::snprintf(line, sizeof line, "%d %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g\n", h.nr, h.rmin, h.rmax, h.nzs,
                h.zsmin, h.zsmax, h.zrec0, h.lambda, h.mu);
  return line;
}

void append_record(std::string& out, const double* v, int count) {
  for (int m = 0; m < count; ++m) {
    if (m) out += ' ';
    append_value(out, v[m]);
  }
  out += '\n';
}

} // namespace

green_table_writer::green_table_writer(const std::array<std::string, 3>& path, const green_header& h,
                                       const std::vector<std::string>& intro)
    : green_table_writer(green_table_files{path, {}, {}}, h, intro) {}

// An empty explosion path means three tables, and file_[3] then stays null. An empty constants
// path likewise leaves constants_ null, and c is not used.
green_table_writer::green_table_writer(const green_table_files& path, const green_header& h,
                                       const std::vector<std::string>& intro, const source_constants& c)
    : nr_(h.nr), nzs_(h.nzs), tables_(path.explosion.empty() ? 3 : 4) {
  for (size_t k = 0; k < static_cast<size_t>(tables_); ++k) {
    file_[k] = std::make_unique<replacing_file>(k < 3 ? path.tables[k] : path.explosion);
    std::string text;
    // Each entry must be a single line, since only its start gets the comment sign.
    for (const std::string& line : intro) text += "# " + line + "\n";
    text += std::string("# ") + source_line[k] + "\n";
    text += k < 3 ? "# M: potency tensor (moment tensor / mu at the source); x north, y east, z down\n"
                  : "# w6: transformational volume change (trace of the moment tensor / (3 Ks) at the source); "
                    "x north, y east, z down\n";
    text += "# values due north of the source (azimuth 0, counted from x towards y); "
            "r away from the source axis, t towards increasing azimuth\n";
    text += std::string("# record columns: ") + column_line[k] + "\n";
    text += "# nr rmin rmax nzs zsmin zsmax zrec0 lambda mu, then nzs x nr records, depth by depth\n";
    text += header_text(h);
    file_[k]->write(text.data(), text.size());
  }
  if (!path.constants.empty()) {
    constants_ = std::make_unique<replacing_file>(path.constants);
    const std::string text = source_constants_text(c);
    constants_->write(text.data(), text.size());
  }
}

green_table_writer::~green_table_writer() = default;

void green_table_writer::rows(int first, int count, const green_record* records, const explosion_record* explosion) {
  // Blocks must follow one another without gap or overlap: after rows(0, 5, ...) the next call has
  // to start at 5. An empty block is accepted and changes nothing.
  if (first != next_ || count < 0 || first + count > nzs_) throw std::logic_error("Green-function rows out of order");
  // The text of a few depths at a time, formatted on all cores and written
  // in depth order: twice as many depths as threads, at most about 64 MB of
  // text (some 500 bytes per place for the three tables).
  const size_t nr = static_cast<size_t>(nr_);
  // With 8 threads and nr = 1000 the limits are 16 and 134 depths, so 16 are taken. For very large
  // nr the division gives 0, and the outer max keeps one depth per pass so that the loop advances.
  const int chunk = std::max(1, std::min(2 * omp_get_max_threads(), static_cast<int>((64u << 20) / (500 * nr + 1))));
  for (int d0 = 0; d0 < count; d0 += chunk) {
    const int n = std::min(chunk, count - d0);
    std::vector<std::array<std::string, 4>> text(static_cast<size_t>(n));
    // An exception may not leave an OpenMP region, so the guard holds it until rethrow() after the
    // loop, before any of this chunk's text is written.
    region_guard guard; // memory for the text may run out
#pragma omp parallel for schedule(dynamic, 1)
    for (int d = 0; d < n; ++d)
      guard([&] {
        auto& t = text[static_cast<size_t>(d)];
        // 170 is the longest record of ten values: 16 characters each, nine blanks and the
        // newline. The strings therefore need not grow while they are filled.
        for (int k = 0; k < tables_; ++k) t[static_cast<size_t>(k)].reserve(nr * 170);
        // Counted from the start of this call's block, not from the grid's first depth: with first
        // = 10, d0 = 16 and d = 3 this is row 19 of records, grid depth 29.
        const green_record* row = records + static_cast<size_t>(d0 + d) * nr;
        const explosion_record* ex = explosion ? explosion + static_cast<size_t>(d0 + d) * nr : nullptr;
        for (size_t i = 0; i < nr; ++i) {
          append_record(t[0], row[i].ss, 10);
          append_record(t[1], row[i].ds, 10);
          append_record(t[2], row[i].cl, 7);
          if (tables_ == 4 && ex) append_record(t[3], ex[i].ex, 7);
        }
      });
    guard.rethrow();
    for (const auto& t : text)
      for (size_t k = 0; k < static_cast<size_t>(tables_); ++k) file_[k]->write(t[k].data(), t[k].size());
  }
  // Moved only after every write has succeeded, so if one throws, commit() still refuses the set.
  next_ = first + count;
}

void green_table_writer::commit() {
  if (next_ != nzs_) throw std::logic_error("Green-function tables committed before their last row");
  std::vector<replacing_file*> set = {file_[0].get(), file_[1].get(), file_[2].get()};
  if (tables_ == 4) set.push_back(file_[3].get());
  if (constants_) set.push_back(constants_.get());
  replace_set(set);
}

} // namespace korva
