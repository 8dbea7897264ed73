#include "typedView.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "BytesView.h"
#include "TypedDocument.h"
#include "typedValues.h"

namespace py = pybind11;
using abx::TypedAttribute;
using abx::TypedElement;
using ElementPtr = std::shared_ptr<TypedElement>;

namespace {

PyObject* decodeErrorType = nullptr;  // abx.DecodeError, held by the module

// Live views of an element's attributes: their values, and their types.
struct Attributes {
    ElementPtr element;
};
struct Types {
    ElementPtr element;
};

std::string nameOf(py::handle key) { return bytesOf(key, "an attribute name"); }

TypedAttribute* findAttribute(TypedElement& element, const std::string& name) {
    for (TypedAttribute& attribute : element.attributes)
        if (attribute.name == name) return &attribute;
    return nullptr;
}

TypedAttribute& attributeAt(TypedElement& element, py::handle key) {
    TypedAttribute* found = findAttribute(element, nameOf(key));
    if (found == nullptr) {
        PyErr_SetObject(PyExc_KeyError, key.ptr());
        throw py::error_already_set();
    }
    return *found;
}

void setAttribute(TypedElement& element, py::handle key, py::handle value, std::optional<abx::DataType> forced) {
    std::string name = nameOf(key);
    if (TypedAttribute* found = findAttribute(element, name)) return assignValue(*found, value, forced);
    TypedAttribute added{std::move(name), abx::DataType::NO_TYPE, {}};
    assignValue(added, value, forced);
    element.attributes.push_back(std::move(added));
}

void deleteAttribute(TypedElement& element, py::handle key) {
    const TypedAttribute& found = attributeAt(element, key);
    element.attributes.erase(element.attributes.begin() + (&found - element.attributes.data()));
}

py::object typeOf(const TypedAttribute& attribute) { return py::str(typeName(attribute.type)); }

// Each attribute's name and valueOf(attribute), in order.
template <py::object (*valueOf)(const TypedAttribute&)>
py::dict dictOf(const TypedElement& element) {
    py::dict values;
    for (const TypedAttribute& attribute : element.attributes) values[textOf(attribute.name)] = valueOf(attribute);
    return values;
}

template <py::object (*valueOf)(const TypedAttribute&)>
py::object valueOr(TypedElement& element, py::handle key, const py::object& otherwise) {
    const TypedAttribute* found = findAttribute(element, nameOf(key));
    return found ? valueOf(*found) : otherwise;
}

// The methods of a read-only mapping from the element's attribute names to valueOf(attribute).
template <typename View, py::object (*valueOf)(const TypedAttribute&)>
void defineMapping(py::class_<View>& view) {
    view.def("__getitem__", [](const View& of, py::handle key) { return valueOf(attributeAt(*of.element, key)); })
        .def("__len__", [](const View& of) { return of.element->attributes.size(); })
        .def("__iter__", [](const View& of) { return py::iter(dictOf<valueOf>(*of.element)); })
        .def("__contains__", [](const View& of, py::handle key) {
            return PyUnicode_Check(key.ptr()) && findAttribute(*of.element, nameOf(key)) != nullptr;
        })
        .def("__eq__", [](const View& of, py::handle other) { return dictOf<valueOf>(*of.element).equal(other); })
        .def("__repr__", [](const View& of) { return py::repr(dictOf<valueOf>(*of.element)); })
        .def("get", [](const View& of, py::handle key, const py::object& otherwise) {
            return valueOr<valueOf>(*of.element, key, otherwise);
        }, py::arg("key"), py::arg("default") = py::none())
        .def("keys", [](const View& of) { return dictOf<valueOf>(*of.element).attr("keys")(); })
        .def("values", [](const View& of) { return dictOf<valueOf>(*of.element).attr("values")(); })
        .def("items", [](const View& of) { return dictOf<valueOf>(*of.element).attr("items")(); });
}

std::optional<abx::DataType> typeOption(const py::object& type) {
    if (type.is_none()) return std::nullopt;
    return typeNamed(bytesOf(type, "a type"));
}

std::size_t childIndex(const TypedElement& element, std::ptrdiff_t index, bool forInsert = false) {
    const auto size = static_cast<std::ptrdiff_t>(element.children.size());
    if (index < 0) index += size;
    if (forInsert) return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index, 0, size));
    if (index < 0 || index >= size) throw py::index_error("child index out of range");
    return static_cast<std::size_t>(index);
}

ElementPtr checkedChild(const ElementPtr& child) {
    if (!child) throw py::type_error("a child must be an Element, not None");
    return child;
}

