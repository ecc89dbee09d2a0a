// Fuzz target: the query scanner alone, over an arbitrary query text held in
// a buffer of exactly its size (so that a read past its end is caught). It
// checks that the tokens cover the text without gaps or overlaps, that every
// call before the end moves on, and that every code is a known token code.
#include <memory>

#include "fuzz_support.h"
#include "logread/scanner.h"

namespace {

bool knownCode(int16_t code) {
    switch (code) {
    case queryError: case queryKeyword: case queryJoiner: case queryEscape:
    case queryOtherParameter: case querySearchParameter: case queryEncodedPath:
    case queryOther: case queryEnd:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<uint8_t[]> text(new uint8_t[size]);
    std::copy(data, data + size, text.get());
    uint8_t* const end = text.get() + size;
    TokenRange token{text.get(), text.get()};
    for (;;) {
        uint8_t* const from = token.end;
        const int16_t code = nextQueryToken(token, end);
        fuzzCheck(knownCode(code), "unknown query token code");
        fuzzCheck(token.start == from, "a query token does not start where the last ended");
        fuzzCheck(token.end >= token.start && token.end <= end,
                  "a query token lies outside the text");
        if (from == end) {
            fuzzCheck(code == queryEnd && token.end == end, "the end of the text is no end token");
            break;
        }
        fuzzCheck(token.end > from, "the query scanner did not move on");
    }
    return 0;
}
