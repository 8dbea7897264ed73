/*
 * Puts a tree of typed elements into Python as an Element class, a read-only view of attribute
 * types, and functions that parse and serialize. The element's attribute vector holds the truth,
 * and a dict kept beside it mirrors the values. A change to one attribute passes through
 * setAttribute or deleteAttribute, which bring that one entry up to date, while code that replaces
 * the whole vector calls refreshAttributeDict afterwards. Children are shared pointers, checked by
 * placeable before they enter a tree so that no cycle forms. defineTypedView ties it together and
 * needs the module to have its DecodeError already.
 */
#include "typedView.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BytesView.h"
#include "DataTypeNames.h"
#include "attributeDict.h"
#include "elementIterator.h"
#include "elementObject.h"
#include "elementPaths.h"
#include "TypedDocument.h"
#include "renderValue.h"
#include "treeOperations.h"
#include "typedValues.h"

namespace py = pybind11;
using abx::TypedAttribute;
using abx::TypedElement;

namespace {

// A bare pointer without a reference of its own. It is static because the exception translator
// that reads it is a plain function and cannot capture anything.
PyObject* decodeErrorType = nullptr;  // abx.DecodeError, held by the module

// The live view of an element's attribute types.
struct Types {
    // Shared ownership keeps the element alive as long as Python holds the view. Nothing is cached
    // here, so each call reads the attributes as they stand.
    ElementPtr element;
};

// Raises TypeError for a key that is not a str, before any lookup. Callers that must answer
// differently for such a key test it first, as __contains__ and _delete_through do.
std::string nameOf(py::handle key) { return bytesOf(key, "an attribute name"); }

// A linear search that compares names as bytes. The pointer it returns points into the vector, so
// it is good only until an attribute is added or erased, and must not be kept across code that may
// run Python.
TypedAttribute* findAttribute(TypedElement& element, const std::string& name) {
    for (TypedAttribute& attribute : element.attributes)
        if (attribute.name() == name) return &attribute;
    return nullptr;
}

// The throwing form of findAttribute: a missing name becomes KeyError, while a key that is not a
// str has already raised TypeError in nameOf. The reference is subject to the same limits as the
// pointer.
TypedAttribute& attributeAt(TypedElement& element, py::handle key) {
    TypedAttribute* found = findAttribute(element, nameOf(key));
    if (found == nullptr) {
        // The caller's own key object becomes the argument of the KeyError, as with a dict, and
        // error_already_set then carries that pending error through the C++ frames.
        PyErr_SetObject(PyExc_KeyError, key.ptr());
        throw py::error_already_set();
    }
    return *found;
}

// Sets the attribute, in the element and in its dict: a new one comes last in both. The value is
// made on a copy, since making it may run Python code (an __index__) that changes the element.
void setAttribute(TypedElement& element, py::handle key, py::handle value, std::optional<abx::DataType> forced) {
    // An owned copy of the name, needed twice: for the search before the value is made and for the
    // one after it.
    const std::string name = nameOf(key);
    const TypedAttribute* held = findAttribute(element, name);
    // Starting from a copy of the held attribute passes its type on to assignValue, which keeps it
    // where the value fits. Assigning 5 to an INT_HEX attribute therefore leaves it INT_HEX, while
    // a new name starts from NO_TYPE and becomes INT.
    TypedAttribute updated = held ? *held : TypedAttribute{name, abx::DataType::NO_TYPE, {}};
    assignValue(updated, value, forced);
    // The search is repeated because `held` may dangle by now: Python code run by assignValue can
    // have added or removed attributes. If the attribute itself went away meanwhile, it is added
    // again at the end.
    TypedAttribute* found = findAttribute(element, name);
    if (found != nullptr)
        *found = std::move(updated);
    else
        found = &element.attributes.emplace_back(std::move(updated));
    // The dict comes last, so a value refused by assignValue leaves both the element and its dict
    // as they were.
    setAttributeEntry(element, *found);
}

// Removes the attribute from the element and from its dict; the others keep their order in both.
void deleteAttribute(TypedElement& element, py::handle key) {
    // `found` refers to a slot of the vector, which fixes the order below: the dict entry is
    // dropped while the attribute can still be read, and only then is the slot erased.
    const TypedAttribute& found = attributeAt(element, key);
    dropAttributeEntry(element, found);
    // The distance from the start of the vector gives the index without a second search. After the
    // erase `found` no longer refers to the removed attribute.
    element.attributes.erase(element.attributes.begin() + (&found - element.attributes.data()));
}

// Has the same signature as pythonValue, so that either can serve as the valueOf argument of the
// templates below.
py::object typeOf(const TypedAttribute& attribute) { return py::str(std::string(abx::typeName(attribute.type))); }

// Each attribute's name and valueOf(attribute), in order.
template <py::object (*valueOf)(const TypedAttribute&)>
py::dict dictOf(const TypedElement& element) {
    // A new dict on each call, so the result is a snapshot that later changes to the element do
    // not reach.
    py::dict values;
    for (const TypedAttribute& attribute : element.attributes) values[nameText(attribute.name())] = valueOf(attribute);
    return values;
}

py::list namesOf(const TypedElement& element) {
    // The list is made at full length with empty slots, so the loop has to fill each one before
    // the list is handed to Python.
    py::list names(element.attributes.size());
    for (std::size_t i = 0; i < element.attributes.size(); ++i) names[i] = nameText(element.attributes[i].name());
    return names;
}

// Only a missing name gives `otherwise`, which is returned as the same object. A key that is not a
// str still raises TypeError from nameOf.
template <py::object (*valueOf)(const TypedAttribute&)>
py::object valueOr(TypedElement& element, py::handle key, const py::object& otherwise) {
    const TypedAttribute* found = findAttribute(element, nameOf(key));
    return found ? valueOf(*found) : otherwise;
}

// The methods of a read-only mapping from the element's attribute names to valueOf(attribute).
template <typename View, py::object (*valueOf)(const TypedAttribute&)>
void defineMapping(py::class_<View>& view) {
    // The iterator, keys, values and items work on a list or dict built at the moment of the call.
    // Changing attributes during a loop over the view therefore neither breaks that loop nor shows
    // in it; the next call sees the change.
    view.def("__getitem__", [](const View& of, py::handle key) { return valueOf(attributeAt(*of.element, key)); })
        .def("__len__", [](const View& of) { return of.element->attributes.size(); })
        .def("__iter__", [](const View& of) { return py::iter(namesOf(*of.element)); })
        .def("__contains__", [](const View& of, py::handle key) {
            // The type test comes first so that `5 in element.types` is False, where nameOf would
            // raise TypeError.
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

// None stands for no forced type, which lets assignValue choose. Any other object must be a str
// that names a type: TypeError or ValueError otherwise.
std::optional<abx::DataType> typeOption(const py::object& type) {
    if (type.is_none()) return std::nullopt;
    return typeNamed(bytesOf(type, "a type"));
}

// Turns a Python index, which may count from the end, into a position among the children. With
// three children -1 gives 2, while 3, and -4 which becomes -1, raise IndexError.
std::size_t childIndex(const TypedElement& element, std::ptrdiff_t index, bool forInsert = false) {
    // The size is made signed so that a negative index can be added to it and compared with it
    // without turning into a huge unsigned number.
    const auto size = static_cast<std::ptrdiff_t>(element.children.size());
    if (index < 0) index += size;
    // An insertion clamps instead of raising, as list.insert does. With three children 10 becomes
    // 3, the place after the last, and -5 becomes -2 and then 0.
    if (forInsert) return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index, 0, size));
    if (index < 0 || index >= size) throw py::index_error("child index out of range");
    return static_cast<std::size_t>(index);
}

// The child, which may be placed in `parent`: refused when it is None, or when it is the parent
// or holds it, which would put the parent inside itself.
ElementPtr placeable(const TypedElement& parent, const ElementPtr& child) {
    // pybind11 passes None as an empty pointer, so this has to come before the dereference in the
    // next check.
    if (!child) throw py::type_error("a child must be an Element, not None");
    // A cycle would leave a walk down the tree without an end, and its shared pointers would keep
    // each other alive for good.
    if (holds(*child, parent)) throw py::value_error("an element cannot be placed inside itself");
    return child;
}

// The list holds its own references to the elements. An iterator over it stays valid when the
// children it was made from are added to, replaced or removed.
py::list listOf(const std::vector<ElementPtr>& elements) {
    py::list list(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) list[i] = py::cast(elements[i]);
    return list;
}

// Keeps two states apart: a null pointer gives None, an empty string gives an empty str.
py::object textObject(const abx::OptionalText& text) { return text ? py::object(textOf(*text)) : py::object(py::none()); }

// Sets each attribute of a mapping (or of an iterable of pairs) and of the keywords, in order.
void setAll(TypedElement& element, const py::object& values, const py::kwargs& extra) {
    if (!values.is_none()) {
        // Having `keys` is what marks a mapping, as in dict.update; anything else is iterated as
        // pairs.
        const py::object pairs = py::hasattr(values, "keys") ? values.attr("items")() : values;
        for (const py::handle pair : pairs) {
            // The tuple constructor converts any iterable, so a pair may also be a list, or a str
            // of two characters: "ab" sets attribute a to "b".
            const py::tuple both(py::reinterpret_borrow<py::object>(pair));
            if (both.size() != 2) throw py::value_error("an attribute is a pair of a name and a value");
            // Attributes set before a refused one stay set. Callers that need all or nothing, made
            // and assignAttributes, therefore run this on a fresh element.
            setAttribute(element, both[0], both[1], std::nullopt);
        }
    }
    // Keywords follow the mapping, so one that repeats a name replaces the value but keeps the
    // place: {"x": 1, "y": 2} with x=3 gives x=3, then y=2.
    for (const auto& [key, value] : extra) setAttribute(element, key, value, std::nullopt);
}

// A new element with the tag and the attributes; nothing is kept of them when one is refused.
ElementPtr made(const py::object& tag, const py::object& attrib, const py::kwargs& extra) {
    auto element = std::make_shared<TypedElement>();
    element->name = bytesOf(tag, "a tag");
    setAll(*element, attrib, extra);
    return element;
}

// Adds methods and properties to the Element type, made with pybind11 as a class_ makes them.
class ElementMethods {
public:
    explicit ElementMethods(PyTypeObject* made) : type(py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(made))) {}

    template <typename Function, typename... Extra>
    ElementMethods& def(const char* name, Function&& function, const Extra&... extra) {
        // The sibling is what the type already has under this name. It makes a second def of a
        // name an overload of the first instead of a replacement, which is how __getitem__ takes
        // both an integer and a slice. is_method makes the function bind to the instance.
        type.attr(name) = py::cpp_function(std::forward<Function>(function), py::name(name), py::is_method(type),
                                           py::sibling(py::getattr(type, name, py::none())), extra...);
        return *this;
    }
    template <typename Getter>
    ElementMethods& property(const char* name, Getter&& getter, const char* doc) {
        const py::cpp_function read(std::forward<Getter>(getter), py::is_method(type));
        // Calls Python's own property(fget, fset, fdel, doc). With None for the setter and the
        // deleter, assigning to or deleting the property raises AttributeError.
        type.attr(name) = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyProperty_Type))(read, py::none(), py::none(), doc);
        return *this;
    }
    ElementMethods& doc(const char* text) {
        type.attr("__doc__") = text;
        return *this;
    }

