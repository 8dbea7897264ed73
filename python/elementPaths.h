// The module's find, findall, findtext and iterfind: the library's path language over the
// elements that an Element holds.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "treeOperations.h"

// The elements that `path` (a str) selects below `top`, in ElementTree's order, each as the
// handle its parent holds. Raises SyntaxError, as ElementTree does, for a path that the
// language does not read and for an absolute one.
std::vector<ElementPtr> selectPath(const ElementPtr& top, pybind11::handle path);
