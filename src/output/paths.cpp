/*
 * Turns the fixed-width directory and file name fields into paths, tests whether a path can be
 * written, and decides when two paths mean the same file. identity_of reduces a path to a
 * comparable value and same_file compares two of them; the writability test asks the file system
 * but changes nothing.
 */
#include "output/paths.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.hpp"
#include "base/replacing_file.hpp"

namespace korva {

// A name that fills its field is refused like one with a leading blank.
std::string_view output_directory(const name80& outdir) {
  if (outdir.front() == ' ' || fills_field(outdir)) throw stop_error(" Error in kormain: wrong for output directory!");
  return trimmed(outdir);
}

// Runs output_directory only for its test and rethrows its error with the file, the line and the
// reason that applied.
void check_output_directory(const name80& outdir, const std::string& file, long line) {
  try {
    output_directory(outdir);
  } catch (const stop_error& e) {
    const std::string name = "the output directory (record 3) '" + std::string(trimmed(outdir)) + "'";
    throw with_context(e,
                       {file, line,
                        outdir.front() == ' '
                            ? name + " begins with a blank; the name must begin in its first column"
                            : name + " fills the 80 columns of its field; a directory name must end before column 80",
                        0});
  }
}

// No separator is inserted: "out/" and "d.dat" give "out/d.dat", so the directory must bring its
// own slash.
std::string table_path(std::string_view directory, const name80& outfile) {
  std::string path(directory);
  path += trimmed(outfile);
  return path;
}

// "d.dat" gives ".", "/d.dat" gives "/", and "out/d.dat" gives "out".
std::string holding_directory(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void check_writable(const std::string& path) {
  auto refuse = [&](const std::string& why) { throw io_error("cannot write '" + path + "': " + why); };
  const destination dest = destination_of(path);
  // Writing in place adds no temporary file, so permission on the target itself is enough and the
  // directory is not tested.
  if (dest.in_place) {
    if (::access(path.c_str(), W_OK) != 0) refuse(std::strerror(errno));
    return;
  }
  const std::string dir = holding_directory(dest.file);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) refuse("directory '" + dir + "': " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) refuse("'" + dir + "' is not a directory");
  // Write permission to add the temporary file and search permission to reach it.
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    refuse("directory '" + dir + "' is not writable: " + std::strerror(errno));
  // A failing stat is no error here: the file may simply not exist yet.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) refuse("it is a directory");
  if (std::string why = replace_refusal(dest); !why.empty()) refuse(why);
}

file_identity identity_of(const std::string& path) {
  file_identity id;
  struct stat st {};
  // stat follows links, so a link and its target get the same identity.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) {
      id.what = file_identity::kind::file;
      // Inode numbers are unique only within one device, so both are kept.
      id.device = static_cast<unsigned long long>(st.st_dev);
      id.inode = static_cast<unsigned long long>(st.st_ino);
    }
    return id;
  }
  // Nothing there yet (or a dangling link, which a table replaces): the
  // directories that exist are resolved, the rest is taken as written.
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  // If resolving fails, the path is only made absolute and tidied as text.
  if (ec) resolved = std::filesystem::absolute(path, ec).lexically_normal();
  id.what = file_identity::kind::future;
  id.resolved = resolved.string();
  return id;
}

bool same_file(const file_identity& a, const file_identity& b) {
  using kind = file_identity::kind;
  // Different kinds never match, and neither do two of kind other, which lets several outputs
  // share a device.
  if (a.what != b.what || a.what == kind::other) return false;
  if (a.what == kind::file) return a.device == b.device && a.inode == b.inode;
  return a.resolved == b.resolved;
}

} // namespace korva
