// The fast line reader: one structural SIMD pass over a well-formed common
// or combined log line finds its tokens, and the field actions are called
// straight from a plan, without the scanner's byte-by-byte automaton and the
// parser's per-token table walk. Every other line goes through the scanner
// and the parser, which stay the reference.
//
// Contract
// - The result of a load is the same whichever line path reads it: for every
//   line it takes, the fast path makes the field handler calls the parser
//   would make, in the same order, with the same FieldAction and production
//   values, the same current token (input.token) and the same lookahead (the
//   scanner's tokenStart and scanPosition); the reader's line end
//   (endOfRecord) runs at the same point between them, and the parser is left
//   in the state the parser would leave. The fuzz target fuzz_lines and the
//   tests compare the call sequences of both paths.
// - Which calls a line makes is not written here: at start-up the parse
//   table is run over the token kinds of each line shape, and what it does
//   becomes that shape's plan. A shape the table does not accept as one
//   whole line has no plan, and its lines go to the parser.
// - A line is taken only when it is exactly: client (word or number), one
//   blank, '-', one blank, the user field up to '[', the date in brackets,
//   one blank, the request string (a query after its path allowed), one
//   blank, the status code in digits, one blank, the size in digits or '-',
//   and either the line end or: one blank, the referrer (string with or
//   without a query, or '-'), one blank, the agent string (a '?' in it
//   allowed) and the line end. Anything else - a control byte or a
//   backslash anywhere in the line, a missing or an extra field, two blanks,
//   a line end more than maxFastLineBytes after the first token, a line
//   within fastLineReadAhead bytes of the end of the window's content -
//   goes to the parser.
// - The field actions may edit the line only inside tokens already scanned,
//   with one exception the fast path checks: the client action turns the
//   blank after the identity field into '[', which makes the user field one
//   bracketed token. If that byte is not '[' when the user field would be
//   scanned, the line is handed to the parser at exactly that point.
// - The fast path reads only bytes of the window's content before its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "logread/grammar.h"
#include "logread/line_path.h"
#include "logread/log_input.h"
#include "logread/parser.h"
#include "logread/scanner.h"

// A line is taken only when its line end comes at most maxFastLineBytes
// after its first token, and that many bytes and a vector's more are in the
// window's content.
inline constexpr int maxFastLineBytes = 2048;
inline constexpr int fastLineVectorBytes = 32;
inline constexpr std::ptrdiff_t fastLineReadAhead = maxFastLineBytes + fastLineVectorBytes + 1;

// The tokens of one line the fast path recognised, in scanner order, and
// which of the shapes they form.
inline constexpr int maxLineTokens = 16;
struct LineTokens {
    std::array<TokenRange, maxLineTokens> tokens;
    int count = 0;
    int shape = 0;
    uint8_t* separator = nullptr;  // the blank after the identity field
};

// Finds the tokens of the line whose first token (word or number) the
// scanner holds as its lookahead. False when the line is not one the fast
// path takes.
bool findLineTokens(const LogInput& input, int16_t firstToken, LinePath path, LineTokens& line);

// The token at a line's start, as nextToken reads it: on the SSE2 and AVX2
// paths a word or number that starts right at the scan position and ends
// within firstTokenVectorBytes bytes at a blank, '[', ']', '"' or a control
// byte is found by one vector compare; every other token, and every token
// on the reference path, is read by nextToken. Either way the scanner and
// input.token end as nextToken leaves them.
inline constexpr int firstTokenVectorBytes = 32;
int16_t lineStartToken(LogInput& input, LinePath path);

// One step of a line's plan.
struct PlanStep {
    enum Op : uint8_t { call, lineEnd, scanNext };
    Op op = call;
    uint8_t production = 0;
    uint8_t lookahead = 0;  // index of the lookahead token
    FieldAction action = FieldAction::none;
};

inline constexpr int maxPlanSteps = 24;
inline constexpr int lineShapeCount = 128;

struct LinePlan {
    bool usable = false;
    int stepCount = 0;
    std::array<PlanStep, maxPlanSteps> steps{};
    // Before step separatorCheck the user field is scanned: the separator
    // must read '[' then, or the parser goes on from `resume`, the parser at
    // the loop top where the identity field is the lookahead.
    int separatorCheck = 0;
    int identityToken = 0;   // index of the identity field's token
    int16_t identityCode = 0;
    LineParser resume;
    LineParser end;          // the parser after the line
};

