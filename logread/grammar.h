// The log-line grammar: its productions, the field action each carries and
// the shift-reduce parse table. Read by the parser, by the end of the parse
// (kind numbers, replay actions) and by the field actions (each production's
// output kinds).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Nonterminals with a goto column. `lines` also stands for `line`: the table
// reduces a finished line straight into `lines`.
enum Nonterminal : uint8_t {
    ntLines, ntClient, ntUser, ntDate, ntRequest, ntResource, ntCode, ntSize, ntReferrer,
    ntSearch, ntAgent, ntLineEnd, ntLog,
};
inline constexpr int gotoColumnCount = 12;
// Terminal columns: error, eol, eof, word, numb, brackets, query, string, '-'.
inline constexpr int terminalColumnCount = 9;

// How a parse-table cell is read:
//   error        the state cannot use the token: error recovery
//   shift n      push the state, go to state n, read the next token
//   shiftReduce p  push the state, read the next token, reduce production p
//   reduce p     (default or goto cell) reduce production p now
//   accept       the whole log has been read
//   go n         (goto cell) the state after the reduced nonterminal
enum class ParseOp : uint8_t { error, shift, shiftReduce, reduce, accept, go };
struct ParseCell {
    ParseOp op = ParseOp::error;
    uint8_t value = 0;
};

struct ParseState {
    std::array<ParseCell, terminalColumnCount> onTerminal;
    ParseCell otherwise;
    std::array<ParseCell, gotoColumnCount> onNonterminal;
};

inline constexpr int productionCount = 28;
inline constexpr int parseStateCount = 38;
inline constexpr int maxOutputKinds = 17;

// The field action a production runs, named by what it reads. The numbers
// are the action column of the production table below.
enum class FieldAction : int16_t {
    none = -1,
    clientHostName = 0,
    statusCode = 1,
    clientAddress = 2,
    dateAndTime = 3,
    request = 4,
    search = 5,
    size = 6,
    referrer = 7,
    endOfRecord = 8,
    userName = 9,
    finishParse = 10,
};
inline constexpr int fieldActionCount = 11;

struct Production {
    std::string_view text;   // for traces and tests
    Nonterminal left;
    uint8_t rightLength;
    FieldAction action;      // FieldAction::none: the production carries none
    bool runsAction;         // production 9 stores its action without running it
    uint8_t outputKindCount;
    std::array<int16_t, maxOutputKinds> outputKinds;
};

extern const std::array<Production, productionCount> productions;
extern const std::array<ParseState, parseStateCount> parseTable;

// The production whose output-kind list names the kinds: its reduction ends
// the parse.
inline constexpr int logProduction = 0;

int terminalColumn(int16_t token);
