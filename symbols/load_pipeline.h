// The pipelined load: a reading thread runs the line reader (the reader, the
// scanner, the parser and the fast line reader) ahead of the field actions,
// and the loading thread applies the fields it found in file order. The
// reading (about two fifths of a load) is then off the loading thread, and
// with more threads most of the symbol lookups too.
//
// Contract
// - pipelinedParse(input, loader, path, batchBytes, hintThreads, fastLines) reads the
//   log that openReader opened on `input` (resetLineScanner ran) and makes
//   exactly the calls of parseLog on `loader`, in the same order, each with
//   the same current token, lookahead and the byte before the token as a
//   single-threaded load gives them. Every symbol then gets the same number,
//   every record its place in the history, and the history's figures are
//   the same.
// - The reading thread records each handler call with the bytes of the
//   window the field actions read (from the byte before the current token up
//   to the byte at the scan position), and what the reader says through the
//   diagnostics (message lines, progress); the loading thread replays both in
//   that one order. The reader's diagnostics are the reading thread's own:
//   their error, if the read failed, is copied into the input's diagnostics
//   after the last call, as a single-threaded load would have left it.
// - The field actions may edit the bytes they read (and only those of their
//   own line); the one edit that changes how the rest of the line is scanned
//   (openUserField, symbols/field_actions.h) is made by the reading thread
//   as well. The reading thread sees the line as it was read, so the reader's
//   note of the first rejected line is its original text.
// - The records go over in batches of about batchBytes bytes, cut only
//   between two lines; at most pipelineBatchesInFlight are in flight, so the
//   memory stays bounded whatever the log's size.
// - When a field action fails (a table that cannot grow), the loading thread
//   stops the reading thread; the reader's counts are then those of a read
//   that went on a little further than the failed field. Loads with fixed
//   tables, whose failures are expected, are therefore read single-threaded.
// - With hintThreads above 0 that many threads (at most maxHintThreads) look up, batch by batch
//   before the loading thread applies it, the name each client, request
//   and size field will be looked up under, in a view of the symbol table
//   (symbols/symbol_table.h, shareLookups), and note what they find in the
//   batch. The field actions take such a hint only where it names the
//   symbol their own lookup would find, so the hints change how fast a
//   symbol is found, never which one.
// - On return `input` holds the reader again (its counts, the first rejected
//   line, the files), and `fastLines` the lines the fast line reader took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logread/line_path.h"
#include "logread/log_input.h"
#include "symbols/field_actions.h"

// Bytes of the window one batch carries, about; the environment variable
// lets the tests cut batches after nearly every line (a testing aid only).
inline constexpr size_t defaultPipelineBatchBytes = size_t{1} << 20;
inline constexpr std::string_view pipelineBatchVariable = "ZEMBRAT_LOAD_BATCH_BYTES";
inline constexpr int pipelineBatchesInFlight = 4;
// The threads of a pipelined load besides its hint threads: the reading
// thread and the loading thread.
inline constexpr int pipelineOwnThreads = 2;
// Hint threads a load takes at most: measured on the month (1.5 million
// lines), a third and a fifth one made the load slower, not faster (their
// batches in flight and lookups crowd the caches the loading thread needs).
inline constexpr int maxHintThreads = 2;

// The batch size a load takes: the environment variable's if it holds a
// positive number, else the default.
size_t pipelineBatchBytes();

void pipelinedParse(LogInput& input, FieldLoader& loader, LinePath path, size_t batchBytes, int hintThreads,
                    int64_t& fastLines);
