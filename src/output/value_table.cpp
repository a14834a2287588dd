/*
 * Formats stations and their values as fixed-width text and hands it in large pieces to a
 * replacing_file. All arguments are checked before that file is opened, then the three header
 * lines go out, then one line per station, and the commit comes last.
 */
#include "output/value_table.hpp"

#include <memory>
#include <stdexcept>

#include "base/replacing_file.hpp"
#include "output/e12_4.hpp"
#include "output/headers.hpp"

namespace korva {

std::string value_header_line(const std::vector<std::string>& labels) {
  std::string line = "#   X_m         Y_m";
  for (const std::string& label : labels) {
    // Fields start at 16, 28, 40 and so on: after Y_m the size is 19, so 19 + 12 - 3 = 28. A label
    // under 12 characters leaves at least one blank before the next.
    line.resize(line.size() + 12 - (line.size() - 16) % 12, ' '); // to the start of the next field
    line += label;
  }
  return line;
}

void write_value_table(const std::string& path, const value_table& t, const stations& st,
                       std::span<const double> values) {
  const std::size_t k = t.labels.size();
  for (const std::string& label : t.labels)
    if (label.empty() || label.size() >= static_cast<std::size_t>(e12_4_width))
      throw std::invalid_argument("value table: the label '" + label + "' must have 1 to 11 characters");
  if (values.size() != k * static_cast<std::size_t>(st.count))
    throw std::invalid_argument("value table: " + std::to_string(values.size()) + " values for " +
                                std::to_string(st.count) + " stations of " + std::to_string(k) + " columns");

  replacing_file file(path);
  const std::string head = t.title + '\n' + input_name_line(t.input_name) + '\n' + value_header_line(t.labels) + '\n';
  file.write(head.data(), head.size());

  // Lines gathered in a fixed buffer and handed over in large pieces.
  const std::size_t longest = (k + 2) * static_cast<std::size_t>(e12_4_width) + 1;
  // Room for two lines at least, however many columns there are.
  const std::size_t chunk = std::max<std::size_t>(std::size_t(1) << 20, 2 * longest);
  const auto buffer = std::make_unique<char[]>(chunk);
  char* const begin = buffer.get();
  char* out = begin;
  for (std::int64_t i = 0; i < st.count; ++i) {
    out = put_e12_4(out, st.x[i]);
    out = put_e12_4(out, st.y[i]);
    for (std::size_t c = 0; c < k; ++c) out = put_e12_4(out, values[static_cast<std::size_t>(i) * k + c]);
    *out++ = '\n';
    // Flushing here keeps space for one longest line, so the loop above needs no bounds checks.
    if (static_cast<std::size_t>(out - begin) > chunk - longest) {
      file.write(begin, static_cast<std::size_t>(out - begin));
      out = begin;
    }
  }
  file.write(begin, static_cast<std::size_t>(out - begin));
  file.commit();
}

} // namespace korva
