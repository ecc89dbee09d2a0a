// A field handler that writes down every call it is given and passes it on:
// the tests and the fuzz target compare the calls of the two line paths
// (logread/fast_lines.h) with it.
//
// Contract
// - Each call is noted before the handler under it runs, with what the
//   handler sees: the action and production, the current token's bytes, the
//   lookahead's bytes and the reader's line counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logread/grammar.h"
#include "logread/log_input.h"
#include "logread/parser.h"

struct FieldCall {
    enum Kind : uint8_t { field, lineRejected, logEnded };
    Kind kind = field;
    FieldAction action = FieldAction::none;
    int production = 0;
    std::string token;
    std::string lookahead;
    int32_t recordCount = 0;
    int32_t badRecordCount = 0;

    bool operator==(const FieldCall&) const = default;
};

struct FieldTrace {
    std::vector<FieldCall> calls;
};

template <FieldHandler H>
struct TracingHandler {
    H& inner;
    LogInput& input;
    FieldTrace& trace;

    void note(FieldCall::Kind kind, FieldAction action, int production) {
        const LineScanner& s = input.lineScanner;
        const auto text = [](const uint8_t* from, const uint8_t* to) {
            return from != nullptr && to > from ? std::string(reinterpret_cast<const char*>(from), static_cast<size_t>(to - from))
                                                : std::string();
        };
        trace.calls.push_back(FieldCall{kind, action, production, text(input.token.start, input.token.end),
                                        text(s.tokenStart, s.scanPosition), input.reader.recordCount,
                                        input.reader.badRecordCount});
    }
    bool field(FieldAction action, int production) {
        note(FieldCall::field, action, production);
        return inner.field(action, production);
    }
    void lineRejected() {
        note(FieldCall::lineRejected, FieldAction::none, 0);
        inner.lineRejected();
    }
    bool logEnded(int production) {
        note(FieldCall::logEnded, FieldAction::none, production);
        return inner.logEnded(production);
    }
};