private:
    py::object type;
};

ElementPtr parse(const py::object& data) {
    const BytesView view(data);
    // Declared after the view and so destroyed before it: the GIL is held again when the view is
    // destroyed and when an exception leaves this function. Until then nothing here may touch a
    // Python object.
    const py::gil_scoped_release released;
    return abx::parseTyped(view.bytes());
}

// With the GIL held: no other thread changes the tree while it is written.
py::bytes serialize(const ElementPtr& root) {
    // None arrives as an empty pointer, which the dereference below could not take.
    if (!root) throw py::type_error("serialize needs an Element, not None");
    return py::bytes(abx::serializeTyped(*root));
}

// The attribute values as pelorin renders them, as str.
py::dict renderedAttributes(const TypedElement& element) {
    py::dict rendered;
    // One buffer serves all the attributes, so its storage is reused from one value to the next.
    std::string text;
    for (const TypedAttribute& attribute : element.attributes) {
        // renderedSize gives the room to reserve, which may exceed what is written. renderValue
        // returns the end of its output, and the distance from the start becomes the final length:
        // with room for 11 and an end 2 past the start, text shrinks to 2 characters.
        text.resize(abx::renderedSize(attribute.type, attribute.payload()));
        text.resize(static_cast<std::size_t>(abx::renderValue(attribute.type, attribute.payload(), text.data()) - text.data()));
        rendered[textOf(attribute.name())] = textOf(text);
    }
    return rendered;
}

