#pragma once
// The parts of the module, each adding its functions to it.

#include <pybind11/pybind11.h>

namespace korva::python {

void bind_okada(pybind11::module_& m);
void bind_layered(pybind11::module_& m);
void bind_run(pybind11::module_& m);
void bind_coulomb(pybind11::module_& m);
void bind_patches(pybind11::module_& m);
void bind_scene(pybind11::module_& m);
void bind_store(pybind11::module_& m);
void bind_store_layered(pybind11::module_& m);
void bind_normal_equations(pybind11::module_& m);

} // namespace korva::python
