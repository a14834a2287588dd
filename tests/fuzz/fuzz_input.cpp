// Any bytes read as an input file must end in one of three ways: the records
// are complete, a fatal check refuses a value (stop_error), or the reading
// layer reports what it found where (io_error). A crash, a hang, a sanitizer
// report or any other exception is a fault of the reader.

#include <cstddef>
#include <cstdint>

#include "base/errors.hpp"
#include "input/problem.hpp"
#include "scratch_file.hpp"
#include "text/text_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static korva::fuzz::scratch_file file("korva-fuzz-input");
  file.write(data, size);
  try {
    korva::text_input in{file.path()};
    korva::discard_sink notes;
    korva::read_problem(in, notes);
  } catch (const korva::stop_error&) {
  } catch (const korva::io_error&) {}
  return 0;
}
