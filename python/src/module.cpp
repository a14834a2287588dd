// The extension module korva._core: the library's routes, tables, runs and
// Coulomb stress for numpy arrays. The package korva (python/korva) wraps it
// with the documented interface.
//
// Failures become Python exceptions, never an end of the interpreter: the
// library's fatal checks (stop_error) and invalid arguments are ValueError,
// its reading and writing failures (io_error, whose text names the file)
// OSError. Every argument is checked before a computation starts; Ctrl-C
// stops a long computation and raises KeyboardInterrupt (interrupt.hpp). The
// threads of each computation are capped at what can be created, and the
// child of a fork computes on one thread (team.hpp).

#include <pybind11/pybind11.h>

#include <string>

#include "bindings.hpp"
#include "interrupt.hpp"
#include "team.hpp"

#include "base/errors.hpp"

namespace py = pybind11;

PYBIND11_MODULE(_core, m) {
  m.doc() = "korva's C++ library; use the package korva, which documents it";
  m.attr("__version__") = KORVA_VERSION;
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const korva::stop_error& e) {
      // The program's messages lead with a blank.
      std::string text = e.what();
      text.erase(0, text.find_first_not_of(' '));
      // Where the value was read, when the check knows it: a second line.
      if (e.context) text += "\n" + korva::context_text(*e.context);
      PyErr_SetString(PyExc_ValueError, text.c_str());
    } catch (const korva::io_error& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const korva::python::interrupted&) {
      korva::python::raise_interrupted();
    }
  });
  korva::python::bind_okada(m);
  korva::python::bind_layered(m);
  korva::python::bind_run(m);
  korva::python::bind_coulomb(m);
  korva::python::bind_patches(m);
  korva::python::bind_scene(m);
  korva::python::bind_store(m);
  korva::python::bind_store_layered(m);
  korva::python::bind_normal_equations(m);
  korva::python::prepare_teams_first(m);
}
