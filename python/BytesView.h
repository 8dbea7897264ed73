// The bytes of a Python bytes-like object, viewed in place.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string_view>

// The object cannot be resized while viewed.
class BytesView {
public:
    explicit BytesView(const pybind11::handle& object) {
        if (PyObject_GetBuffer(object.ptr(), &buffer, PyBUF_SIMPLE) != 0) throw pybind11::error_already_set();
    }
    ~BytesView() { PyBuffer_Release(&buffer); }
    BytesView(const BytesView&) = delete;
    BytesView& operator=(const BytesView&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(buffer.buf), static_cast<std::size_t>(buffer.len)}; }

private:
    Py_buffer buffer;
};