py::list listOf(const std::vector<ElementPtr>& elements) {
    py::list list(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) list[i] = py::cast(elements[i]);
    return list;
}

// The element and everything below it, in document order, matching tag (empty: every element).
std::vector<ElementPtr> descendants(const ElementPtr& top, std::string_view tag, bool withTop) {
    std::vector<ElementPtr> found;
    std::vector<const ElementPtr*> pending{&top};
    while (!pending.empty()) {
        const ElementPtr& element = *pending.back();
        pending.pop_back();
        if ((withTop || &element != &top) && (tag.empty() || element->name == tag)) found.push_back(element);
        for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) pending.push_back(&*child);
    }
    return found;
}

// The elements that an ElementTree path of tags names from `top`: steps separated by "/", each a
// tag or "*" (any element), "." (the element itself) or empty ("//": at any depth below).
std::vector<ElementPtr> select(const ElementPtr& top, const py::object& path) {
    const std::string spelled = bytesOf(path, "a path");
    if (spelled.empty() || spelled.front() == '/' || spelled.back() == '/' ||
        spelled.find_first_of("[]@()") != std::string::npos)
        throw py::value_error("unsupported path " + py::repr(path).cast<std::string>() +
                              ": steps of tags, '*', '.' and '//' only, relative to the element");
    std::vector<ElementPtr> current{top};
    bool atAnyDepth = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(spelled.find('/', start), spelled.size());
        const std::string_view step = std::string_view(spelled).substr(start, end - start);
        if (step.empty()) {
            atAnyDepth = true;
        } else if (step == "..") {
            throw py::value_error("unsupported path " + py::repr(path).cast<std::string>() + ": an element knows no parent");
        } else if (step != "." || atAnyDepth) {
            const std::string_view tag = step == "*" || step == "." ? std::string_view() : step;
            std::vector<ElementPtr> next;
            std::unordered_set<const TypedElement*> seen;
            for (const ElementPtr& element : current) {
                const auto add = [&](const ElementPtr& found) {
                    if (seen.insert(found.get()).second) next.push_back(found);
                };
                if (atAnyDepth) {
                    for (const ElementPtr& found : descendants(element, tag, step == ".")) add(found);
                } else {
                    for (const ElementPtr& child : element->children)
                        if (tag.empty() || child->name == tag) add(child);
                }
            }
            current = std::move(next);
            atAnyDepth = false;
        }
        if (end == spelled.size()) return current;
        start = end + 1;
    }
}

ElementPtr parse(const py::object& data) {
    const BytesView view(data);
    const py::gil_scoped_release released;
    return abx::parseTyped(view.bytes());
}

py::bytes serialize(const ElementPtr& root) {
    const TypedElement& top = *checkedChild(root);
    std::string stream;
    {
        const py::gil_scoped_release released;
        stream = abx::serializeTyped(top);
    }
    return py::bytes(stream);
}

constexpr const char* ELEMENT_DOC = R"(An element of a stream with typed attribute values, in the manner of xml.etree.ElementTree.Element.

Element(tag, attrib=None, text=None) makes one; abx.parse gives a stream's root.

tag and text are str (text: the non-blank character data joined, as pelorin joins it, "" for
none; abx.serialize writes it in front of the children). Names, values and text are bytes in a
stream: they are decoded as UTF-8, and bytes that are not UTF-8 come back as lone surrogates
(errors="surrogateescape"), so every stream reads and writes back unchanged.

attrib maps attribute names to Python values by type, in the order of the stream; types maps
them to their exact types. Both are live views: element.attrib["n"] = 5 changes the element.

    stream type                   Python value           abx type name
    NULL_VALUE                    None                   NULL
    STRING, INTERNED_STRING       str                    STRING, INTERNED_STRING
    HEX_BYTES, BASE64_BYTES       bytes                  BYTES_HEX, BYTES_BASE64
    INT, LONG                     int (signed)           INT, LONG
    HEX_INT, HEX_LONG             int (the unsigned bit pattern, 0 to 2**32-1 or 2**64-1)
                                                         INT_HEX, LONG_HEX
    FLOAT, DOUBLE                 float (every bit)      FLOAT, DOUBLE
    TRUE_VALUE, FALSE_VALUE       bool                   BOOLEAN

