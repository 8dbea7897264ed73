// consumer TEXT STREAM BACK: converts the XML file TEXT to the stream STREAM, and that to the text
// BACK, through the installed library; prints the library's version.
#include <abx/abx.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string stream = abx::fromXml(text);
    std::ofstream(argv[2], std::ios::binary) << stream;
    std::ofstream(argv[3], std::ios::binary) << abx::toXml(stream);
    std::cout << abx::version() << '\n';
}
