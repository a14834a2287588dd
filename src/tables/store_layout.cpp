/*
 * Builds the names source by source: three sources of seven names, two of three and one pad make
 * 28.
 */
#include "tables/store_layout.hpp"

namespace korva {

std::string store_place_columns(int place) {
  const char* f[] = {"uz", "ur", "ezz", "err", "ett", "ezr", "uzr"};
  const char* g[] = {"ut", "ert", "ezt"};
  std::string out;
  auto add = [&](const std::string& name) { out += (out.empty() ? "" : ",") + name; };
  for (const char* source : {"ss", "ds", "cl"})
    for (const char* c : f) add(std::string(source) + "_" + c);
  for (const char* source : {"ss", "ds"})
    for (const char* c : g) add(std::string(source) + "_" + c);
  add("pad");
  if (place > 28) {
    // Cuts the four characters of ",pad", leaving 27 names; seven more and two pads make 36.
    out.resize(out.size() - 4); // the explosion's columns take the padding's place
    for (const char* c : f) add(std::string("ex_") + c);
    add("pad");
    add("pad");
  }
  return out;
}

} // namespace korva