constexpr const char* ELEMENT_DOC = R"(An element of a stream with typed attribute values, in the manner of xml.etree.ElementTree.Element.

Element(tag, attrib=None, text=None, **extra) makes one; abx.parse gives a stream's root.

tag is a str; text and tail are str or None, as ElementTree has them: text is the character data
before the first child, tail the character data after this element inside its parent, up to the
next sibling, so text mixed with children keeps its places. abx.serialize writes each where it
stands (not an empty one, nor the tail of the element it writes). Names, values and text are bytes
in a stream: they are decoded as UTF-8, and bytes that are not UTF-8 come back as lone surrogates
(errors="surrogateescape"), so every stream reads and writes back unchanged.

attrib is a dict (abx.Attributes) of the attribute names and their Python values by type, in the
order of the stream, made once and kept with the element: element.attrib["n"] = 5 changes the
element, and every change of the element shows in it. types is a live view of the names and their
exact types.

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
negative value of a hex type is stored as its two's complement), a finite number beyond FLOAT's
range or so small that FLOAT would hold it as zero, and a str or bytes of more than 65535 bytes
raise ValueError naming the attribute.

Children: len(element), element[i] (slices too), iteration, element[i] = child, del element[i],
append, extend, insert, remove. find, findall, findtext and iterfind take ElementTree's paths:
steps separated by "/", each a tag, "*" (any element) or "." (the element itself), "//" for any
depth below, each step with predicates: [@name], [@name='value'] (the value as pelorin renders
it), [tag], [N] and [last()] or [last()-N] (by place among the siblings of that tag), as in
"setting[@name='adb_enabled']", ".//package[2]". A path that begins with "/", or that holds ".."
or another form, raises SyntaxError. iter takes a tag or "*". An element may be the child of
several parents; placing an element inside itself (as its own child, or inside one of its
descendants) raises ValueError at once.