// The plans of every shape, for a line starting in parser state 0 (the
// first line, or after a rejected one) and state 1 (after a line).
struct LinePlans {
    std::array<std::array<LinePlan, lineShapeCount>, 2> forStart;
};
const LinePlans& linePlans();

// The fast path as the parser's line-start hook (see parseLog).
class FastLines {
public:
    explicit FastLines(LinePath path) : path_(path), plans_(linePlans()) {}

    template <FieldHandler H>
    LineStartResult operator()(LogInput& input, H& handler, int16_t& t);

    int64_t linesTaken() const { return taken_; }

private:
    LinePath path_;
    const LinePlans& plans_;
    int64_t taken_ = 0;
    // The current line's tokens: kept here, so that a line does not clear
    // the whole array (findLineTokens writes what the plan reads).
    LineTokens line_;
};

template <FieldHandler H>
LineStartResult FastLines::operator()(LogInput& input, H& handler, int16_t& t) {
    LineParser& parser = input.parser;
    if (parser.state > 1 || parser.depth != parser.state) return LineStartResult::declined;
    LineTokens& line = line_;
    if (!findLineTokens(input, t, path_, line)) return LineStartResult::declined;
    const LinePlan& plan = plans_.forStart[static_cast<size_t>(parser.state)][static_cast<size_t>(line.shape)];
    if (!plan.usable) return LineStartResult::declined;

    LineScanner& scanner = input.lineScanner;
    std::ptrdiff_t moved = 0;  // how far a refill moved the window's content
    uint8_t* nextLine = nullptr;  // where the line end left the scan: the next line's start
    // Both run at every step of the plan; left to itself the compiler calls
    // lookAt (a few percent of a load).
    const auto at = [&](int i) __attribute__((always_inline)) {
        const TokenRange& r = line.tokens[static_cast<size_t>(i)];
        return TokenRange{r.start - moved, r.end - moved};
    };
    const auto lookAt = [&](int la) __attribute__((always_inline)) {
        input.token = at(la - 1);
        const TokenRange next = at(la);
        scanner.tokenStart = next.start;
        // Once the line end has run, the scan stands where it left it: past
        // the next line's prefix when it stepped over one, as in the parser.
        scanner.scanPosition = nextLine != nullptr && la == line.count - 1 ? nextLine : next.end;
    };
    for (int s = 0; s < plan.stepCount; ++s) {
        if (s == plan.separatorCheck && *line.separator != '[') {
            parser = plan.resume;
            lookAt(plan.identityToken);
            t = plan.identityCode;
            return LineStartResult::advanced;
        }
        const PlanStep& step = plan.steps[static_cast<size_t>(s)];
        switch (step.op) {
        case PlanStep::call:
            if (step.lookahead < line.count) lookAt(step.lookahead);
            if (!handler.field(step.action, step.production)) return LineStartResult::failed;
            break;
        case PlanStep::lineEnd: {
            lookAt(step.lookahead);
            // A refill moves the line end's token start with the window's
            // content; the step over the next line's prefix (a virtual host)
            // moves only the scan position, so the token start tells how far
            // the content moved.
            const uint8_t* const before = scanner.tokenStart;
            endOfRecord(input);
            if (input.failed()) return LineStartResult::failed;
            tellFileStarted(input, handler);
            moved += before - scanner.tokenStart;
            nextLine = scanner.scanPosition;
            break;
        }
        case PlanStep::scanNext: {
            const TokenRange eol = at(line.count - 1);
            scanner.tokenStart = eol.start;
            // After the line end, past the next line's prefix when it stepped over one.
            scanner.scanPosition = nextLine != nullptr ? nextLine : eol.end;
            t = lineStartToken(input, path_);
            break;
        }
        }
    }
    parser.state = plan.end.state;
    parser.depth = plan.end.depth;
    for (int i = 0; i < plan.end.depth; ++i) parser.stack[static_cast<size_t>(i)] = plan.end.stack[static_cast<size_t>(i)];
    ++taken_;
    return LineStartResult::advanced;
}

// Parses the log on the line path `path`: the parser alone for the reference
// path, else the parser with the fast line reader at each line start.
// Returns the lines the fast line reader took.
template <FieldHandler H>
int64_t parseOnPath(LogInput& input, H& handler, LinePath path) {
    if (path == LinePath::reference) {
        parseLog(input, handler);
        return 0;
    }
    FastLines fast(path);
    parseLog(input, handler, fast);
    return fast.linesTaken();
}
