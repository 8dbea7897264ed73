// Reference for vantrel: reads and parses an XML file with pugixml, then exits.
#include <cstdio>

#include <pugixml.hpp>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pugi_parse input.xml\n", stderr);
        return 2;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(argv[1]);
    if (!result) {
        std::fprintf(stderr, "pugi_parse: %s\n", result.description());
        return 1;
    }
    return 0;
}
