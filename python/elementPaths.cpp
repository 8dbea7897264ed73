#include "elementPaths.h"

#include <string>

#include "ElementPath.h"
#include "ElementPathTyped.h"
#include "typedValues.h"

namespace py = pybind11;

namespace {

// The tree of handles: each node is the slot that holds an element (its parent's, or the
// caller's for the top), so that what is selected comes back as the handle Python sees; an
// element held at two places is two nodes, as ElementTree walks it twice.
struct HandleTree {
    using Node = const ElementPtr*;
    std::string_view name(Node node) const { return (*node)->name; }
    template <typename Function>
    void forEachChild(Node node, Function&& function) const {
        for (const ElementPtr& child : (*node)->children) function(&child);
    }
    bool hasAttribute(Node node, std::string_view attribute) const { return typed.hasAttribute(node->get(), attribute); }
    bool attributeIs(Node node, std::string_view attribute, std::string_view value) const {
        return typed.attributeIs(node->get(), attribute, value);
    }
    abx::TypedPathTree typed;
};

[[noreturn]] void syntaxError(const std::string& message) {
    PyErr_SetString(PyExc_SyntaxError, message.c_str());
    throw py::error_already_set();
}

// Whether the predicate is one that ElementTree reads as a position below 1, which it refuses:
// [0], and [-N] (which the language reads as a child's name).
bool isPositionBelowOne(const abx::PathPredicate& predicate) {
    using Kind = abx::PathPredicate::Kind;
    if (predicate.kind == Kind::POSITION) return predicate.number == 0;
    if (predicate.kind != Kind::HAS_CHILD || predicate.name.size() < 2 || predicate.name.front() != '-') return false;
    return predicate.name.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

std::vector<ElementPtr> selectPath(const ElementPtr& top, py::handle path) {
    std::string spelled = bytesOf(path, "a path");
    if (spelled.empty()) return {};  // as ElementTree: an empty path names nothing
    // ElementTree refuses "/" and "//" at the start on an element, and reads a "/" at the end as "/*".
    if (spelled.front() == '/') syntaxError("cannot use absolute path on element");
    if (spelled.back() == '/') spelled += '*';
    abx::ElementPath parsed;
    try {
        parsed = abx::ElementPath::parse(spelled, /*allowAttribute=*/false);
    } catch (const abx::PathError& error) {
        syntaxError(error.what());
    }
    for (const abx::PathStep& step : parsed.steps)
        for (const abx::PathPredicate& predicate : step.predicates)
            if (isPositionBelowOne(predicate)) syntaxError("XPath position >= 1 expected");
    const std::vector<const ElementPtr*> found = abx::selectElements(parsed, HandleTree{}, &top);
    std::vector<ElementPtr> handles;
    handles.reserve(found.size());
    for (const ElementPtr* slot : found) handles.push_back(*slot);
    return handles;
}
