// The typed view of a stream in the module: abx.Element's methods, abx.parse and abx.serialize.
#pragma once

#include <pybind11/pybind11.h>

#include "TypedDocument.h"

// Adds them to the module, which already holds DecodeError.
void defineTypedView(pybind11::module_& module);

// What the Element type's own slots do: Element(tag, attrib=None, text=None, **extra) on an
// element; element.attrib = values; element.text = value (or tail; None for none).
void initializeElement(abx::TypedElement& element, pybind11::handle args, pybind11::handle kwargs);
void assignAttributes(abx::TypedElement& element, const pybind11::object& values);
void assignText(abx::OptionalText& text, const pybind11::object& value, const char* what);
