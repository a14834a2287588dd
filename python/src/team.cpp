#include "team.hpp"

#include <pthread.h>

#include <string>
#include <vector>

#include <omp.h>

#include "app/threads.hpp"

namespace py = pybind11;

namespace korva::python {

namespace {

// Whether this thread's team has been prepared: a property of the thread, as
// the team the runtime keeps for it is. A fork copies it into the child's
// one thread, whose team the fork has lost.
thread_local bool team_ready = false;

void prepare_team() {
  if (team_ready) return;
  team_cap c;
  {
    // The probe creates and joins threads: other Python threads may run.
    py::gil_scoped_release free;
    c = cap_team();
  }
  team_ready = true;
  const std::string note = team_note(c);
  // A warning made an error (python -W error) is raised from the call.
  if (!note.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, ("korva: " + note).c_str(), 2) != 0)
    throw py::error_already_set();
}

extern "C" void one_thread_in_the_child() {
  // Only a thread that has had a team can have lost one.
  if (team_ready) omp_set_num_threads(1);
}

} // namespace

void prepare_teams_first(py::module_& m) {
  std::vector<std::string> names;
  for (const auto& item : m.attr("__dict__").cast<py::dict>())
    if (PyCFunction_Check(item.second.ptr())) names.push_back(item.first.cast<std::string>());
  for (const std::string& name : names) {
    const py::object f = m.attr(name.c_str());
    const py::object doc = f.attr("__doc__");
    m.attr(name.c_str()) = py::cpp_function(
        [f](const py::args& args, const py::kwargs& kwargs) {
          prepare_team();
          return f(*args, **kwargs);
        },
        py::name(name.c_str()), py::doc(doc.is_none() ? "" : doc.cast<std::string>().c_str()));
  }
  pthread_atfork(nullptr, nullptr, one_thread_in_the_child);
}

} // namespace korva::python