An element's object is the same while Python holds it (element[0] is element[0]); the class
may be subclassed, but an element that Python no longer holds gets a plain Element next time.

copy.copy gives a new element holding the same children; copy.deepcopy and pickle a new tree with
every type and payload.)";

constexpr const char* PARSE_DOC = R"(Reads an Android Binary XML stream into Elements with typed attribute values.

data is any bytes-like object, read where it is, without a copy, with the GIL released; it must
not be changed while it is read. The document is decoded as pelorin decodes it: attributes in
order of first appearance (a name given twice keeps its place and takes the later value), blank
TEXT tokens dropped, every other token passed over. The TEXT tokens in one place (before the
first child: text; after a child: that child's tail) are joined. A stream with several top-level
elements is refused.

abx.serialize(abx.parse(s)) == s for every stream that the model carries: one that names its
strings in one table in order of first appearance (as vantrel and abx.serialize write it), with
no name given twice on an element, at most one TEXT token in each place, none blank, and nothing
else between the magic and START_DOCUMENT or elsewhere.

Raises DecodeError, with pelorin's message and e.offset, how many bytes had been read when the
fault was found (0 for a stream that does not begin with the magic).)";

constexpr const char* SERIALIZE_DOC = R"(Writes an Element and everything below it as an Android Binary XML stream, with each attribute's type.

Each element is START_TAG, its attributes in order, its text (when not empty) as one TEXT token,
its children each followed by its tail (when not empty) as one TEXT token, END_TAG; names and
INTERNED_STRING values share one table of strings in order of first appearance, as vantrel writes
it. The GIL is held meanwhile, so the stream is that of the tree as it stood, whatever other
threads do. Raises ParseError for a text joined from several TEXT tokens to more than 65535 bytes.)";

}  // namespace

void assignText(abx::OptionalText& text, const py::object& value, const char* what) {
    // bytesOf runs before the assignment, so a value it refuses leaves the old text in place.
    text = value.is_none() ? nullptr : std::make_unique<std::string>(bytesOf(value, what));
}

void assignAttributes(TypedElement& element, const py::object& values) {
    // The new attributes are built apart from the old ones, so a refused value changes nothing,
    // and `values` may even be the element's own dict. Each attribute is new here and takes its
    // natural type: an INT_HEX attribute read as 5 and assigned back this way becomes INT.
    TypedElement replaced;
    setAll(replaced, values, py::kwargs());
    element.attributes = std::move(replaced.attributes);
    // The vector was replaced as a whole, so the dict is brought in line as a whole too.
    refreshAttributeDict(element);
}

