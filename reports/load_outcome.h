// The outcome of a load told in one sentence: how many lines were not in a
// format the engine reads, and the first of them. Both front ends show it
// beside the reports (the console on standard error, the desktop program in
// its status bar), never inside them.
//
// Contract
// - rejectedLinesMessage is empty when no line was rejected; otherwise
//   "N of M lines were not in Common or Combined Log Format; the first is
//   line K: TEXT" ("... were not in the log's format; ..." for a log read
//   through a format), TEXT being the line's first bytes with every control
//   byte and the backslash escaped (\t, \r, \xHH, \\), so the message is one
//   line.
#pragma once

#include <string>

#include "symbols/engine_context.h"

//   When the load read several files, "line K" becomes "line K of FILE",
//   K counted in that file.
// - moreFilesNote is what the "Log file:" line adds to the first file's
//   name when several were read: " (and 1 more file)", " (and N more
//   files)"; empty for one.
std::string rejectedLinesMessage(const LoadStatistics& load);
std::string moreFilesNote(const LoadStatistics& load);
// `text` with control bytes and the backslash escaped.
std::string escapedLine(std::string_view text);
