// Reference for pelorin: parses an XML file with pugixml and saves it indented by two spaces.
#include <cstdio>

#include <pugixml.hpp>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: pugi_save input.xml output.xml\n", stderr);
        return 2;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(argv[1]);
    if (!result) {
        std::fprintf(stderr, "pugi_save: %s\n", result.description());
        return 1;
    }
    if (!document.save_file(argv[2], "  ", pugi::format_indent | pugi::format_no_declaration)) {
        std::fputs("pugi_save: could not write the output\n", stderr);
        return 1;
    }
    return 0;
}