void initializeElement(TypedElement& element, py::handle args, py::handle kwargs) {
    const auto positional = py::reinterpret_borrow<py::tuple>(args);
    py::dict extra = kwargs ? py::dict(py::reinterpret_borrow<py::dict>(kwargs)) : py::dict();  // a copy: what is left is **extra
    static constexpr const char* names[] = {"tag", "attrib", "text"};
    if (positional.size() > 3) throw py::type_error("Element() takes at most 3 positional arguments (tag, attrib, text)");
    // None stands for an argument that was not given, so passing attrib=None or text=None is the
    // same as leaving it out.
    py::object given[3] = {py::none(), py::none(), py::none()};
    // Each parameter comes from its position or from its keyword, not both. For Element("a",
    // text="b", n=5), the tag is positional, attrib stays None, text is taken from the keywords,
    // and n is left to become an attribute.
    for (std::size_t i = 0; i < 3; ++i) {
        const bool named = extra.contains(names[i]);
        if (i < positional.size()) {
            if (named) throw py::type_error(std::string("Element() got multiple values for argument '") + names[i] + "'");
            given[i] = positional[i];
        } else if (named) {
            // Popped rather than read, since whatever remains in `extra` is set as attributes. An
            // attribute called tag, attrib or text can therefore be given only through attrib.
            given[i] = extra.attr("pop")(names[i]);
        } else if (i == 0) {
            throw py::type_error("Element() missing required argument 'tag'");
        }
    }
    // Everything that can be refused is made on a separate element first, so a failing call leaves
    // `element` as it was.
    const ElementPtr fresh = made(given[0], given[1], py::reinterpret_borrow<py::kwargs>(extra));
    assignText(fresh->text, given[2], "a text");
    // Only the tag, attributes and text are moved over. Running __init__ again on an element keeps
    // its children and its tail.
    element.name = std::move(fresh->name);
    element.attributes = std::move(fresh->attributes);
    element.text = std::move(fresh->text);
    refreshAttributeDict(element);
}

