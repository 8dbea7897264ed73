/*
 * Converts between Python values and the typed big-endian payloads that attributes store. On the
 * way in, assignValue sorts the value into a Kind, settles on a type that takes it, and has
 * payloadOf check the range and encode it; pythonValue decodes on the way out. An attribute keeps
 * its type where that type takes the new value, so an edit changes no more of the stream than it
 * must. bytesOf and textOf do the same for strings and are shared with the code for tags, texts
 * and paths.
 */
#include "typedValues.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "AbxFormat.h"
#include "ByteOrder.h"
#include "BytesView.h"
#include "DataTypeNames.h"

namespace py = pybind11;
using abx::DataType;

namespace {

// What kind of Python value is being assigned: the types that take it follow from it.
enum class Kind { NONE, BOOLEAN, INTEGER, REAL, TEXT, BYTES, OTHER };

// The order matters: a bool is also an int to Python and would pass PyIndex_Check, so it is tested
// first. Integers are known by __index__, so int-like objects other than int count too.
Kind kindOf(py::handle value) {
    PyObject* object = value.ptr();
    if (object == Py_None) return Kind::NONE;
    if (PyBool_Check(object)) return Kind::BOOLEAN;
    if (PyFloat_Check(object)) return Kind::REAL;
    if (PyIndex_Check(object)) return Kind::INTEGER;
    if (PyUnicode_Check(object)) return Kind::TEXT;
    if (PyObject_CheckBuffer(object)) return Kind::BYTES;
    return Kind::OTHER;
}

// An int is taken by FLOAT and DOUBLE, so 3 assigned to a FLOAT attribute leaves it a FLOAT. A
// bool is not taken by the integer types: True assigned to an INT attribute makes it TRUE_VALUE.
bool takes(DataType type, Kind kind) {
    switch (type) {
    case DataType::NULL_VALUE: return kind == Kind::NONE;
    case DataType::TRUE_VALUE:
    case DataType::FALSE_VALUE: return kind == Kind::BOOLEAN;
    case DataType::INT:
    case DataType::HEX_INT:
    case DataType::LONG:
    case DataType::HEX_LONG: return kind == Kind::INTEGER;
    case DataType::FLOAT:
    case DataType::DOUBLE: return kind == Kind::REAL || kind == Kind::INTEGER;
    case DataType::STRING:
    case DataType::INTERNED_STRING: return kind == Kind::TEXT;
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: return kind == Kind::BYTES;
    default: return false;
    }
}

[[noreturn]] void fail(PyObject* error, const abx::TypedAttribute& attribute, const py::str& message) {
    PyErr_SetObject(error, py::str("attribute {!r}: {}").format(textOf(attribute.name()), message).ptr());
    throw py::error_already_set();
}

// The integer as a two's-complement pattern of 64 bits, with whether it is 2**63 or more; throws
// ValueError beyond -2**63 .. 2**64 - 1.
std::pair<std::uint64_t, bool> integerBits(const abx::TypedAttribute& attribute, py::handle value, DataType type) {
    const py::int_ integer = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!integer) throw py::error_already_set();
    int overflow = 0;
    const long long small = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // -1 gives 0xFFFFFFFFFFFFFFFF and false. 2**63 overflows upwards and gives 0x8000000000000000
    // and true; the flag is what tells it from -2**63, which has the same pattern.
    if (overflow == 0) return {static_cast<std::uint64_t>(small), false};
    if (overflow > 0) {
        const unsigned long long large = PyLong_AsUnsignedLongLong(integer.ptr());
        if (!PyErr_Occurred()) return {large, true};
        // The OverflowError is dropped so that the ValueError below, which names the attribute,
        // takes its place.
        PyErr_Clear();
    }
    fail(PyExc_ValueError, attribute, py::str("{} is out of range for {}").format(integer, abx::typeName(type)));
}

template <typename Number>
std::string bigEndian(Number number) {
    std::string bytes(sizeof number, '\0');
    // For the 32-bit 0x01020304 the shifts are 24, 16, 8 and 0, giving the bytes 01 02 03 04
    // whatever the machine's own order.
    for (std::size_t i = 0; i < sizeof number; ++i)
        bytes[i] = static_cast<char>(static_cast<std::uint64_t>(number) >> (8 * (sizeof number - 1 - i)));
    return bytes;
}