A value assigned keeps the attribute's type where the type takes it: an int any integer type and
FLOAT and DOUBLE, a float FLOAT and DOUBLE, a str both string types, a bytes-like object both byte
types, a bool BOOLEAN, None NULL. Otherwise (and for a new attribute) it takes its natural type:
None NULL, bool BOOLEAN, int INT (LONG beyond 32 bits), float DOUBLE, str STRING, bytes-like
BYTES_BASE64. element.set(name, value, type="LONG_HEX") names the type instead.
A value of no such kind raises TypeError; an integer out of the type's range (INT: -2**31 to
2**31-1, INT_HEX: -2**31 to 2**32-1, LONG: -2**63 to 2**63-1, LONG_HEX: -2**63 to 2**64-1; a
negative value of a hex type is stored as its two's complement), a finite float beyond FLOAT's
range, and a str or bytes of more than 65535 bytes raise ValueError naming the attribute.

Children: len(element), element[i] (slices too), iteration, element[i] = child, del element[i],
append, extend, insert, remove. find, findall, findtext and iter take tags as ElementTree does:
a path of steps separated by "/", each a tag, "*" (any element) or "." (the element itself),
and "//" for any depth below ("item", "*/item", ".//item"); predicates ([...]) are not offered.
An element may be the child of several parents; it must not end up inside itself.)";

constexpr const char* PARSE_DOC = R"(Reads an Android Binary XML stream into Elements with typed attribute values.

data is any bytes-like object, read where it is, without a copy, with the GIL released; it must
not be changed while it is read. The document is decoded as pelorin decodes it: attributes in
order of first appearance (a name given twice keeps its place and takes the later value), the
non-blank text of each element joined, every other token passed over. A stream with several
top-level elements is refused.

abx.serialize(abx.parse(s)) == s for every stream that the model carries: one that names its
strings in one table in order of first appearance (as vantrel and abx.serialize write it), with
no name given twice on an element, at most one TEXT token per element, non-blank, in front of its
children, and nothing else between the magic and START_DOCUMENT or elsewhere.

Raises DecodeError, with pelorin's message and e.offset, how many bytes had been read when the
fault was found (0 for a stream that does not begin with the magic).)";

constexpr const char* SERIALIZE_DOC = R"(Writes an Element and everything below it as an Android Binary XML stream, with each attribute's type.

Each element is START_TAG, its attributes in order, its text (when not empty) as one TEXT token,
its children, END_TAG; names and INTERNED_STRING values share one table of strings in order of
first appearance, as vantrel writes it. The work runs with the GIL released: no other thread may
change the tree meanwhile. Raises ValueError for an element that is inside itself.)";

}  // namespace

