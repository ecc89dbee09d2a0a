// The built-in vocabularies and the kinds: the preloaded symbols (grammar
// symbols, hours, domain types, countries, status codes), the dash symbols,
// and what the end of a parse fixes (kind numbers, replay actions, filter
// marks, the site's own address).
//
// Contract
// - preloadVocabularies fills an empty table with symbols 0..321 in index
//   order; makeDashSymbols adds one dash symbol per kind and the root and
//   no-extension files. Both report a full table through the table.
// - finishParse runs once per load, at the end of the parse: from then on
//   the kind numbers and the replay-action table are valid.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "logread/grammar.h"
#include "symbols/symbol_table.h"

inline constexpr int32_t firstHour = 26;
inline constexpr int32_t firstDomainType = 50;
inline constexpr int32_t firstCountry = 59;
inline constexpr int32_t firstStatusCode = 302;
inline constexpr int32_t firstLogSymbol = 322;
inline constexpr int32_t dashSymbolCount = 25;

// The 17 kind numbers, read from the grammar at the end of each parse.
struct KindNumbers {
    int16_t date = 0, hour = 0, file = 0, fileType = 0, fileCode = 0, client = 0, domain = 0,
            domType = 0, country = 0, dns = 0, userName = 0, source = 0, search = 0,
            keyword = 0, size = 0, time = 0, newsGroup = 0;
};
inline constexpr int kindListLength = 18;
inline constexpr int replayActionTableLength = 26;

struct KindTables {
    KindNumbers kinds;
    std::array<int16_t, kindListLength> kindList{};
    // Per kind, the field action (logread/grammar.h) whose symbols it holds;
    // the replay rebuilds a record's fields by it.
    std::array<int16_t, replayActionTableLength> replayActionOf{};
    std::array<int32_t, dashSymbolCount + 1> dashSymbol{};  // by kind 1..25
    int32_t rootFileSymbol = 0;
    int32_t noExtensionSymbol = 0;
    int32_t topSource = 0;
};

void preloadVocabularies(SymbolTable& table);
void makeDashSymbols(SymbolTable& table, KindTables& kinds);
// The description text of a preloaded domain type, country or status code,
// or an empty view when the symbol has none.
std::string_view descriptionOf(const SymbolTable& table, const KindTables& kinds, int32_t index);
// The end of the parse (production `production`): kind numbers, kind list,
// replay actions, filter marks, topSource.
void finishParse(SymbolTable& table, KindTables& kinds, int production);

// The bytes a {Size} symbol stands for, exact to 64 bits: its link holds the
// value up to sizeLinkLimit, and a larger size is read from its name. 0 for
// an index that names no symbol.
inline constexpr int32_t sizeLinkLimit = INT32_MAX;
int64_t sizeBytes(const SymbolTable& table, int32_t sizeSymbol);

// Filter marks after a walk that built counts: INT32_MIN + n becomes -n.
// With accumulatedKindsOnly, sizes, times and keywords (whose counts are the
// load's own) are left alone.
void restoreFilterMarks(SymbolTable& table, const KindNumbers& kinds, bool accumulatedKindsOnly);
// Counts back to 0 (filtered: INT32_MIN) before a walk builds them again;
// the member counters of the types (their links) too.
void clearCountsForAccumulation(SymbolTable& table, const KindNumbers& kinds);
