// The load in chunks: one plain log file cut at line ends into chunks that
// threads read, parse and look up side by side, each into tables of its
// own, and a merge in file order that gives every symbol the number a load
// on one thread gives it and every record its place.
//
// Contract
// - loadInChunks(input, loader, path, threads, plan, fastLines) loads the
//   log that openReader opened on `input` (one regular file read as it is:
//   not compressed, not through a format; see chunkableRead) into the tables
//   of `loader`. Loaded, the symbols (numbers, names, kinds, links, counts),
//   the history, the agents and the reader's counts in `input` (records,
//   rejected, empty and overlong lines, the first and the last rejected line
//   and its text) are exactly those parseOnPath leaves on one thread,
//   finishParse included; `fastLines` is the lines the fast line reader
//   took in the chunks. `input` itself reads nothing.
// - How: the file is cut after line ends into chunks (ChunkPlan). The first
//   is loaded straight into the tables; of the others each goes, in file
//   order, to whichever of threads 1..threads-1 is free, each of which
//   loads its chunks, one after another, into tables of its own: a fork of
//   the symbol table as it stood before the first line
//   (symbols/symbol_table.h), kept from one of its chunks to the
//   next, and a history and agents for each chunk. A line is noted for the
//   merge when it met a value first in its field on that thread (or added a
//   symbol or an agent, counted a symbol no field holds, or was rejected),
//   with its text as read; what the other lines add is only what lines
//   before them met. The merge, in file order on the calling thread, pairs
//   the thread's symbols with the table's: it copies the items of the lines
//   not noted through the pairing; it takes a noted line over as it is when
//   the table holds each value the line met first under the same name, kind
//   and filter marks (what the line added on its thread, the table holds);
//   and it loads every other noted line again from its text through the
//   field actions on the tables, just as one thread would, after which the
//   values of its fields pair the thread's symbols with the table's. The
//   counts that lines not noted add go to the paired symbols at the chunk's
//   end (the load reads no count but its sign, which such an addition
//   keeps). A chunk no thread has begun when the merge comes to it the
//   merge loads straight into the tables itself (unless the plan says
//   otherwise).
// - notCarried: a chunk met what the pairing cannot carry over (one symbol
//   of a thread paired with two of the table, or a pair whose kinds or
//   filter marks differ: a name of the filter met under two kinds, say), or
//   could not be read or made (no memory, no thread). The tables are then
//   put back as they stood before the first line and `input` is as it was,
//   so that the caller loads the log on one thread. failed: the tables could
//   not grow; the diagnostics hold the message.
// - Progress goes to the diagnostics of `input`: while a chunk is loaded
//   straight into the tables, as its part of the whole file; after each
//   chunk merged, the part of the file merged so far.
// - At most `threads` threads load at once (the calling thread among them);
//   a thread begins a chunk only while fewer than threads + 3 chunks after
//   the last one merged are taken, so the memory stays bounded whatever the
//   log's size, and a thread's tables start again once they hold
//   plan.threadSymbols symbols. With glibc, a load in chunks makes the
//   allocator take blocks of 256 KiB or more from the system and give them
//   back when freed (mallopt M_MMAP_THRESHOLD), for the rest of the
//   process: the chunks' lists come and go by the megabyte.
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
    // Bytes of a chunk, about (it ends at the line end after them); 0: a
    // sixteenth of each thread's part of the log, from 1 to 16 MiB.
    int64_t chunkBytes = 0;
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
