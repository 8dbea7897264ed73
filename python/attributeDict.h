// Each element's attributes as one Python dict (an abx.Attributes, a dict subclass), made the first
// time they are asked for and kept with the element, so that a walk reads them at dict speed;
// every change of the element's attributes is made to its dict too.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string_view>

#include "TypedDocument.h"

// Adds to the module _use_attributes(cls), with which the package names abx.Attributes (a dict
// subclass) the class of the dicts.
void defineAttributeDicts(pybind11::module_& module);

// The element's dict, made now when it has none.
pybind11::object attributeDict(const std::shared_ptr<abx::TypedElement>& element);

// Makes the element's dict, when it has one, equal to its attributes again; after any change of
// them that did not go through the dict.
void refreshAttributeDict(abx::TypedElement& element);

// The same for one attribute just set, or about to be removed.
void setAttributeEntry(abx::TypedElement& element, const abx::TypedAttribute& attribute);
void dropAttributeEntry(abx::TypedElement& element, const abx::TypedAttribute& attribute);

// The element whose attributes the dict holds, or null for a dict whose element has gone, or that
// was made as a dict (it is a plain dict then).
abx::TypedElement* ownerOf(pybind11::handle dict);

// The str of a name's bytes: one object for each name, shared by every dict and tag that holds it.
pybind11::object nameText(std::string_view bytes);
