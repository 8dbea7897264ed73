// The compiled part of the Python package abx (abx._abx): the library's two conversions on
// bytes-like objects, read where they are and converted with the GIL released, and the typed view.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "BytesView.h"
#include "abx/abx.h"
#include "typedView.h"

namespace py = pybind11;

namespace {

// A bytes object filled block by block while the GIL is released: the conversion's result is
// copied once, into the object returned. The GIL is taken only to make the object or grow it.
class BytesBuilder {
public:
    // Makes no Python object yet: the hint is only remembered as the capacity that the first
    // block's allocation starts from.
    explicit BytesBuilder(std::size_t sizeHint) : capacity(sizeHint) {}

    // Must be called without the GIL, as converted() does; it takes the GIL itself when the object
    // has to be made or grown, and a block that fits costs only a copy.
    void append(std::string_view block) {
        // size never exceeds capacity, so the subtraction cannot wrap. The first block comes in
        // here whatever its size, since there is no object to copy into yet.
        if (!bytes || block.size() > capacity - size) {
            const py::gil_scoped_acquire held;
            // At least doubling keeps the number of regrowths small: with capacity 100 and size
            // 90, a block of 30 gives max(120, 200) = 200, while one of 300 gives max(390, 200) =
            // 390. For the first block the hint counts unless the block is larger.
            capacity = bytes ? std::max(size + block.size(), 2 * capacity) : std::max(capacity, block.size());
            resize(capacity);
        }
        // Writing into a bytes object without the GIL works because no other code has a reference
        // to it until finish() returns it.
        std::memcpy(PyBytes_AS_STRING(bytes.ptr()) + size, block.data(), block.size());
        size += block.size();
    }
    // With the GIL held.
    py::bytes finish() {
        // Cuts the object from its capacity to the bytes written. When no block came, bytes is
        // still null and this makes an empty object.
        resize(size);
        // A member is not moved implicitly on return; without std::move the builder would keep a
        // second reference.
        return std::move(bytes);
    }

private:
    // Needs the GIL. The reference is released from the member first because _PyBytes_Resize may
    // replace the object, and on failure frees it and nulls the pointer; the member then stays
    // null, so nothing is released twice.
    void resize(std::size_t wanted) {
        PyObject* object = bytes.release().ptr();
        // A null source leaves the contents uninitialised: append() fills them, and finish() cuts
        // off what was not filled.
        if (object == nullptr) object = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(wanted));
        else if (_PyBytes_Resize(&object, static_cast<Py_ssize_t>(wanted)) != 0) object = nullptr;
        if (object == nullptr) throw py::error_already_set();
        bytes = py::reinterpret_steal<py::bytes>(object);
    }

    // Set to null explicitly, since a default py::bytes would be a real empty object and append()
    // could not tell that none was made.
    py::bytes bytes{py::reinterpret_steal<py::bytes>(nullptr)};  // null until the first block
    // Bytes written so far; those from here up to capacity are uninitialised.
    std::size_t size = 0;
    std::size_t capacity;
};

// Runs convert(write) with the GIL released and returns what it wrote; other threads run meanwhile.
template <typename Convert>
py::bytes converted(std::size_t sizeHint, Convert convert) {
    // Declared outside the released scope, so that when convert throws, the GIL is taken again
    // before the unwinding drops the partly filled object.
    BytesBuilder result(sizeHint);
    {
        const py::gil_scoped_release released;
        // convert runs without the GIL, so it may use only plain memory such as string views, no
        // Python objects.
        convert([&result](std::string_view block) { result.append(block); });
    }
    return result.finish();
}

py::bytes toXml(const py::object& data, bool multiRoot, bool xml) {
    // Outlives the conversion, and is both acquired and released with the GIL held, as the buffer
    // calls require.
    const BytesView view(data);
    const abx::ToXmlOptions options{multiRoot, xml};
    // The room not written is given back unused.
    return converted(abx::expectedTextSize(view.bytes().size()), [&](const abx::Writer& write) { abx::toXml(view.bytes(), options, write); });
}

py::bytes fromXml(const py::object& text, bool xml, const py::object& typesFrom) {
    // Declared at function level because options.typesFrom refers to its bytes until the
    // conversion ends; optional, because there is nothing to view when types_from is None.
    std::optional<BytesView> original;
    abx::FromXmlOptions options{.xml = xml, .typesFrom = {}};
    // emplace builds the view in place, as a BytesView can be neither copied nor moved.
    if (!typesFrom.is_none()) options.typesFrom = original.emplace(typesFrom).bytes();
    // A str offers no buffer, so BytesView would refuse it.
    if (PyUnicode_Check(text.ptr())) {
        // The str keeps its UTF-8 form, made once, for as long as it lives; the caller holds it.
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
        // Reached for a str that has no UTF-8 form, such as one with a lone surrogate; Python's
        // own error is passed on.
        if (utf8 == nullptr) throw py::error_already_set();
        const std::string_view bytes(utf8, static_cast<std::size_t>(size));
        return converted(bytes.size(), [&](const abx::Writer& write) { abx::fromXml(bytes, options, write); });
    }
    const BytesView view(text);
    return converted(view.bytes().size(), [&](const abx::Writer& write) { abx::fromXml(view.bytes(), options, write); });
}

