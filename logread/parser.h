// The log-line parser: a table-driven shift-reduce parser over the tokens of
// the log-line scanner, always one token ahead. At every reduction that
// carries a field action it calls its field handler, the way a SAX parser
// calls its content handler; it counts line ends and rejected lines, and
// recovers from a line it cannot parse by skipping to the end of that line.
//
// Contract
// - The handler is told three things: a field was reduced (field(action,
//   production); the current token, input.token, is the field's text), the
//   line being read was rejected (lineRejected(): undo what its fields did),
//   and the log ended (logEnded(production)). field() and logEnded() return
//   false when they reported an error; the parse then stops.
// - parseLog returns true when the whole log was read, false when a step
//   failed (the diagnostics hold its message).
// - The parser is a template over the handler so that the per-field call is
//   a direct one; it knows nothing of what a field means.
// - When several files are read as one log, a handler that has a
//   fileStarted() member is told each time a file after the first begins:
//   right after the line end that ends the previous file's last line, before
//   any token of the new file is scanned. The new file's first line then
//   starts at input.reader.recordStart and input.reader.lineFile is its
//   index (see logread/log_input.h).
// - A line-start hook (the fast line reader, logread/fast_lines.h) may be
//   given: at the start of every line whose first token is a word or a
//   number it may read the line itself, making the calls the parser would,
//   and hand back the parser's state and the next lookahead (advanced); or
//   leave the line to the parser (declined).
#pragma once

#include <concepts>
#include <type_traits>

#include "logread/grammar.h"
#include "logread/log_input.h"
#include "logread/scanner.h"

template <typename H>
concept FieldHandler = requires(H handler, FieldAction action, int production) {
    { handler.field(action, production) } -> std::same_as<bool>;
    { handler.lineRejected() } -> std::same_as<void>;
    { handler.logEnded(production) } -> std::same_as<bool>;
};

enum class LineStartResult : uint8_t { declined, advanced, failed };

// The hook of a parse without one.
struct NoLineStartHook {};

namespace parser_detail {

inline void push(LineParser& parser, int16_t state) {
    // The guard only keeps a broken table from writing past the stack.
    if (parser.depth < parserStackDepth) parser.stack[static_cast<size_t>(parser.depth++)] = state;
}

inline int16_t top(const LineParser& parser) {
    return parser.depth > 0 ? parser.stack[static_cast<size_t>(parser.depth - 1)] : 0;
}

// Reduces production p (and any reduction its goto asks for). False when a
// field action failed: the parse stops.
template <FieldHandler H>
bool reduce(LineParser& parser, H& handler, int p) {
    for (;;) {
        const Production& production = productions[static_cast<size_t>(p)];
        if (production.rightLength >= 1) {
            parser.depth -= production.rightLength - 1;
            if (parser.depth < 0) parser.depth = 0;
        } else {
            push(parser, parser.state);
        }
        if (production.runsAction && !handler.field(production.action, p)) return false;
        const ParseCell next = parseTable[static_cast<size_t>(top(parser))].onNonterminal[production.left];
        if (next.op == ParseOp::reduce) {
            p = next.value;
            continue;
        }
        parser.state = next.value;
        return true;
    }
}

template <FieldHandler H>
bool finish(LogInput& input, H& handler) {
    input.reader.recordCount -= 1;
    return handler.logEnded(logProduction) && !input.failed();
}

}  // namespace parser_detail

// After a line end: when a new file begins there, the handler is told (once).
template <FieldHandler H>
void tellFileStarted(LogInput& input, H& handler) {
    if (!input.reader.fileEntered) return;
    input.reader.fileEntered = false;
    if constexpr (requires { handler.fileStarted(); }) handler.fileStarted();
}

// REQUIRES: openReader succeeded and resetLineScanner ran.
template <FieldHandler H, typename Hook = NoLineStartHook>
bool parseLog(LogInput& input, H& handler, Hook&& lineStart = {}) {
    using namespace parser_detail;
    LineParser& parser = input.parser;
    LineScanner& scanner = input.lineScanner;
    parser.state = 0;
    parser.depth = 0;
    int16_t t = nextToken(input);
    bool tokenActionDue = true;
    for (;;) {
        if (tokenActionDue) {
            if (t == tokenError) {
                t = skipBadCharacters(input);
            } else if (t == tokenEol) {
                t = endOfRecord(input);
                tellFileStarted(input, handler);
            }
            if (input.failed()) return false;
        }
        tokenActionDue = true;
        if constexpr (!std::is_same_v<std::remove_cvref_t<Hook>, NoLineStartHook>) {
            if (parser.state <= 1 && (t == tokenWord || t == tokenNumber)) {
                const LineStartResult r = lineStart(input, handler, t);
                if (r == LineStartResult::failed) return false;
                if (r == LineStartResult::advanced) continue;
            }
        }
        const ParseState& state = parseTable[static_cast<size_t>(parser.state)];
        const ParseCell cell = state.onTerminal[static_cast<size_t>(terminalColumn(t))];
        if (cell.op == ParseOp::shift) {
            push(parser, parser.state);
            parser.state = cell.value;
            t = nextToken(input);
            continue;
        }
        if (cell.op == ParseOp::shiftReduce) {
            push(parser, parser.state);
            t = nextToken(input);
            if (!reduce(parser, handler, cell.value)) return false;
            continue;
        }
        if (state.otherwise.op == ParseOp::reduce) {
            if (!reduce(parser, handler, state.otherwise.value)) return false;
            tokenActionDue = false;  // the same lookahead, its action already ran
            continue;
        }
        if (state.otherwise.op == ParseOp::accept) return finish(input, handler);

        // Error recovery: the line is rejected and skipped to its end.
        input.reader.badRecordCount += 1;
        // A line end met already belongs to the rejected line.
        input.reader.lastRejectedLine = t == tokenEol ? input.reader.recordCount - 1 : input.reader.recordCount;
        if (input.reader.firstRejectedLine == 0) noteRejectedLine(input, t == tokenEol);
        if (t == tokenEol) {
            parser.state = 0;
            parser.depth = 0;
            handler.lineRejected();
            tokenActionDue = false;  // state 0 shifts it like an empty line
            continue;
        }
        if (t == tokenEof) {
            handler.lineRejected();
            return finish(input, handler);
        }
        if (t == tokenError && scanner.scanPosition <= scanner.tokenStart) ++scanner.scanPosition;
        for (;;) {
            t = nextToken(input);
            if (t == tokenEol || t == tokenEof) break;
            if (t == tokenError && scanner.scanPosition == scanner.tokenStart) ++scanner.scanPosition;
        }
        if (t == tokenEof) {
            handler.lineRejected();
            return finish(input, handler);
        }
        parser.state = 0;  // and the line end's action runs as usual
        parser.depth = 0;
        handler.lineRejected();
    }
}
