/*
 * Lets Python step through a subtree lazily, with the state of the walk kept in the iterator
 * object itself. iterateElements fills a new object, next pulls from its Descendants until a name
 * matches, and release takes the C++ fields apart by hand. defineElementIterator has to run first,
 * since it sets the type that new iterators are allocated from.
 */
#include "elementIterator.h"

#include <new>
#include <utility>

#include "elementObject.h"

namespace py = pybind11;

namespace {

PyTypeObject* iteratorType = nullptr;  // held by the module

struct IteratorObject {
    PyObject_HEAD
    Descendants walk;
    std::string tag;
    bool anyTag;
};

PyObject* next(PyObject* self) {
    auto* iterator = reinterpret_cast<IteratorObject*>(self);
    try {
        while (ElementPtr element = iterator->walk.next())
            if (iterator->anyTag || element->name == iterator->tag) return wrapElement(element);
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    return nullptr;  // the end, with no error set
}

void release(PyObject* self) {
    auto* iterator = reinterpret_cast<IteratorObject*>(self);
    PyTypeObject* type = Py_TYPE(self);
    // These two were built by placement new in memory from PyObject_New, so nothing else would run
    // their destructors.
    iterator->walk.~Descendants();
    iterator->tag.~basic_string();
    type->tp_free(self);
    Py_DECREF(type);
}

}  // namespace

void defineElementIterator(py::module_& module) {
    PyType_Slot slots[] = {
        {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
        {Py_tp_iternext, reinterpret_cast<void*>(next)},
        {Py_tp_dealloc, reinterpret_cast<void*>(release)},
        {Py_tp_doc, const_cast<char*>("The elements that Element.iter walks, one at a time.")},
        {0, nullptr},
    };
    // Python code cannot instantiate the type: such an object would have a walk and a tag that
    // were never constructed.
    PyType_Spec typeSpec{"abx.ElementIterator", sizeof(IteratorObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots};
    PyObject* type = PyType_FromSpec(&typeSpec);
    if (type == nullptr) throw py::error_already_set();
    module.add_object("ElementIterator", type);
    iteratorType = reinterpret_cast<PyTypeObject*>(type);
}

py::object iterateElements(ElementPtr top, std::string tag) {
    Descendants walk(std::move(top));  // made first: only moves, which do not throw, follow
    IteratorObject* iterator = PyObject_New(IteratorObject, iteratorType);
    if (iterator == nullptr) throw py::error_already_set();
    new (&iterator->walk) Descendants(std::move(walk));
    // Compared here because the next line moves the tag's characters away.
    iterator->anyTag = tag == "*";
    new (&iterator->tag) std::string(std::move(tag));
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(iterator));
}
