// The field actions: the parser's field handler during a load. They turn
// each parsed field's text in the window into symbols, classify and link new
// symbols, keep the parse-time counts and append symbol indexes to the
// history, only for fields that changed since the previous record. The end
// of a line closes the record with its time item.
//
// Contract
// - Every read stays inside the current token (or the one byte before it and
//   the lookahead that the parser has already scanned); malformed field text
//   gives defined symbols, never a read outside the field.
// - A full symbol table or history is reported through the diagnostics and
//   stops the parse (field() returns false).
// - The agent field's action keeps the record's agent in the registers; the
//   end of the record stores it in the agent column when it changed.
// - A rejected line leaves no trace: lineRejected() rolls the history and
//   the registers back to the end of the last stored record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logread/grammar.h"
#include "logread/log_input.h"
#include "symbols/agent_column.h"
#include "symbols/history.h"
#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

// The last value of each field, for the change-only history.
struct FieldRegisters {
    int32_t lastClient = 0, lastUser = 0, lastDate = 0, lastHour = 0, lastFile = 0, lastCode = 0,
            lastSize = 0, lastSource = 0, lastSearch = 0;
    int32_t currentTime = 0;
    int32_t agent = 0;  // the agent of the record being read (symbols/agent_column.h)
};

// Seconds of an hour: the {Time} symbols the load remembers by their second.
inline constexpr int secondsPerHourOfTimes = 3600;

// The client actions' edit of the line: the separator after the identity
// field (at the scanner's scan position) becomes '[', so that the user field
// is scanned as one bracketed token. It is the one edit that changes how the
// rest of the line is scanned, so a reader that parses ahead of the field
// actions (symbols/load_pipeline.h) makes it too.
void openUserField(LogInput& input);

// The file a request field names: none (a '-' or no path: the file dash),
// the root file, or the file named `path`.
struct RequestTarget {
    enum Kind : uint8_t { none, root, file };
    Kind kind = none;
    std::string_view path;
};
RequestTarget requestTarget(std::string_view field);
// The name of a size field's symbol: its digits with the byte before them,
// so that a size never shares a symbol with a status code or another
// number of the line. REQUIRES: the byte before `field` is readable.
std::string_view sizeName(std::string_view field);

// How the count log marks a count made when a symbol is first met.
constexpr int32_t firstCountMark(int32_t symbol) { return -symbol - 1; }

struct FieldLoader {
    FieldLoader(LogInput& input, SymbolTable& symbols, KindTables& kindTables, History& history,
                const EngineLimits& limits, AgentColumn& agents);

    // The parser's field handler (see logread/parser.h).
    bool field(FieldAction action, int production);
    void lineRejected();
    bool logEnded(int production);
    // Goes on where `other` stopped: its registers and the times it
    // remembers (the same tables, another input).
    void continueFrom(const FieldLoader& other);

    LogInput& input;
    TokenRange& token;          // the field being reduced
    LineScanner& lineScanner;   // its lookahead
    SymbolTable& symbols;
    KindTables& kindTables;
    History& history;
    AgentColumn& agents;
    FieldRegisters registers;
    FieldRegisters storedRegisters;  // registers as the last stored record left them
    // Scratch text for the names the actions build (companions, user names,
    // keywords, phrases); reserved once to hold the longest token the window
    // can carry, so building a name never allocates or cuts.
    std::string nameScratch;
    // The {Time} symbol of each well-formed ":mm:ss" text met in this load
    // (0 = not met yet), so that the one field that changes in nearly every
    // record is found without a hash lookup.
    std::array<int32_t, secondsPerHourOfTimes> timeSymbols{};
    // Where a load in chunks (symbols/load_chunks.h) has every count the
    // actions add written down (none: not written): the symbol of a count
    // made each time it is met, firstCountMark(symbol) of one made when it
    // is first met.
    std::vector<int32_t>* countLog = nullptr;
    // What another thread found for the name of the next field's main
    // lookup (the client, the file or the size; symbols/load_pipeline.h);
    // the lookup checks it before it takes it.
    LookupHint hint;
};