// The payload of `value` in `type`, which takes the value's kind.
std::string payloadOf(const abx::TypedAttribute& attribute, py::handle value, DataType type) {
    switch (type) {
    case DataType::INT:
    case DataType::HEX_INT:
    case DataType::LONG:
    case DataType::HEX_LONG: {
        const auto [bits, large] = integerBits(attribute, value, type);
        // Meaningful only when large is false. 4294967295 fits HEX_INT but not INT, and -1 fits
        // both, stored as FF FF FF FF either way. 2**63 fits HEX_LONG alone.
        const auto signedBits = static_cast<std::int64_t>(bits);
        const bool wide = type == DataType::LONG || type == DataType::HEX_LONG;
        // Each type takes its signed range; a hex type takes its unsigned pattern too.
        const bool fits = large ? type == DataType::HEX_LONG
                          : wide ? true
                                 : signedBits >= INT32_MIN &&
                                       signedBits <= (type == DataType::HEX_INT ? std::int64_t{UINT32_MAX} : INT32_MAX);
        if (!fits) fail(PyExc_ValueError, attribute, py::str("{} is out of range for {}").format(value, abx::typeName(type)));
        // For the narrow types the cast keeps the low 32 bits, which the range check has made
        // sufficient.
        return wide ? bigEndian(bits) : bigEndian(static_cast<std::uint32_t>(bits));
    }
    case DataType::FLOAT:
    case DataType::DOUBLE: {
        const double real = PyFloat_AsDouble(value.ptr());
        // -1.0 is also an ordinary value, so only a pending error tells a failure, such as an int
        // like 10**400 that no double can hold.
        if (real == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            fail(PyExc_ValueError, attribute, py::str("{} is out of range for {}").format(value, abx::typeName(type)));
        }
        if (type == DataType::DOUBLE) return bigEndian(std::bit_cast<std::uint64_t>(real));
        // Beyond FLOAT's largest value, or so small that FLOAT would hold zero: not stored.
        if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max())
            fail(PyExc_ValueError, attribute, py::str("{} is out of range for FLOAT").format(value));
        // Infinities and NaN pass the check above and stay what they are. 1e39 was refused there,
        // and 1e-50 narrows to zero and is refused below, while 0.0 itself is kept.
        const float narrow = static_cast<float>(real);
        if (narrow == 0.0F && real != 0.0)
            fail(PyExc_ValueError, attribute, py::str("{} is too small for FLOAT, which would hold 0.0").format(value));
        return bigEndian(std::bit_cast<std::uint32_t>(narrow));
    }
    case DataType::STRING:
    case DataType::INTERNED_STRING:
        return bytesOf(value, "the value of attribute " + py::repr(textOf(attribute.name())).cast<std::string>());
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: {
        const BytesView view(value);
        if (view.bytes().size() > abx::MAX_BYTES_LENGTH)
            fail(PyExc_ValueError, attribute, py::str("{} bytes are more than a byte array holds (65535)").format(view.bytes().size()));
        return std::string(view.bytes());
    }
    default: return {};  // NULL_VALUE, TRUE_VALUE, FALSE_VALUE
    }
}

}  // namespace

py::object pythonValue(const abx::TypedAttribute& attribute) {
    // The numeric cases read 4 or 8 bytes from here without looking at the payload's length, so
    // they rely on it matching the type, as payloadOf makes it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(attribute.payload().data());
    switch (attribute.type) {
    case DataType::STRING:
    case DataType::INTERNED_STRING: return textOf(attribute.payload());
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: return py::bytes(attribute.payload());
    // The signed and hex types differ in how the same bits are read: FF FF FF FF is -1 as INT and
    // 4294967295 as HEX_INT. A HEX_INT that was assigned -1 therefore reads back as 4294967295.
    case DataType::INT: return py::int_(static_cast<std::int32_t>(abx::bigEndian32(bytes)));
    case DataType::HEX_INT: return py::int_(abx::bigEndian32(bytes));
    case DataType::LONG: return py::int_(static_cast<std::int64_t>(abx::bigEndian64(bytes)));
    case DataType::HEX_LONG: return py::int_(abx::bigEndian64(bytes));
    case DataType::FLOAT: return py::float_(std::bit_cast<float>(abx::bigEndian32(bytes)));
    case DataType::DOUBLE: return py::float_(std::bit_cast<double>(abx::bigEndian64(bytes)));
    case DataType::TRUE_VALUE: return py::bool_(true);
    case DataType::FALSE_VALUE: return py::bool_(false);
    default: return py::none();
    }
}

