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
#include <string_view>

#include "logread/line_path.h"
#include "logread/log_input.h"
#include "symbols/field_actions.h"

// The bytes a chunk has at least; the environment variable sets the size of
// every chunk (a testing aid only: the tests cut small logs into many).
inline constexpr int64_t smallestChunkBytes = int64_t{4} << 20;
inline constexpr std::string_view chunkBytesVariable = "ZEMBRAT_LOAD_CHUNK_BYTES";

enum class ChunkedLoad : uint8_t { loaded, failed, notCarried };

// Whether the read `input` opened can be loaded in chunks: one regular file
// of known length, read as it is.
bool chunkableRead(const LogReader& reader);

// The chunk size of a load of `fileBytes` on `threads` threads: the
// environment variable's if it holds a positive number, else an equal part
// for each thread, and at least smallestChunkBytes.
int64_t chunkBytesFor(int64_t fileBytes, int threads);

ChunkedLoad loadInChunks(LogInput& input, FieldLoader& loader, LinePath path, int threads, int64_t chunkBytes,
                         int64_t& fastLines);
