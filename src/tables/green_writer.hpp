#pragma once
// The writer of the three Green-function tables (strike-slip, dip-slip,
// clvd), and optionally of the explosion table and the source constants,
// shared by korva-hsgrn and korva-grn: '#' comment lines, the header line,
// and nzs x nr records, each value in scientific notation with nine
// significant digits (tables/green_tables.hpp for the layout). The
// explosion table's header is the strike-slip table's.
//
// The files are written whole and replaced as a set
// (base/replace_set.hpp): all temporaries are complete before the first is
// renamed, so a failed or interrupted run leaves every earlier table as it
// was and none half-written, and two runs at once leave one run's set.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/replacing_file.hpp"
#include "tables/green_rows.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

class green_table_writer final : public green_row_sink {
public:
  // Opens the three temporaries and writes the comment lines: `intro` (each
  // line without its "# "), then the description of the table's source, of
  // the frame and of the columns, then the header line. io_error when a file
  // cannot be written.
  green_table_writer(const std::array<std::string, 3>& path, const green_header& h,
                     const std::vector<std::string>& intro);
  // The same with the files of path that are not empty: the explosion table
  // (its rows from the records' ex values) and the source constants c
  // (tables/source_constants.hpp).
  green_table_writer(const green_table_files& path, const green_header& h, const std::vector<std::string>& intro,
                     const source_constants& c = {});
  ~green_table_writer();
  green_table_writer(const green_table_writer&) = delete;
  green_table_writer& operator=(const green_table_writer&) = delete;

  void rows(int first, int count, const green_record* records, const explosion_record* explosion) override;
  // Renames the three tables into place once all rows are written.
  void commit();

private:
  int nr_;
  int next_ = 0; // the depth row expected next
  int nzs_;
  int tables_ = 3; // 4 with the explosion table
  std::array<std::unique_ptr<replacing_file>, 4> file_;
  std::unique_ptr<replacing_file> constants_;
};

} // namespace korva
