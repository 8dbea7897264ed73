// Attribute values between the typed document's payloads and Python objects.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

#include "TypedDocument.h"

// The Python value of an attribute: None, str, bytes, int, float or bool by its type.
pybind11::object pythonValue(const abx::TypedAttribute& attribute);

// Gives the attribute `value`: in the type `forced` when given, else in the attribute's own type
// where the value fits it (a new attribute has NO_TYPE), else in the natural type of the value
// (see the module's docs). Throws TypeError for a value that no type takes (or that `forced` does
// not), ValueError for a number or a length out of the type's range; both name the attribute,
// which is unchanged then.
void assignValue(abx::TypedAttribute& attribute, pybind11::handle value, std::optional<abx::DataType> forced);

// The type of one of abx::TYPE_NAMES ("INT_HEX"; "BOOLEAN" gives TRUE_VALUE): throws ValueError
// for a name that is none of them.
abx::DataType typeNamed(std::string_view name);

// The bytes of a str (UTF-8; lone surrogates as the bytes they escape), and back. Throws
// TypeError naming `what` for an object that is not a str, ValueError for more than 65535 bytes.
std::string bytesOf(pybind11::handle text, const std::string& what);
pybind11::str textOf(std::string_view bytes);