void defineTypedView(py::module_& module) {
    // Taken without a reference, so the exception class must stay an attribute of the module.
    decodeErrorType = module.attr("DecodeError").ptr();
    // A default on the class, so that an error raised from Python code, without passing through
    // the translator, has an offset as well.
    module.attr("DecodeError").attr("offset") = py::none();
    // An exception of another type is not caught here and leaves the function, which is how
    // pybind11 learns to offer it to the other translators.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const abx::DecodeError& error) {
            // The exception object is made by hand, since the offset has to be set on the instance
            // before it is raised.
            const py::object raised = py::reinterpret_borrow<py::object>(decodeErrorType)(error.what());
            raised.attr("offset") = error.offset;
            PyErr_SetObject(decodeErrorType, raised.ptr());
        }
    });

    // No constructor is defined, so Python code gets a view only from an element's types property.
    py::class_<Types> types(module, "Types", "The live view of an element's attribute types (Element.types), read only.");
    defineMapping<Types, typeOf>(types);

    const py::module_ abc = py::module_::import("collections.abc");
    // Makes isinstance(view, Mapping) true without inheritance. Registration neither checks nor
    // adds methods, so defineMapping has to supply the whole interface itself.
    abc.attr("Mapping").attr("register")(module.attr("Types"));

    defineElementIterator(module);
    // An element is true even without children: __bool__ is defined because Python would otherwise
    // take the truth from __len__. Where a name is defined twice, the overloads are tried in the
    // order given here.
    ElementMethods(defineElementType(module))
        .doc(ELEMENT_DOC)
        .property("types", [](const ElementPtr& element) { return Types{element}; },
                  "The attribute names and their type names, a live read-only mapping.")
        .def("get", &valueOr<pythonValue>, py::arg("key"), py::arg("default") = py::none(), "The attribute's value, or default.")
        .def("set", [](TypedElement& element, py::handle key, py::handle value, const py::object& type) {
            setAttribute(element, key, value, typeOption(type));
        }, py::arg("key"), py::arg("value"), py::arg("type") = py::none(),
           "Sets an attribute: in the named type (\"INT_HEX\", ...) when given, else as element.attrib[key] = value.")
        .def("keys", [](const ElementPtr& element) { return attributeDict(element).attr("keys")(); })
        .def("items", [](const ElementPtr& element) { return attributeDict(element).attr("items")(); })
        .def("makeelement", [](const TypedElement&, const py::object& tag, const py::object& attrib) {
            // The element it is called on plays no part; it is there because ElementTree has this
            // as a method.
            return made(tag, attrib, py::kwargs());
        }, py::arg("tag"), py::arg("attrib"), "A new element with the tag and attributes, in no parent.")
        .def("clear", [](TypedElement& element) {
            // The tag is left as it is. Elements removed from the children live on where Python or
            // another parent holds them.
            element.attributes.clear();
            refreshAttributeDict(element);
            element.children.clear();
            element.text = nullptr;
            element.tail = nullptr;
        }, "Removes the attributes, the children, the text and the tail.")
        .def("__len__", [](const TypedElement& element) { return element.children.size(); })
        .def("__bool__", [](const TypedElement&) { return true; })
        .def("__getitem__", [](const TypedElement& element, std::ptrdiff_t index) { return element.children[childIndex(element, index)]; })
        .def("__getitem__", [](const TypedElement& element, const py::slice& slice) {
            std::size_t start = 0, stop = 0, step = 0, count = 0;
            // Fails with the error Python has already set, such as the ValueError for a step of
            // zero.
            if (!slice.compute(element.children.size(), &start, &stop, &step, &count)) throw py::error_already_set();
            std::vector<ElementPtr> picked;
            // A negative step arrives as a wrapped unsigned number, and adding it wraps back to
            // the right place. With three children, [::-1] starts at 2 and picks 2, 1, 0; the
            // value after the last pick is not used.
            for (std::size_t i = 0; i < count; ++i, start += step) picked.push_back(element.children[start]);
            return listOf(picked);
        })
        .def("__setitem__", [](TypedElement& element, std::ptrdiff_t index, const ElementPtr& child) {
            // The child is checked before the index, so a refused child is reported even when the
            // index is out of range too.
            ElementPtr placed = placeable(element, child);
            element.children[childIndex(element, index)] = std::move(placed);
        })
        .def("__delitem__", [](TypedElement& element, std::ptrdiff_t index) {
            element.children.erase(element.children.begin() + static_cast<std::ptrdiff_t>(childIndex(element, index)));
        })
        .def("__iter__", [](const TypedElement& element) { return py::iter(listOf(element.children)); })
        .def("append", [](TypedElement& element, const ElementPtr& child) { element.children.push_back(placeable(element, child)); },
             py::arg("child"))
        .def("extend", [](TypedElement& element, const py::iterable& children) {
            // All are taken, then checked, before any is placed: the iteration may run Python code
            // that places elements, and none runs between the checks and the placing.
            std::vector<ElementPtr> added;
            // Nothing is placed until the iteration has ended, so extending an element of two
            // children with itself ends at four. A None among them becomes an empty pointer, which
            // the next loop refuses.
            for (const py::handle child : children) added.push_back(child.cast<ElementPtr>());
            // Called only for the exception it may throw; one refused child keeps all of them out.
            for (const ElementPtr& child : added) placeable(element, child);
            element.children.insert(element.children.end(), added.begin(), added.end());
        }, py::arg("children"))
        .def("insert", [](TypedElement& element, std::ptrdiff_t index, const ElementPtr& child) {
            // The index is clamped and cannot fail, and placeable runs before the vector is
            // touched, so a refused child leaves the children as they were.
            const std::size_t at = childIndex(element, index, true);
            element.children.insert(element.children.begin() + static_cast<std::ptrdiff_t>(at), placeable(element, child));
        }, py::arg("index"), py::arg("child"))
        .def("remove", [](TypedElement& element, const ElementPtr& child) {
            // Compares pointers, not contents: an equal copy is not found. When the same child
            // stands in several places, only the first goes.
            for (auto held = element.children.begin(); held != element.children.end(); ++held)
                if (*held == child) {
                    // The erase invalidates `held`, so the loop must not go on after it.
                    element.children.erase(held);
                    return;
                }
            throw py::value_error("the element is not a child of this one");
        }, py::arg("child"))
        .def("find", [](const ElementPtr& element, const py::object& path) -> py::object {
            // The path is followed to its end and all matches are collected, even though only the
            // first is used.
            const std::vector<ElementPtr> found = selectPath(element, path);
            return found.empty() ? py::object(py::none()) : py::cast(found.front());
        }, py::arg("path"), "The first element that path names, or None.")
        .def("findall", [](const ElementPtr& element, const py::object& path) { return listOf(selectPath(element, path)); },
             py::arg("path"), "Every element that path names, in ElementTree's order (document order from one element).")
        .def("iterfind", [](const ElementPtr& element, const py::object& path) { return py::iter(listOf(selectPath(element, path))); },
             py::arg("path"), "An iterator over every element that path names, in the order of findall.")
        .def("findtext", [](const ElementPtr& element, const py::object& path, const py::object& otherwise) -> py::object {
            const std::vector<ElementPtr> found = selectPath(element, path);
            if (found.empty()) return otherwise;
            return found.front()->text ? py::object(textOf(*found.front()->text)) : py::object(py::str());
        }, py::arg("path"), py::arg("default") = py::none(),
           "The text of the first element that path names (\"\" when it has none), or default when none is named.")
        .def("iter", [](const ElementPtr& element, const py::object& tag) {
            // No tag is turned into "*", so the iterator has a single form for any element.
            return iterateElements(element, tag.is_none() ? std::string("*") : bytesOf(tag, "a tag"));
        }, py::arg("tag") = py::none(), "This element and every one below it, in document order; with a tag, those of that tag.")
        .def("itertext", [](const TypedElement& element) {
            // These views point into the strings of the tree. They are turned into Python strs
            // here, and the iterator goes over those, so later changes to the tree do not affect
            // it.
            const std::vector<std::string_view> texts = textsBelow(element);
            py::list list(texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i) list[i] = textOf(texts[i]);
            return py::iter(list);
        }, "The texts of this element and of every one below it with their tails, in document order.")
        .def("__copy__", [](const TypedElement& element) { return shallowCopy(element); })
        .def("__deepcopy__", [](const TypedElement& element, const py::object&) { return deepCopy(element); }, py::arg("memo"))
        .def("__reduce__", [](const py::object& self) {
            // The tail travels beside the stream because serialize does not write the tail of the
            // element it is given.
            const ElementPtr element = self.cast<ElementPtr>();
            // abx._restore, a function of Python's that pickle finds by its name, reads them back.
            return py::make_tuple(py::module_::import("abx").attr("_restore"),
                                  py::make_tuple(serialize(element), textObject(element->tail)));
        })
        .def("__repr__", [](const py::object& element) {
            return py::str("<Element {!r} at 0x{:x}>").format(element.attr("tag"), reinterpret_cast<std::uintptr_t>(element.ptr()));
        });

    // abx.Attributes' mutators: each changes the element, then its dict.
    module.def("_set_through", [](py::handle dict, py::handle key, py::handle value) {
        TypedElement* element = ownerOf(dict);
        if (element == nullptr) {
            // A dict that belongs to no element behaves as a plain one. PyDict_SetItem writes its
            // storage directly, without going through a __setitem__ that a subclass defines.
            if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) != 0) throw py::error_already_set();
            return;
        }
        // The dict is not written here, since setAttribute updates its entry once the element has
        // accepted the value.
        setAttribute(*element, key, value, std::nullopt);
    }, py::arg("attributes"), py::arg("key"), py::arg("value"));
    module.def("_delete_through", [](py::handle dict, py::handle key) {
        TypedElement* element = ownerOf(dict);
        if (element == nullptr) {
            if (PyDict_DelItem(dict.ptr(), key.ptr()) != 0) throw py::error_already_set();
            return;
        }
        // A key that is not a str cannot name an attribute, so it is reported as missing, as a
        // dict would, rather than with the TypeError of nameOf.
        if (!PyUnicode_Check(key.ptr())) {
            PyErr_SetObject(PyExc_KeyError, key.ptr());
            throw py::error_already_set();
        }
        deleteAttribute(*element, key);
    }, py::arg("attributes"), py::arg("key"));
    defineAttributeDicts(module);

    module.def("parse", &parse, py::arg("data"), PARSE_DOC);
    module.def("serialize", &serialize, py::arg("element"), SERIALIZE_DOC);
    module.def("_rendered_attributes", &renderedAttributes, py::arg("element"),
               "The element's attribute values as str, as pelorin renders them.");
    module.def("_adopt_attributes", [](TypedElement& to, const TypedElement& from) {
        // Copies the typed payloads without a detour through Python values, so the exact types
        // survive, unlike in assignAttributes.
        to.attributes = from.attributes;
        refreshAttributeDict(to);
    },
               py::arg("to"), py::arg("source"), "Gives `to` the attributes of `source`, with their types and payloads.");
}
