// The log-line parser: a table-driven shift-reduce parser over the tokens of
// the log-line scanner, always one token ahead. It runs the field action of
// every production that carries one, counts line ends and rejected lines, and
// recovers from a line it cannot parse by skipping to the end of that line.
#include "engine/engine.h"
#include "engine/parser_tables.h"

namespace {

constexpr std::string_view historyFullMessage = "History space not large enough.";

void push(LineParser& parser, int16_t state) {
    // The grammar never stacks more than 13 states; the guard only keeps a
    // broken table from writing past the stack.
    if (parser.depth < parserStackDepth) parser.stack[static_cast<size_t>(parser.depth++)] = state;
}

int16_t top(const LineParser& parser) {
    return parser.depth > 0 ? parser.stack[static_cast<size_t>(parser.depth - 1)] : 0;
}

// Reduces production p (and any reduction its goto asks for). False when an
// action left an error: the parse stops.
bool reduce(EngineContext& ctx, int p) {
    LineParser& parser = ctx.parser;
    for (;;) {
        const Production& production = productions[static_cast<size_t>(p)];
        if (production.rightLength >= 1) {
            parser.depth -= production.rightLength - 1;
            if (parser.depth < 0) parser.depth = 0;
        } else {
            push(parser, parser.state);
        }
        if (production.runsAction) {
            if (runFieldAction(ctx, production.action, p) == ActionResult::itemWritten) {
                History& history = ctx.history;
                history.historyCount += 1;
                if (history.historyCount >= history.capacity) reportError(ctx, historyFullMessage);
            }
            if (ctx.failed()) return false;
        }
        const ParseCell next = parseTable[static_cast<size_t>(top(parser))].onNonterminal[production.left];
        if (next.op == ParseOp::reduce) {
            p = next.value;
            continue;
        }
        parser.state = next.value;
        return true;
    }
}

void resetAfterRejectedLine(EngineContext& ctx) {
    ctx.parser.state = 0;
    ctx.parser.depth = 0;
    rollBackRejectedLine(ctx);
}

bool finish(EngineContext& ctx) {
    ctx.reader.recordCount -= 1;
    finishParse(ctx, logProduction);
    return !ctx.failed();
}

}  // namespace

void initParser(EngineContext& ctx) {
    ctx.parser.state = 0;
    ctx.parser.depth = 0;
}

bool parseLog(EngineContext& ctx) {
    LineParser& parser = ctx.parser;
    LineScanner& scanner = ctx.lineScanner;
    int16_t t = nextToken(ctx);
    bool tokenActionDue = true;
    for (;;) {
        if (tokenActionDue) {
            if (t == tokenError) {
                t = skipBadCharacters(ctx);
            } else if (t == tokenEol) {
                t = endOfRecord(ctx);
            }
            if (ctx.failed()) return false;
        }
        tokenActionDue = true;
        const ParseState& state = parseTable[static_cast<size_t>(parser.state)];
        const ParseCell cell = state.onTerminal[static_cast<size_t>(terminalColumn(t))];
        if (cell.op == ParseOp::shift) {
            push(parser, parser.state);
            parser.state = cell.value;
            t = nextToken(ctx);
            continue;
        }
        if (cell.op == ParseOp::shiftReduce) {
            push(parser, parser.state);
            t = nextToken(ctx);
            if (!reduce(ctx, cell.value)) return false;
            continue;
        }
        if (state.otherwise.op == ParseOp::reduce) {
            if (!reduce(ctx, state.otherwise.value)) return false;
            tokenActionDue = false;  // the same lookahead, its action already ran
            continue;
        }
        if (state.otherwise.op == ParseOp::accept) return finish(ctx);

        // Error recovery: the line is rejected and skipped to its end.
        ctx.reader.badRecordCount += 1;
        if (t == tokenEol) {
            resetAfterRejectedLine(ctx);
            tokenActionDue = false;  // state 0 shifts it like an empty line
            continue;
        }
        if (t == tokenEof) {
            rollBackRejectedLine(ctx);
            return finish(ctx);
        }
        if (t == tokenError && scanner.scanPosition <= scanner.tokenStart) ++scanner.scanPosition;
        for (;;) {
            t = nextToken(ctx);
            if (t == tokenEol || t == tokenEof) break;
            if (t == tokenError && scanner.scanPosition == scanner.tokenStart) ++scanner.scanPosition;
        }
        if (t == tokenEof) {
            rollBackRejectedLine(ctx);
            return finish(ctx);
        }
        resetAfterRejectedLine(ctx);  // and the line end's action runs as usual
    }
}
