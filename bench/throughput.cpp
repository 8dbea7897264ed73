// In-process throughput of the two conversions, through the library, and of their first stages, on
// the package store:
//   Decode      binary XML in memory to indented XML text in memory (abx::toXml)
//   Check       binary XML in memory through pelorin's first pass only (every check, no output)
//   Encode      XML text in memory to binary XML in memory (abx::fromXml)
//   Parse       XML text in memory, the parser's events going nowhere
// The inputs come from bench/gen.py; ABX_BENCH_DATA names their directory (default bench/data).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "AbxReader.h"
#include "XMLParser.h"
#include "abx/abx.h"
#include "CheckedDocument.h"

namespace {

std::string load(const char* name) {
    const char* directory = std::getenv("ABX_BENCH_DATA");
    const std::string path = std::string(directory ? directory : "bench/data") + "/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path + " (run bench/gen.py first)");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string& storeAbx() {
    static const std::string bytes = load("store.abx");
    return bytes;
}

const std::string& storeXml() {
    static const std::string text = load("store.xml");
    return text;
}

void Decode(benchmark::State& state) {
    const std::string& bytes = storeAbx();
    for (auto _ : state) benchmark::DoNotOptimize(abx::toXml(bytes).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Check(benchmark::State& state) {
    const std::string& bytes = storeAbx();
    for (auto _ : state) {
        pelorin::AbxReader reader{std::string_view(bytes)};
        pelorin::CheckedDocument document(reader, false);
        benchmark::DoNotOptimize(document.late.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Takes the parser's events and does nothing with them.
struct Discard {
    std::size_t events = 0;
    std::uint32_t startElement(std::string_view) {
        ++events;
        return 0;
    }
    void attribute(std::string_view, std::string_view) { ++events; }
    void endElement(std::string_view, std::uint32_t) { ++events; }
    void text(std::string_view) { ++events; }
    void cdata(std::string_view) { ++events; }
    void comment(std::string_view) { ++events; }
};

void Parse(benchmark::State& state) {
    const std::string& text = storeXml();
    for (auto _ : state) {
        vantrel::XMLParser parser(text);
        parser.skipDeclaration();
        Discard sink;
        parser.parseInto(sink);
        benchmark::DoNotOptimize(sink.events);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Encode(benchmark::State& state) {
    const std::string& text = storeXml();
    for (auto _ : state) benchmark::DoNotOptimize(abx::fromXml(text).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Check)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
