#include "attributeDict.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "elementObject.h"
#include "typedValues.h"

namespace py = pybind11;
using abx::TypedElement;

namespace {

PyObject* dictClass = nullptr;  // abx.Attributes, held by the package
PyTypeObject* baseClass = nullptr;  // abx._abx.AttributeDict, its base, held by the module

// The dicts of abx.Attributes: a dict and the element whose attributes it holds, null once the
// element has gone. Used with the GIL.
struct OwnedDict {
    PyDictObject dict;
    TypedElement* owner;
};

OwnedDict* owned(PyObject* dict) { return reinterpret_cast<OwnedDict*>(dict); }

// A dict's release, and its class's reference then, which the dict's own release leaves.
void releaseDict(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyDict_Type.tp_dealloc(self);
    Py_DECREF(type);
}

void fill(PyObject* dict, const TypedElement& element) {
    for (const abx::TypedAttribute& attribute : element.attributes) {
        const py::object key = nameText(attribute.name());
        const py::object value = pythonValue(attribute);
        if (PyDict_SetItem(dict, key.ptr(), value.ptr()) != 0) throw py::error_already_set();
    }
}

// Called as an element goes, with the GIL held (every tree that has dicts is released by Python
// objects; an element goes only once its object has, which gave it its dict back): the dict
// becomes a plain one that nothing writes through.
void release(void* attachment) {
    PyObject* dict = static_cast<PyObject*>(attachment);
    owned(dict)->owner = nullptr;
    Py_DECREF(dict);
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
};

}  // namespace

void defineAttributeDicts(py::module_& module) {
    PyType_Slot slots[] = {
        {Py_tp_base, &PyDict_Type},
        {Py_tp_dealloc, reinterpret_cast<void*>(releaseDict)},
        {Py_tp_traverse, reinterpret_cast<void*>(PyDict_Type.tp_traverse)},
        {Py_tp_clear, reinterpret_cast<void*>(PyDict_Type.tp_clear)},
        {Py_tp_doc, const_cast<char*>("The base of abx.Attributes: a dict that knows its element.")},
        {0, nullptr},
    };
    PyType_Spec typeSpec{"abx._abx.AttributeDict", sizeof(OwnedDict), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC, slots};
    PyObject* type = PyType_FromSpec(&typeSpec);
    if (type == nullptr) throw py::error_already_set();
    module.add_object("AttributeDict", type);
    baseClass = reinterpret_cast<PyTypeObject*>(type);
    module.def("_use_attributes", [](py::handle attributesClass) {
        if (!PyType_Check(attributesClass.ptr()) ||
            !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(attributesClass.ptr()), baseClass))
            throw py::type_error("the class of the attribute dicts must derive from abx._abx.AttributeDict");
        Py_XDECREF(dictClass);
        dictClass = attributesClass.inc_ref().ptr();
        TypedElement::releaseAttachment = release;
    }, py::arg("cls"), "Makes cls the class of the elements' attribute dicts.");
}

py::object attributeDict(const std::shared_ptr<TypedElement>& element) {
    if (PyObject* held = heldDict(*element)) return py::reinterpret_borrow<py::object>(held);
    if (dictClass == nullptr) throw py::type_error("abx._abx is used without the package abx");
    py::object dict = py::reinterpret_steal<py::object>(PyObject_CallNoArgs(dictClass));
    if (!dict) throw py::error_already_set();
    fill(dict.ptr(), *element);
    // It holds only str keys and values of atomic types, so the cycle collector need not follow
    // it (a walk makes one for each element); a detached dict that takes another value is
    // followed again (see ownerOf).
    PyObject_GC_UnTrack(dict.ptr());
    owned(dict.ptr())->owner = element.get();
    holdDict(*element, dict.inc_ref().ptr());
    return dict;
}

void refreshAttributeDict(TypedElement& element) {
    PyObject* dict = heldDict(element);
    if (dict == nullptr) return;
    PyDict_Clear(dict);
    fill(dict, element);
}

void setAttributeEntry(TypedElement& element, const abx::TypedAttribute& attribute) {
    PyObject* dict = heldDict(element);
    if (dict == nullptr) return;
    const py::object key = nameText(attribute.name());
    const py::object value = pythonValue(attribute);
    if (PyDict_SetItem(dict, key.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

void dropAttributeEntry(TypedElement& element, const abx::TypedAttribute& attribute) {
    PyObject* dict = heldDict(element);
    if (dict == nullptr) return;
    if (PyDict_DelItem(dict, nameText(attribute.name()).ptr()) != 0)
        throw py::error_already_set();
}

TypedElement* ownerOf(py::handle dict) {
    if (!PyObject_TypeCheck(dict.ptr(), baseClass)) return nullptr;
    if (TypedElement* owner = owned(dict.ptr())->owner) return owner;
    if (!PyObject_GC_IsTracked(dict.ptr())) PyObject_GC_Track(dict.ptr());
    return nullptr;
}

py::object nameText(std::string_view bytes) {
    // Kept for the life of the process (never destroyed, so that no str is released after the
    // interpreter); names are few, and past the bound the table starts again.
    static auto& names = *new std::unordered_map<std::string, py::object, NameHash, std::equal_to<>>();
    if (const auto found = names.find(bytes); found != names.end()) return found->second;
    if (names.size() >= 1U << 16) names.clear();
    py::object text = textOf(bytes);
    names.emplace(std::string(bytes), text);
    return text;
}
