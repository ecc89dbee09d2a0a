// A loaded log: the symbol table, the kinds, the history and the filter
// file of one log, with what the load measured, and the two entries that
// load and close it.
//
// Contract
// - run() closes the previous load, then loads and parses the log named by
//   argv[1] (the option words follow it; `-` is standard input); close()
//   writes the filter file and releases the tables. The filter file is kept
//   beside a regular log only, and written only into a folder that can be
//   written (none for standard input, a pipe or a device, nor for a load
//   that failed while reading the log). Both return 0; success is an empty error text
//   afterwards. The first step that fails leaves its message in the
//   diagnostics (some also on the report list) and the steps after it are
//   not carried out. Nothing throws.
// - The tables are sized by configuredLimits, copied into limits when run()
//   starts and fixed for the whole load.
// - moreLogs are read with argv[1] as one log, all of them in the order of
//   their first time stamps (see logread/log_files.h); the first in that
//   order is the log the statistics name and the one the filter file is
//   beside. filterFilePath, when set, is the filter file instead, for any
//   log (standard input too); a filter file that is one of the logs fails
//   the load before anything is read.
// - The a, s and t option words dump the symbols to `dumpStream` after the
//   parse (none: not written).
// - The engine is not reentrant; each front end owns its context. A load
//   with several threads (loadThreads) loads one plain file of
//   chunksFromBytes or more in chunks side by side, and reads any other log
//   of pipelineFromBytes or more on a thread of its own; the context is
//   touched by the calling thread only, and the load's results are the same
//   as with one thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/limits.h"
#include "logread/byte_source.h"
#include "symbols/address_countries.h"
#include "logread/log_format.h"
#include "symbols/agent_column.h"
#include "logread/line_path.h"
#include "symbols/filter_file.h"
#include "symbols/history.h"
#include "symbols/kind_index.h"
#include "symbols/load_chunks.h"
#include "symbols/search_keywords.h"
#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

struct FieldTrace;  // logread/field_trace.h

struct RunOptions {
    uint8_t a = 0, d = 0, e = 0, h = 0, i = 0, s = 0, t = 0, v = 0;
};

// What the load measured, for the general statistics.
struct LoadStatistics {
    std::string fileName;            // the first file read
    std::vector<std::string> filePaths;     // every file, in reading order
    std::vector<int32_t> fileFirstLines;    // the line number of each one's first line
    int64_t fileSize = 0;
    int32_t recordCount = 0;
    int32_t badRecordCount = 0;
    int32_t overlongLines = 0;
    int32_t emptyLines = 0;
    int32_t firstRejectedLine = 0;   // 0: no line was rejected
    std::string firstRejectedText;   // its first rejectedTextBytes bytes
    int32_t lastRejectedLine = 0;
    SourceKind sourceKind = SourceKind::regularFile;
    Compression compression = Compression::none;
    std::string layoutTold;          // the layout the first lines chose, when not CLF or combined
    bool mapped = false;             // the lines were read through a format
    int32_t loadSeconds = 0;
    int32_t loadHundredths = 0;
    int64_t symbolSpaceUsed = 0;
    int64_t historySpaceUsed = 0;
    LinePath linePath = LinePath::reference;  // the line reader the load took
    int64_t fastLines = 0;                    // lines the fast line reader read
    bool readAhead = false;                   // read on a thread of its own (symbols/load_pipeline.h)
    bool inChunks = false;                    // loaded in chunks side by side (symbols/load_chunks.h)
    int64_t hintsTaken = 0;                   // lookups a hint thread's find answered

    // The lines of the log: the records, and a last line without a line end
    // that was rejected (which the record count leaves out).
    int32_t lineCount() const { return std::max(recordCount, lastRejectedLine); }
    // Lines were rejected and no line with content was read.
    bool readNothing() const { return badRecordCount > 0 && lineCount() - badRecordCount - emptyLines <= 0; }
};

// The log size from which a load with several threads reads on a thread of
// its own. What the reading thread finds crosses to the loading thread's
// core (the window bytes and about 10 events of 24 bytes a line), which
// costs both threads about as much as the split saves while the symbol table
// fits the processor's caches; the hint threads pay once it does not.
// Measured (one thread against eight, both on the same four CPUs, medians):
// the 294 MB month 0.64 against 0.76 s, 590 MB 1.41 against 1.54 s, 1.2 GB
// 2.88 against 2.07 s; the 2.9 GB of ten months from equal to 30 % faster.
inline constexpr int64_t defaultPipelineFromBytes = int64_t{1} << 30;
// The size from which a load with fewestChunkThreads threads or more loads
// one plain file in chunks side by side (symbols/load_chunks.h). Measured
// (eight threads against one, on eight CPUs, means of 15 runs): 8 MB 25.7
// against 18.2 ms, 16 MB 31.8 against 35.9 ms, 29 MB 43 against 64 ms.
inline constexpr int64_t defaultChunksFromBytes = int64_t{16} << 20;

struct EngineContext {
    Diagnostics diagnostics;        // error text and message sink
    bool loaded = false;
    RunOptions options;
    EngineLimits configuredLimits;  // what the next run() will use
    std::vector<std::string> moreLogs;  // what the next run() reads with argv[1]
    std::string filterFilePath;         // the next run()'s filter file; empty: beside the first log
    LayoutRequest layoutRequest;    // how the next run() reads the lines (logread/log_format.h)
    EngineLimits limits;            // fixed for the current load
    SymbolTable symbols;
    KindTables kindTables;
    KindIndex kindIndex;            // the symbols of each kind, made after the parse
    History history;
    AgentColumn agents;             // the user agents, apart from the history
    FilterFileState filterFile;
    LoadStatistics load;
    AddressCountries addressCountries;  // read when a report first needs them
    SearchKeywords searchKeywords;      // made when a report first counts keywords under a scope
    // The line reader of the next load (logread/line_path.h), and where the
    // tests and the fuzz target have every field-handler call written down
    // (none: not traced).
    LinePath linePath = LinePath::automatic;
    FieldTrace* fieldTrace = nullptr;
    // Threads the next load may use: 1 reads and applies the fields on the
    // calling thread. With more, one plain file (one regular file read as it
    // is, see chunkableRead) of chunksFromBytes or more is loaded in chunks
    // when they are fewestChunkThreads or more (symbols/load_chunks.h); any
    // other log is read on a thread of its own ahead of the field actions
    // (symbols/load_pipeline.h) from pipelineFromBytes on (its bytes as
    // stored, a compressed one's compressed bytes; standard input counts
    // none): below it the second thread's start and its batches cost more
    // than they save. A traced load and one with fixed limits are read on
    // one thread.
    int32_t loadThreads = 1;
    int64_t pipelineFromBytes = defaultPipelineFromBytes;
    // One plain file of this size or more is loaded in chunks on loadThreads
    // threads instead, when they are fewestChunkThreads or more, cut and
    // loaded as chunkPlan says (symbols/load_chunks.h).
    int64_t chunksFromBytes = defaultChunksFromBytes;
    ChunkPlan chunkPlan;

    bool failed() const { return diagnostics.failed(); }
    std::string_view error() const { return diagnostics.error(); }
};

// The threads a load takes by default: the cores the process may run on, at
// most maxLoadThreads (at least 1).
inline constexpr int32_t maxLoadThreads = 8;
int32_t defaultLoadThreads();

int run(EngineContext& ctx, int argc, const char* const* argv, FILE* dumpStream = nullptr);
int close(EngineContext& ctx);

// Splits a loading time into whole seconds and hundredths (truncating).
void recordLoadTime(LoadStatistics& load, int64_t elapsedMilliseconds);