// A forced type is used or refused, never replaced. Without one, the present type stays if it
// takes the kind of value, and otherwise the kind picks a new one. Range plays no part in that
// choice: 2**31 assigned to an INT attribute raises ValueError and does not turn it into a LONG.
void assignValue(abx::TypedAttribute& attribute, py::handle value, std::optional<DataType> forced) {
    const Kind kind = kindOf(value);
    DataType type = forced.value_or(attribute.type);
    if (!forced && !takes(type, kind)) {
        switch (kind) {
        case Kind::NONE: type = DataType::NULL_VALUE; break;
        case Kind::BOOLEAN: type = DataType::TRUE_VALUE; break;
        case Kind::INTEGER: {
            // Asked as LONG so that an error names that type. 2**31 - 1 becomes INT and 2**31
            // becomes LONG; 2**63 also gets LONG here, and payloadOf then refuses it.
            const auto [bits, large] = integerBits(attribute, value, DataType::LONG);
            const auto signedBits = static_cast<std::int64_t>(bits);
            type = !large && signedBits >= INT32_MIN && signedBits <= INT32_MAX ? DataType::INT : DataType::LONG;
            break;
        }
        case Kind::REAL: type = DataType::DOUBLE; break;
        case Kind::TEXT: type = DataType::STRING; break;
        case Kind::BYTES: type = DataType::BASE64_BYTES; break;
        case Kind::OTHER:
            fail(PyExc_TypeError, attribute,
                 py::str("a value of type {} has no type in a stream").format(py::type::handle_of(value).attr("__name__")));
        }
    }
    if (!takes(type, kind))
        fail(PyExc_TypeError, attribute,
             py::str("{} cannot hold a {}").format(abx::typeName(type), py::type::handle_of(value).attr("__name__")));
    // For a bool the value is the type itself, with no payload, so False assigned to a TRUE_VALUE
    // attribute, or with that type forced, gives FALSE_VALUE.
    if (type == DataType::TRUE_VALUE || type == DataType::FALSE_VALUE)
        type = value.ptr() == Py_True ? DataType::TRUE_VALUE : DataType::FALSE_VALUE;
    // payloadOf throws before anything is stored, so a refused value leaves the attribute as it
    // was.
    attribute.setPayload(payloadOf(attribute, value, type));
    attribute.type = type;
}

DataType typeNamed(std::string_view name) {
    if (const std::optional<DataType> type = abx::typeNamed(name)) return *type;
    throw py::value_error("no such type: " + std::string(name) +
                          " (NULL, STRING, INTERNED_STRING, BYTES_HEX, BYTES_BASE64, INT, INT_HEX, LONG, "
                          "LONG_HEX, FLOAT, DOUBLE, BOOLEAN)");
}

std::string bytesOf(py::handle text, const std::string& what) {
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error(what + " must be a str, not " +
                             py::str(py::type::handle_of(text).attr("__name__")).cast<std::string>());
    // Bytes that are not UTF-8 survive the trip through Python: textOf turns FF into the lone
    // surrogate U+DCFF, and here that becomes FF again. Other lone surrogates make the encoding
    // fail.
    const py::bytes encoded = py::reinterpret_steal<py::bytes>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!encoded) throw py::error_already_set();
    std::string bytes = encoded;
    // The limit counts encoded bytes, not characters: 40000 characters of two bytes each make
    // 80000 and are refused.
    if (bytes.size() > abx::MAX_STRING_LENGTH)
        throw py::value_error(what + " of " + std::to_string(bytes.size()) +
                              " bytes is longer than a stream holds (65535)");
    return bytes;
}

py::str textOf(std::string_view bytes) {
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}
