// The filter and its file. A filter mark is the sign of a symbol's count
// (see symbols/symbol_table.h); the names of all filtered symbols are kept
// in Zembrat.dat beside the log, read at load and written at close.
//
// Contract
// - The filter file is never lost: it is written to a temporary file beside
//   it and renamed into place, and a file that existed but could not be read
//   at load (or whose names the table could not all take) is not
//   overwritten at close.
// - addToFilter / removeFromFilter name the item by its text, or by
//   `fallback` when no symbol has that text; an unknown item is passed over.
#pragma once

#include <string>
#include <string_view>

#include "symbols/symbol_table.h"

struct FilterFileState {
    std::string path;         // the filter file beside the log
    bool protect = false;     // it existed but could not be read: never overwrite
};

inline constexpr std::string_view filterFileName = "Zembrat.dat";

// The filter file path for a log path: everything after the last '/' replaced.
std::string filterFilePathFor(std::string_view logPath);
void loadFilterFile(SymbolTable& table, FilterFileState& file, std::string_view logPath);
void saveFilterFile(const SymbolTable& table, const FilterFileState& file);
void addToFilter(SymbolTable& table, std::string_view name, int32_t fallback);
void removeFromFilter(SymbolTable& table, std::string_view name, int32_t fallback);