void defineTypedView(py::module_& module) {
    decodeErrorType = module.attr("DecodeError").ptr();
    module.attr("DecodeError").attr("offset") = py::none();
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const abx::DecodeError& error) {
            const py::object raised = py::reinterpret_borrow<py::object>(decodeErrorType)(error.what());
            raised.attr("offset") = error.offset;
            PyErr_SetObject(decodeErrorType, raised.ptr());
        }
    });

    py::class_<Attributes> attributes(module, "Attributes", "The live view of an element's attribute values (Element.attrib).");
    defineMapping<Attributes, pythonValue>(attributes);
    attributes
        .def("__setitem__", [](const Attributes& view, py::handle key, py::handle value) {
            setAttribute(*view.element, key, value, std::nullopt);
        })
        .def("__delitem__", [](const Attributes& view, py::handle key) { deleteAttribute(*view.element, key); })
        .def("update", [](const Attributes& view, const py::dict& values) {
            for (const auto& [key, value] : values) setAttribute(*view.element, key, value, std::nullopt);
        });
    py::class_<Types> types(module, "Types", "The live view of an element's attribute types (Element.types), read only.");
    defineMapping<Types, typeOf>(types);

    const py::module_ abc = py::module_::import("collections.abc");
    abc.attr("MutableMapping").attr("register")(module.attr("Attributes"));
    abc.attr("Mapping").attr("register")(module.attr("Types"));

    py::class_<TypedElement, ElementPtr>(module, "Element", ELEMENT_DOC)
        .def(py::init([](const py::object& tag, const py::object& attrib, const py::object& text) {
            auto element = std::make_shared<TypedElement>();
            element->name = bytesOf(tag, "a tag");
            if (!text.is_none()) element->text = bytesOf(text, "a text");
            if (!attrib.is_none())
                for (const auto& [key, value] : py::dict(attrib)) setAttribute(*element, key, value, std::nullopt);
            return element;
        }), py::arg("tag"), py::arg("attrib") = py::none(), py::arg("text") = py::none())
        .def_property("tag", [](const TypedElement& element) { return textOf(element.name); },
                      [](TypedElement& element, const py::object& tag) { element.name = bytesOf(tag, "a tag"); })
        .def_property("text", [](const TypedElement& element) { return textOf(element.text); },
                      [](TypedElement& element, const py::object& text) {
                          element.text = text.is_none() ? std::string() : bytesOf(text, "a text");
                      })
        .def_property_readonly("attrib", [](const ElementPtr& element) { return Attributes{element}; })
        .def_property_readonly("types", [](const ElementPtr& element) { return Types{element}; })
        .def("get", &valueOr<pythonValue>, py::arg("key"), py::arg("default") = py::none(), "The attribute's value, or default.")
        .def("set", [](TypedElement& element, py::handle key, py::handle value, const py::object& type) {
            setAttribute(element, key, value, typeOption(type));
        }, py::arg("key"), py::arg("value"), py::arg("type") = py::none(),
           "Sets an attribute: in the named type (\"INT_HEX\", ...) when given, else as element.attrib[key] = value.")
        .def("keys", [](const TypedElement& element) { return dictOf<pythonValue>(element).attr("keys")(); })
        .def("items", [](const TypedElement& element) { return dictOf<pythonValue>(element).attr("items")(); })
        .def("__len__", [](const TypedElement& element) { return element.children.size(); })
        .def("__bool__", [](const TypedElement&) { return true; })
        .def("__getitem__", [](const TypedElement& element, std::ptrdiff_t index) { return element.children[childIndex(element, index)]; })
        .def("__getitem__", [](const TypedElement& element, const py::slice& slice) {
            std::size_t start = 0, stop = 0, step = 0, count = 0;
            if (!slice.compute(element.children.size(), &start, &stop, &step, &count)) throw py::error_already_set();
            std::vector<ElementPtr> picked;
            for (std::size_t i = 0; i < count; ++i, start += step) picked.push_back(element.children[start]);
            return listOf(picked);
        })
        .def("__setitem__", [](TypedElement& element, std::ptrdiff_t index, const ElementPtr& child) {
            element.children[childIndex(element, index)] = checkedChild(child);
        })
        .def("__delitem__", [](TypedElement& element, std::ptrdiff_t index) {
            element.children.erase(element.children.begin() + static_cast<std::ptrdiff_t>(childIndex(element, index)));
        })
        .def("__iter__", [](const TypedElement& element) { return py::iter(listOf(element.children)); })
        .def("append", [](TypedElement& element, const ElementPtr& child) { element.children.push_back(checkedChild(child)); },
             py::arg("child"))
        .def("extend", [](TypedElement& element, const py::iterable& children) {
            for (const py::handle child : children) element.children.push_back(checkedChild(child.cast<ElementPtr>()));
        }, py::arg("children"))
        .def("insert", [](TypedElement& element, std::ptrdiff_t index, const ElementPtr& child) {
            element.children.insert(element.children.begin() + static_cast<std::ptrdiff_t>(childIndex(element, index, true)),
                                    checkedChild(child));
        }, py::arg("index"), py::arg("child"))
        .def("remove", [](TypedElement& element, const ElementPtr& child) {
            for (auto held = element.children.begin(); held != element.children.end(); ++held)
                if (*held == child) {
                    element.children.erase(held);
                    return;
                }
            throw py::value_error("the element is not a child of this one");
        }, py::arg("child"))
        .def("find", [](const ElementPtr& element, const py::object& path) -> py::object {
            const std::vector<ElementPtr> found = select(element, path);
            return found.empty() ? py::object(py::none()) : py::cast(found.front());
        }, py::arg("path"), "The first element that path names, or None.")
        .def("findall", [](const ElementPtr& element, const py::object& path) { return listOf(select(element, path)); },
             py::arg("path"), "Every element that path names, in document order.")
        .def("findtext", [](const ElementPtr& element, const py::object& path, const py::object& otherwise) -> py::object {
            const std::vector<ElementPtr> found = select(element, path);
            return found.empty() ? otherwise : py::object(textOf(found.front()->text));
        }, py::arg("path"), py::arg("default") = py::none(), "The text of the first element that path names, or default.")
        .def("iter", [](const ElementPtr& element, const py::object& tag) {
            const std::string wanted = tag.is_none() ? std::string() : bytesOf(tag, "a tag");
            return py::iter(listOf(descendants(element, wanted == "*" ? std::string_view() : wanted, true)));
        }, py::arg("tag") = py::none(), "This element and every one below it, in document order; with a tag, those of that tag.")
        .def("__repr__", [](const py::object& element) {
            return py::str("<Element {!r} at 0x{:x}>").format(element.attr("tag"), reinterpret_cast<std::uintptr_t>(element.ptr()));
        });

    module.def("parse", &parse, py::arg("data"), PARSE_DOC);
    module.def("serialize", &serialize, py::arg("element"), SERIALIZE_DOC);
}
