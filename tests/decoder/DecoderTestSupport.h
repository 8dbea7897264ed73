// Decoding byte fixtures in memory and rendering the result as the tool would.
#pragma once

#include <cstdio>
#include <string>

#include "AbxReader.h"
#include "TextOutput.h"
#include "decodeDocument.h"
#include "writeElement.h"

inline std::string renderXml(const pelorin::ElementTree& tree) {
    std::FILE* file = std::tmpfile();
    pelorin::TextOutput out(file);
    pelorin::writeElement(tree, pelorin::ROOT, 0, out);
    out.flush();
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return text;
}

inline std::string decodeToXml(const std::string& stream, bool multiRoot = false) {
    pelorin::AbxReader reader(stream);
    return renderXml(pelorin::decodeDocument(reader, multiRoot));
}
