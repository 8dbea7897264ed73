/*
 * Gives a TypedElement its Python face and keeps the two tied together through one pointer, the
 * element's attachment. That pointer is null, the attribute dict, or the tagged address of the
 * live object, which then holds the dict in the element's place. create and wrapElement set up
 * this state through attach, and release undoes it, so the dict outlives the object. heldDict and
 * holdDict hide from callers which of the two places is in use. defineElementType must run before
 * an element can be wrapped.
 */
#include "elementObject.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <structmember.h>

#include "attributeDict.h"
#include "typedValues.h"
#include "typedView.h"

namespace py = pybind11;
using abx::TypedElement;

namespace {

PyTypeObject* elementType = nullptr;  // held by the module

constexpr std::uintptr_t VIEW_TAG = 1;  // objects are aligned: the lowest bit of their address is free

// Gives the live object, or null when the attachment is empty or an untagged dict. Other code has
// to ask here before it reads the attachment as a pointer, because a tagged address is one more
// than the real one.
ElementObject* viewOf(const TypedElement& element) {
    const auto bits = reinterpret_cast<std::uintptr_t>(element.attachment);
    return (bits & VIEW_TAG) != 0 ? reinterpret_cast<ElementObject*>(bits & ~VIEW_TAG) : nullptr;
}

// Makes `object` the element's one object; the dict the element held is the object's now.
void attach(ElementObject* object) {
    TypedElement& element = *object->element;
    // Read before the next line overwrites it. The attachment must be a dict or null at this
    // point, so attach is called only for a new element or for one where viewOf found no object.
    object->dict = static_cast<PyObject*>(element.attachment);
    element.attachment = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(object) | VIEW_TAG);
}