// The temporary view lasts until the whole expression is evaluated, so the buffer is still held
// during the test.
bool isAbx(const py::object& data) { return abx::isAbx(BytesView(data).bytes()); }

// A raw literal, so that \0 stays two visible characters; a real NUL would end the docstring
// there.
constexpr const char* IS_ABX_DOC = R"(True when data (any bytes-like object) begins with the magic of an Android Binary
XML stream, the bytes b"ABX\0"; nothing after them is looked at. file(1) makes the same test with
abx.magic (file --mime-type -m abx.magic names application/x-android-binary-xml).)";

constexpr const char* TO_XML_DOC = R"(Converts an Android Binary XML stream to indented XML text, as pelorin writes it.

data is any bytes-like object (bytes, bytearray, memoryview, mmap.mmap, ...), read where it is,
without a copy; it must not be changed while the conversion runs. Other threads run meanwhile.

Kept, byte for byte: every element with its name, nesting and order, every attribute name and
value, and the non-blank text; nothing is escaped or decoded. Dropped: the attributes' types (an
integer, boolean, float or byte array comes back as its text: decimal, lowercase hexadecimal
without prefix, six decimals, true/false, hexadecimal or Base64), the order of attributes
(each keeps the place it first appeared in), whitespace-only text, and the place of text among
an element's children (it is joined in front of them).

A stream with several top-level elements is refused unless multi_root is true, which wraps them
all in one element named root.

With xml=True (pelorin --xml) the text is well-formed XML 1.0 for XML tools: an XML declaration
first, '&', '<', '>' and '"' escaped, tab, LF and CR in values and whitespace at either end of a
text as character references; a stream that XML cannot carry (a control byte, bytes that are not
UTF-8, a name that is not an XML name) raises DecodeError, naming the element.

Raises DecodeError, with pelorin's message and e.offset, how many bytes had been read when the
fault was found, for a stream that is not a valid document.)";

constexpr const char* FROM_XML_DOC = R"(Converts XML text to an Android Binary XML stream, as vantrel writes it.

text is a str (converted as UTF-8) or any bytes-like object, read where it is, without a copy; it
must not be changed while the conversion runs. Other threads run meanwhile.

Kept, byte for byte: every element, attribute name and value and text (no entity or character
reference is decoded, so &amp; stays &amp;), and CDATA sections, as text. Dropped: a leading
<?xml ... ?> declaration, comments, whitespace at both ends of a text and whitespace-only text;
every attribute value is written as a string, unless types_from is given.

types_from is the stream (bytes-like) that the text was converted from, for instance by to_xml:
each attribute of an element that matches one of it (by its place among its siblings, like a
diff) keeps the original's type and exact payload when its value is the text the original
renders to, takes the original's type when its new value reads back exactly in that type's text
form (an integer still an integer, "true" or "false" for a boolean), and is a string otherwise;
interned values stay interned, and text and the tokens the text does not show keep their places.
An unedited text gives back the original's very bytes. An original that is not a valid stream
raises DecodeError, its message starting with "Original stream: ".

With xml=True (vantrel --xml) the text is read as an XML 1.0 parser reads it: references and the
internal subset's entities decoded, values normalised, attribute defaults added, a DOCTYPE and
processing instructions passed over, nothing fetched; another encoding than UTF-8, an external
entity and every form that is not well formed are refused.

Raises ParseError, with vantrel's message, for text that is malformed, holds a second top-level
element, ends inside an element, or holds a name, value or text longer than 65535 bytes. Its
line, column (both from 1) and offset (in bytes) say where; 0 when not known.)";

}  // namespace

PYBIND11_MODULE(_abx, module) {
    module.doc() = "Android Binary XML to indented XML text and back, as the tools pelorin and vantrel convert.";
    module.attr("__version__") = std::string(abx::version());
    py::register_exception<abx::DecodeError>(module, "DecodeError", PyExc_ValueError)
        .doc() = "A binary stream that is not a valid document; the message is pelorin's.";
    // ParseError carries where the fault lies as the attributes line, column and offset.
    static py::exception<abx::ParseError> parseError(module, "ParseError", PyExc_ValueError);
    parseError.doc() = "XML text that cannot be converted; the message is vantrel's, line, column and offset say where.";
    // The translator is a plain function pointer, so the lambda cannot capture; it reaches
    // parseError because that is static. An exception of another type leaves the lambda, and
    // pybind11 offers it to the next translator.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const abx::ParseError& error) {
            // The instance is made by hand, since setting only a message would leave no object to
            // hang the three attributes on.
            py::object instance = py::reinterpret_borrow<py::object>(parseError.ptr())(error.what());
            instance.attr("line") = error.line;
            instance.attr("column") = error.column;
            instance.attr("offset") = error.offset;
            // Takes its own reference, so instance may go at the end of the block.
            PyErr_SetObject(parseError.ptr(), instance.ptr());
        }
    });
    // multi_root may be given by position, but xml only by keyword.
    module.def("to_xml", &toXml, py::arg("data"), py::arg("multi_root") = false, py::kw_only(), py::arg("xml") = false,
               TO_XML_DOC);
    module.def("from_xml", &fromXml, py::arg("text"), py::kw_only(), py::arg("xml") = false,
               py::arg("types_from") = py::none(), FROM_XML_DOC);
    module.def("is_abx", &isAbx, py::arg("data"), IS_ABX_DOC);
    defineTypedView(module);
}
