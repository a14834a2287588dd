/*
 * Turns a text table of layers, or a list built in code, into a checked earth model with elastic
 * moduli. Reading gives each data line its own scanner and collects the four values. The collected
 * layers then pass through the same checking function that callers in code use, so both ways obey
 * one set of rules. The first fault met is thrown as io_error, and depth lookup relies on the
 * increasing tops established here.
 */
#include "generators/earth_model.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "base/errors.hpp"
#include "tables/grid_rules.hpp"
#include "text/scan.hpp"
#include "text/text_input.hpp"

namespace korva {

namespace {

// The values of one model line, read with the input file's value syntax.
class line_reader : public value_scanner {
public:
  // The scan pointers run over the reader's own copy of the line, not the caller's view. The file
  // name is held by reference and must outlive the reader.
  line_reader(std::string_view text, const std::string& file, long line) : text_(text), file_(file), line_(line) {
    p_ = text_.data();
    end_ = text_.data() + text_.size();
  }
  // Whatever follows the last value must be blanks or a '#' comment: a fifth
  // number (a quality factor, a thickness column of another format) is a sign
  // that the file means something else than it would be read as here.
  void expect_end(std::string_view after) {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    if (p_ == end_ || *p_ == '#') return;
    throw io_error(where() + ": expected the end of the line or a '#' comment after " + std::string(after) +
                   ", found " + quote_found(std::string_view(p_, static_cast<size_t>(end_ - p_))));
  }

protected:
  bool refill(const char*&) override { return false; }
  std::string where() const override { return file_ + ", line " + std::to_string(line_); }
  std::string_view end_name() const override { return "the end of the line"; }

private:
  std::string text_;
  const std::string& file_;
  long line_;
};

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string at(const std::string& name, long line) { return line > 0 ? name + ", line " + std::to_string(line) : name; }

} // namespace

int earth_model::layer_at(double z) const {
  // Stops before the first top deeper than z. With tops 0, 2000 and 30000, z = 1999 gives 0, z =
  // 2000 gives 1 and z = 50000 gives 2.
  int j = 0;
  while (j + 1 < static_cast<int>(layers.size()) && layers[static_cast<size_t>(j) + 1].top <= z) ++j;
  return j;
}

earth_model make_earth_model(std::string name, std::vector<earth_layer> layers) {
  if (layers.empty()) throw io_error(name + ": no layer: expected lines 'top_depth vp vs rho'");
  if (static_cast<int>(layers.size()) > max_earth_layers)
    throw io_error(at(name, layers[static_cast<size_t>(max_earth_layers)].line) + ": more than " +
                   std::to_string(max_earth_layers) + " layers");
  for (size_t j = 0; j < layers.size(); ++j) {
    earth_layer& l = layers[j];
    const std::string where = at(name, l.line) + ": layer " + std::to_string(j + 1) + ": ";
    if (j == 0 && l.top != 0)
      throw io_error(where + "the first layer's top must be at depth 0, found " + number(l.top));
    // Written as a negated comparison so that a NaN top fails too; the vs and rho tests below do
    // the same.
    if (j > 0 && !(l.top > layers[j - 1].top))
      throw io_error(where + "the tops must increase downwards: top " + number(l.top) + " is not below " +
                     number(layers[j - 1].top) + ", the top of the layer above");
    if (!(l.vs > 0)) throw io_error(where + "vs must be > 0, found " + number(l.vs));
    if (!(l.rho > 0)) throw io_error(where + "rho must be > 0, found " + number(l.rho));
    // For vp 3000, vs 1600 and rho 2200 this gives mu = 5.632e9 and lambda = 8.536e9.
    l.elastic.mu = l.rho * l.vs * l.vs;
    l.elastic.lambda = l.rho * (l.vp * l.vp - 2 * l.vs * l.vs);
    // The moduli decide whether the layer is rejected. The velocity test inside only picks the
    // wording, so the sqrt(4/3) rule is quoted just when it is broken.
    if (std::optional<std::string> fault = moduli_fault(l.elastic)) {
      // 3 lambda + 2 mu = rho (3 vp^2 - 4 vs^2): in the velocities a model is
      // written in, the rule is vp > vs sqrt(4/3).
      if (!(l.vp * l.vp > 4.0 / 3.0 * l.vs * l.vs))
        *fault += " (vp " + number(l.vp) + " with vs " + number(l.vs) +
                  ": vp must exceed vs sqrt(4/3) = " + number(l.vs * std::sqrt(4.0 / 3.0)) + ")";
      else
        *fault += " (from vp " + number(l.vp) + ", vs " + number(l.vs) + " and rho " + number(l.rho) + ")";
      throw io_error(where + *fault);
    }
  }
  return earth_model{std::move(name), std::move(layers)};
}

earth_model read_earth_model(const std::string& path) {
  text_input in(path);
  std::vector<earth_layer> layers;
  std::string_view line;
  while (in.next_line(line)) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    // The line holds at least one character here, so back() is defined. A trailing carriage return
    // would otherwise fail expect_end, which skips only blanks and tabs.
    if (line.back() == '\r') line.remove_suffix(1);
    const std::string layer = " of layer " + std::to_string(layers.size() + 1);
    line_reader r(line, in.name(), in.last_line());
    earth_layer l;
    l.line = in.last_line();
    l.top = r.read_real("top_depth" + layer);
    l.vp = r.read_real("vp" + layer);
    l.vs = r.read_real("vs" + layer);
    l.rho = r.read_real("rho" + layer);
    r.expect_end("rho" + layer);
    layers.push_back(l);
    // Stops with one layer more than allowed, not at the limit: make_earth_model needs that extra
    // entry to see the excess and name its line.
    if (static_cast<int>(layers.size()) > max_earth_layers) break;
  }
  return make_earth_model(in.name(), std::move(layers));
}

} // namespace korva