// Runs body (which returns a new reference, or an int for a setter), with a C++ exception made
// the Python error that pybind11 makes of it.
template <typename Result, typename Body>
Result guarded(Result failed, Body body) {
    try {
        return body();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (...) {
        // The module's own translators are tried first, then those that pybind11 modules share.
        // One that handles the exception leaves a Python error set, as the failed result requires.
        if (!py::detail::apply_exception_translators(py::detail::get_local_internals().registered_exception_translators) &&
            !py::detail::apply_exception_translators(py::detail::get_internals().registered_exception_translators))
            PyErr_SetString(PyExc_SystemError, "an exception escaped the translators");
    }
    return failed;
}

// The element is there from __new__ on, so the other slots can use it without a null check even
// when a subclass never calls __init__. The type may be such a subclass, hence tp_alloc, which
// allocates that type's own size.
PyObject* create(PyTypeObject* type, PyObject*, PyObject*) {
    return guarded<PyObject*>(nullptr, [type] {
        auto element = std::make_shared<TypedElement>();  // before the object: nothing to undo when it fails
        PyObject* made = type->tp_alloc(type, 0);
        if (made == nullptr) return made;
        auto* object = reinterpret_cast<ElementObject*>(made);
        new (&object->element) ElementPtr(std::move(element));
        object->weakrefs = nullptr;
        attach(object);
        return made;
    });
}

int initialize(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded(-1, [&] {
        initializeElement(*reinterpret_cast<ElementObject*>(self)->element, args, kwargs);
        return 0;
    });
}

void release(PyObject* self) {
    auto* object = reinterpret_cast<ElementObject*>(self);
    // Fetched first because self is freed before the type's reference is dropped; an instance of a
    // heap type owns one such reference.
    PyTypeObject* type = Py_TYPE(self);
    // The element takes its dict back first: a weak reference's callback may ask for the element
    // again, through its parent, and gets a new object then.
    object->element->attachment = object->dict;
    if (object->weakrefs != nullptr) PyObject_ClearWeakRefs(self);
    object->element.~ElementPtr();
    type->tp_free(self);
    Py_DECREF(type);
}

TypedElement& elementIn(PyObject* self) { return *reinterpret_cast<ElementObject*>(self)->element; }

PyObject* textOrNone(const abx::OptionalText& text) {
    if (!text) Py_RETURN_NONE;
    return textOf(*text).release().ptr();
}

// A property's setter: deleting one is refused, as ElementTree's C elements refuse it.
template <typename Assign>
int assigned(PyObject* value, const char* name, Assign assign) {
    if (value == nullptr) {
        PyErr_Format(PyExc_AttributeError, "can't delete %s", name);
        return -1;
    }
    return guarded(-1, [&] {
        assign(py::reinterpret_borrow<py::object>(value));
        return 0;
    });
}

PyObject* getTag(PyObject* self, void*) {
    return guarded<PyObject*>(nullptr, [self] { return nameText(elementIn(self).name).release().ptr(); });
}
int setTag(PyObject* self, PyObject* value, void*) {
    // bytesOf throws for a value that is not a str or is too long, before the assignment, so the
    // old name stays.
    return assigned(value, "tag", [self](const py::object& tag) { elementIn(self).name = bytesOf(tag, "a tag"); });
}
PyObject* getText(PyObject* self, void*) { return guarded<PyObject*>(nullptr, [self] { return textOrNone(elementIn(self).text); }); }
int setText(PyObject* self, PyObject* value, void*) {
    return assigned(value, "text", [self](const py::object& text) { assignText(elementIn(self).text, text, "a text"); });
}
PyObject* getTail(PyObject* self, void*) { return guarded<PyObject*>(nullptr, [self] { return textOrNone(elementIn(self).tail); }); }
int setTail(PyObject* self, PyObject* value, void*) {
    return assigned(value, "tail", [self](const py::object& tail) { assignText(elementIn(self).tail, tail, "a tail"); });
}
PyObject* getAttrib(PyObject* self, void*) {
    auto* object = reinterpret_cast<ElementObject*>(self);
    // The usual case in a walk: no C++ that could throw runs here, so guarded is not needed.
    if (object->dict != nullptr) return Py_NewRef(object->dict);
    return guarded<PyObject*>(nullptr, [object] { return attributeDict(object->element).release().ptr(); });
}
int setAttrib(PyObject* self, PyObject* value, void*) {
    return assigned(value, "attrib", [self](const py::object& values) { assignAttributes(elementIn(self), values); });
}

// Has static storage because the type and its property descriptors go on pointing into this table
// after defineElementType returns.
PyGetSetDef properties[] = {
    {"tag", getTag, setTag, "The element's name, a str.", nullptr},
    {"text", getText, setText, "The character data before the first child, a str or None.", nullptr},
    {"tail", getTail, setTail, "The character data after this element inside its parent, a str or None.", nullptr},
    {"attrib", getAttrib, setAttrib, "The attribute values by name, an abx.Attributes (a dict) kept with the element.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// PyType_FromSpec takes from this special member where the list of weak references lies in the
// object; without it weakref.ref would refuse an Element.
PyMemberDef members[] = {
    {"__weaklistoffset__", T_PYSSIZET, offsetof(ElementObject, weakrefs), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

}  // namespace

PyTypeObject* defineElementType(py::module_& module) {
    PyType_Slot slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(create)},
        {Py_tp_init, reinterpret_cast<void*>(initialize)},
        {Py_tp_dealloc, reinterpret_cast<void*>(release)},
        {Py_tp_getset, properties},
        {Py_tp_members, members},
        {0, nullptr},
    };
    PyType_Spec typeSpec{"abx.Element", sizeof(ElementObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, slots};
    PyObject* type = PyType_FromSpec(&typeSpec);
    if (type == nullptr) throw py::error_already_set();
    module.add_object("Element", type);  // the module holds the reference that PyType_FromSpec gave
    elementType = reinterpret_cast<PyTypeObject*>(type);
    return elementType;
}

// While an object lives, wrapping its element again gives that same object, so `is` works between
// two look-ups. Once it has gone, the new one is a plain Element, even if the earlier one was of a
// Python subclass.
PyObject* wrapElement(const ElementPtr& element) {
    if (!element) Py_RETURN_NONE;
    if (ElementObject* live = viewOf(*element)) return Py_NewRef(reinterpret_cast<PyObject*>(live));
    ElementObject* object = PyObject_New(ElementObject, elementType);
    if (object == nullptr) throw py::error_already_set();
    // PyObject_New leaves the fields raw, so the pointer is constructed in place, not assigned,
    // and weakrefs is cleared; attach fills in the dict.
    new (&object->element) ElementPtr(element);
    object->weakrefs = nullptr;
    attach(object);
    return reinterpret_cast<PyObject*>(object);
}

// Instances of subclasses pass the check too. The result points into the object, so it is good
// only while the caller keeps the object alive.
const ElementPtr* elementOf(PyObject* object) {
    if (elementType == nullptr || !PyObject_TypeCheck(object, elementType)) return nullptr;
    return &reinterpret_cast<ElementObject*>(object)->element;
}

PyObject* heldDict(const TypedElement& element) {
    if (const ElementObject* view = viewOf(element)) return view->dict;
    return static_cast<PyObject*>(element.attachment);
}

// Only stores the pointer: the reference passes to the holder, and a dict already there is not
// released, so a caller that replaces one has to see to it.
void holdDict(TypedElement& element, PyObject* dict) {
    if (ElementObject* view = viewOf(element)) view->dict = dict;
    else element.attachment = dict;
}
