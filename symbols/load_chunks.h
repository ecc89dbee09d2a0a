// The load in chunks: one plain log file cut at line ends into chunks that
// threads read, parse and look up side by side, each into tables of its
// own, and a merge in file order that gives every symbol the number a load
// on one thread gives it and every record its place.
//
// Contract
// - loadInChunks(input, loader, path, threads, chunkBytes, fastLines) loads
//   the log that openReader opened on `input` (one regular file read as it
//   is: not compressed, not through a format; see chunkableRead) into the
//   tables of `loader`. Loaded, the symbols (numbers, names, kinds, links,
//   counts), the history, the agents and the reader's counts in `input`
//   (records, rejected, empty and overlong lines, the first and the last
//   rejected line and its text) are exactly those parseOnPath leaves on one
//   thread, finishParse included. `input` itself reads nothing.
// - How: the first chunk is loaded straight into the tables. Every other
//   one is loaded by a thread into a fork of the symbol table as it stood
//   before the first line (symbols/symbol_table.h), with a history and
//   agents of its own. A line of such a chunk is carried when all it did
//   there was to repeat what lines before it in the chunk had met: no new
//   symbol or agent, no value first met in its field, no count added to a
//   symbol no field holds, not rejected. The merge, in file order, copies the
//   items of carried lines through a pairing of the chunk's symbols with the
//   table's, and loads every other line again from its text, through the
//   field actions on the tables, just as one thread would; after such a line
//   the values of its fields pair the chunk's symbols with the table's. The
//   counts that carried lines add go to the paired symbols at the chunk's end
//   (the load reads no count but its sign, which such an addition keeps).
// - notCarried: a chunk met what the pairing cannot carry over (one symbol
//   of the chunk paired with two of the table, or a pair whose kinds or
//   filter marks differ: a name of the filter met under two kinds, say), or
//   could not be read or made (no memory, no thread). The tables are then
//   put back as they stood before the first line and `input` is as it was,
//   so that the caller loads the log on one thread. failed: the tables could
//   not grow; the diagnostics hold the message.
// - Progress goes to the diagnostics of `input`: while the first chunk is
//   read as its part of the whole file, then as each chunk is merged.
// - At most `threads` threads load at once (the calling thread among them),
//   and at most that many chunks wait to be merged.
#pragma once

#include <cstdint>

#include "logread/line_path.h"
#include "logread/log_input.h"
#include "symbols/field_actions.h"

enum class ChunkedLoad : uint8_t { loaded, failed, notCarried };

// Threads a load in chunks takes at least: with fewer, the one chunk
// thread loads most of the log alone, slower than one thread loads it all.
inline constexpr int32_t fewestChunkThreads = 4;

// How a log is cut and loaded; the defaults are the program's, the tests
// set others.
struct ChunkPlan {
    int64_t chunkBytes = 0;  // 0: about an equal part of the log for each of chunksPerThread chunks a thread
    // Symbols a chunk thread's tables hold at most before they start again.
    int32_t threadSymbols = int32_t{1} << 18;
    // A chunk no thread has begun when the merge comes to it is loaded by
    // the merge straight into the tables.
    bool mergeLoadsWaiting = true;
};

// Whether the read `input` opened can be loaded in chunks: one regular file
// of known length, read as it is.
bool chunkableRead(const LogReader& reader);

ChunkedLoad loadInChunks(LogInput& input, FieldLoader& loader, LinePath path, int threads, const ChunkPlan& plan,
                         int64_t& fastLines);
