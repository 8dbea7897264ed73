// The typed view of a stream in the module: abx.Element, abx.parse and abx.serialize.
#pragma once

#include <pybind11/pybind11.h>

// Adds them to the module, which already holds DecodeError.
void defineTypedView(pybind11::module_& module);
