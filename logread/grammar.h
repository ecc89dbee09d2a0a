// The log-line grammar: its productions, the field action each carries and
// the shift-reduce parse table. Read by the parser, by the end of the parse
// (kind numbers, replay actions) and by the field actions (each production's
// output kinds).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The grammar's symbols, in their fixed numbering: the terminals (the line
// scanner's token codes, logread/scanner.h), then the kinds a field's symbols
// are classified by, then '-'. Every symbol table starts with them, so a
// kind is also the index of the symbol that names it.
inline constexpr int grammarSymbolCount = 26;
inline constexpr std::array<std::string_view, grammarSymbolCount> grammarSymbolNames = {
    "<error>", "<eol>", "<eof>", "<word>", "<numb>", "<brackets>", "<query>", "<string>",
    "{Date}", "{Hour}", "{File}", "{FileType}", "{FileCode}", "{Client}", "{Domain}",
    "{DomType}", "{Country}", "{DNS}", "{UserName}", "{Source}", "{Search}", "{Keyword}",
    "{Size}", "{Time}", "{NewsGroup}", "'-'",
};

enum class Kind : int16_t {
    unclassified = 0,
    date = 8, hour, file, fileType, fileCode, client, domain, domType, country, dns, userName,
    source, search, keyword, size, time, newsGroup,
};
constexpr int16_t kindNumber(Kind kind) { return static_cast<int16_t>(kind); }
constexpr std::string_view kindName(Kind kind) { return grammarSymbolNames[static_cast<size_t>(kind)]; }
static_assert(kindName(Kind::date) == "{Date}" && kindName(Kind::hour) == "{Hour}" &&
              kindName(Kind::file) == "{File}" && kindName(Kind::fileType) == "{FileType}" &&
              kindName(Kind::fileCode) == "{FileCode}" && kindName(Kind::client) == "{Client}" &&
              kindName(Kind::domain) == "{Domain}" && kindName(Kind::domType) == "{DomType}" &&
              kindName(Kind::country) == "{Country}" && kindName(Kind::dns) == "{DNS}" &&
              kindName(Kind::userName) == "{UserName}" && kindName(Kind::source) == "{Source}" &&
              kindName(Kind::search) == "{Search}" && kindName(Kind::keyword) == "{Keyword}" &&
              kindName(Kind::size) == "{Size}" && kindName(Kind::time) == "{Time}" &&
              kindName(Kind::newsGroup) == "{NewsGroup}",
              "the kinds follow the grammar symbols' names");

// Nonterminals with a goto column. `lines` also stands for `line`: the table
// reduces a finished line straight into `lines`.
enum Nonterminal : uint8_t {
    ntLines, ntClient, ntUser, ntDate, ntRequest, ntResource, ntCode, ntSize, ntReferrer,
    ntSearch, ntAgent, ntLineEnd, ntExtras, ntLog,
};
inline constexpr int gotoColumnCount = 13;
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

inline constexpr int productionCount = 32;
inline constexpr int parseStateCount = 40;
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
    agent = 11,
};
inline constexpr int fieldActionCount = 12;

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
