// abx.ElementIterator, what Element.iter returns: a type of the module's own that walks a subtree.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "treeOperations.h"

// Makes the type and adds it to the module as ElementIterator.
void defineElementIterator(pybind11::module_& module);

// A new iterator over `top` and every element below it in document order; with `tag` not "*",
// those of that name.
pybind11::object iterateElements(ElementPtr top, std::string tag);
