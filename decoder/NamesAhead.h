// A cursor that runs ahead of the writing pass over the checked stream, so that the names of the
// start tags to come are in the cache when the pass reaches them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AbxReader.h"

namespace pelorin {

// Where a start tag names a string defined earlier, the writing pass reads that definition's
// record and then the name's bytes, wherever the stream put them; in a document of many names
// used in no particular order, each start tag would wait on memory twice. This cursor reads the
// token bytes ahead of the reader (knowing only their lengths) and asks for the record of the
// name FAR start tags ahead and for the bytes of the one NEAR ahead, whose record it asked for
// before. It only hints: where it meets bytes it does not know, it stops. It runs only where the
// stream holds many distinct strings (with a few, their records and bytes stay in the cache), and
// never more than REACH bytes ahead of the reader.
class NamesAhead {
public:
    // From the reader's position.
    explicit NamesAhead(const AbxReader& source);

    // The reader has just read a START_TAG's name.
    void passStartTag() {
        if (!stopped || found > read) advance();
    }

    enum class Walked { START_TAG, LIMIT, STOPPED };
    // Passes over the tokens from `at` as the writing pass reads them, by their lengths alone, up
    // to and including the next START_TAG, whose name's index it gives (the new-string marker for a
    // name defined there): START_TAG. LIMIT when a token would start past `limit`; STOPPED at
    // END_DOCUMENT, at a token that does not fit before `end`, or at a data type it does not know.
    static Walked walk(const unsigned char*& at, const unsigned char* end, const unsigned char* limit, std::uint16_t& index);

private:
    static constexpr std::size_t NEAR = 6;
    static constexpr std::size_t FAR = 12;
    static constexpr std::size_t HELD = 16;  // upcoming names kept: more than FAR - NEAR
    static constexpr std::size_t MANY_STRINGS = 4096;
    static constexpr std::size_t REACH = 4096;

    void advance();

    const AbxReader& reader;
    const unsigned char* at;
    const unsigned char* const end;
    bool stopped;           // from the start, where the stream holds few strings
    std::size_t read = 0;   // start tags the reader has read
    std::size_t found = 0;  // start tags the cursor has passed
    std::uint16_t names[HELD] = {};  // their names' indices, start tag i at i % HELD
};

}  // namespace pelorin
