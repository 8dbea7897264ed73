// convert STORE: converts an Android Binary XML file to text and back, keeping its types.
#include <abx/abx.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream file(argv[1], std::ios::binary);
    const std::string stream{std::istreambuf_iterator<char>(file), {}};
    try {
        const std::string text = abx::toXml(stream, {.xml = true});  // pelorin --xml
        // vantrel --xml --types-from: an unedited text gives back the stream's bytes
        const std::string back = abx::fromXml(text, {.xml = true, .typesFrom = stream});
        std::cout << (back == stream ? "same bytes\n" : "types or tokens lost\n");
        abx::fromXml("<a>\n<b></a>");
    } catch (const abx::ParseError& e) {  // malformed text: where, and the tools' message
        std::cout << "line " << e.line << ", column " << e.column << ": " << e.what() << '\n';
    } catch (const abx::DecodeError& e) {  // a broken stream, such as "Invalid magic number"
        std::cout << e.what() << '\n';
        return 1;
    }
}
