// What a front end tells when an allocation fails (std::bad_alloc) in one of
// its steps: one sentence per step, the same in the console and the desktop
// program. The engine reports its own table allocations through the
// diagnostics ("Not enough memory available for symbol table."); these name
// the front end's step that an exception ended.
#pragma once

#include <string_view>

// Reading and parsing the log (run()).
inline constexpr std::string_view loadOutOfMemoryMessage = "Not enough memory to load the log.";
// Accumulating and producing a report, a history or a tracking.
inline constexpr std::string_view reportOutOfMemoryMessage = "Not enough memory to produce the report.";
// Writing the filter file when the log is closed.
inline constexpr std::string_view saveOutOfMemoryMessage = "Not enough memory to save the filter file.";
