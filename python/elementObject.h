// abx.Element as a type of the module's own (a CPython type object): one object for each element
// while Python holds it, found from the element itself, and pybind11's conversions of elements.
#pragma once

#include <pybind11/pybind11.h>

#include "treeOperations.h"

// The Python object of an element: it holds the element, and while it lives the element holds a
// tagged pointer to it (TypedElement::attachment with its lowest bit set) and it holds the
// element's attribute dict, which goes back to the element when it goes.
struct ElementObject {
    PyObject_HEAD
    ElementPtr element;
    PyObject* dict;  // the element's abx.Attributes, owned; null until asked for
    PyObject* weakrefs;
};

// Makes the type (with its slots: creation, the properties tag, text, tail and attrib, and
// release) and adds it to the module as Element; the module adds its methods to it.
PyTypeObject* defineElementType(pybind11::module_& module);

// A new reference to the element's object (the one that lives, or a new one); None for null.
PyObject* wrapElement(const ElementPtr& element);
// The object's element, or null when it is not an Element.
const ElementPtr* elementOf(PyObject* object);

// The attribute dict that the element holds (through its object while it has one), borrowed or
// null, and the place for a new one, owned.
PyObject* heldDict(const abx::TypedElement& element);
void holdDict(abx::TypedElement& element, PyObject* dict);

namespace pybind11::detail {

// An Element to and from ElementPtr (None is null) and to a reference of its element.
template <>
class type_caster<ElementPtr> {
public:
    PYBIND11_TYPE_CASTER(ElementPtr, const_name("Element"));
    bool load(handle source, bool) {
        if (source.is_none()) {
            value = nullptr;
            return true;
        }
        const ElementPtr* held = elementOf(source.ptr());
        if (held == nullptr) return false;
        value = *held;
        return true;
    }
    static handle cast(const ElementPtr& element, return_value_policy, handle) { return wrapElement(element); }
};

template <>
class type_caster<abx::TypedElement> {
public:
    static constexpr auto name = const_name("Element");
    bool load(handle source, bool) {
        const ElementPtr* held = elementOf(source.ptr());
        element = held != nullptr ? held->get() : nullptr;
        return element != nullptr;
    }
    template <typename T>
    using cast_op_type = abx::TypedElement&;
    operator abx::TypedElement&() { return *element; }

private:
    abx::TypedElement* element = nullptr;
};

}  // namespace pybind11::detail
