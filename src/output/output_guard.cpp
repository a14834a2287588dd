/*
 * Checks a run's outputs before it computes, creating nothing. The identities of the files read
 * are gathered first; each output is then tested for being writable and compared with those files
 * and with the outputs before it. The first problem found ends the check with an io_error.
 */
#include "output/output_guard.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "base/errors.hpp"
#include "output/paths.hpp"

namespace korva {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw io_error("cannot write '" + path + "': " + why);
}

// Appending an empty component gives both paths a trailing slash, so "out", "./out" and "out/"
// compare equal. The comparison is textual and resolves no links.
bool same_directory(const std::string& a, const std::string& b) {
  return fs::path(a).lexically_normal() / "" == fs::path(b).lexically_normal() / "";
}

// A directory not there yet can be made where its nearest existing ancestor
// is a directory that this user may write and search.
void check_makeable(const std::string& dir) {
  fs::path at = fs::path(dir).lexically_normal();
  std::error_code ec;
  while (!at.empty() && !fs::exists(at, ec)) at = at.parent_path();
  // A relative path with no existing part, such as "a/b", climbs to the empty path, which stands
  // for the current directory.
  const std::string ancestor = at.empty() ? "." : at.string();
  const std::string cannot = "cannot make the directory '" + dir + "': '" + ancestor + "' ";
  if (!fs::is_directory(ancestor, ec)) throw io_error(cannot + "is not a directory");
  if (::access(ancestor.c_str(), W_OK | X_OK) != 0) throw io_error(cannot + "is not writable: " + std::strerror(errno));
}

// The makeable test applies only to a file directly in made_directory while that does not exist;
// otherwise check_writable decides.
void check_one(const std::string& path, const std::string& made_directory) {
  if (path.empty() || path.back() == '/') refuse(path, "the file name is empty");
  std::error_code ec;
  if (!made_directory.empty() && same_directory(holding_directory(path), made_directory) &&
      !fs::exists(made_directory, ec))
    check_makeable(made_directory);
  else
    check_writable(path);
}

[[noreturn]] void clash(const named_file& out, const named_file& other) {
  throw io_error("cannot write '" + out.path + "' (" + out.what + "): it is " + other.what + " '" + other.path + "'");
}

} // namespace

void check_outputs(const std::vector<named_file>& outputs, const std::vector<named_file>& reads,
                   const std::string& made_directory) {
  // Runs parallel to reads, as out_ids does to outputs, so an index found here also names the
  // clashing file.
  std::vector<file_identity> read_ids;
  for (const named_file& r : reads) read_ids.push_back(identity_of(r.path));
  std::vector<file_identity> out_ids;
  for (const named_file& out : outputs) {
    check_one(out.path, made_directory);
    const file_identity id = identity_of(out.path);
    for (std::size_t r = 0; r < reads.size(); ++r)
      if (same_file(id, read_ids[r])) clash(out, reads[r]);
    for (std::size_t j = 0; j < out_ids.size(); ++j)
      if (same_file(id, out_ids[j])) clash(out, outputs[j]);
    // Added after the comparisons, so an output is never compared with itself.
    out_ids.push_back(id);
  }
}

} // namespace korva
