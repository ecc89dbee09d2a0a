// The filter and its file. A filter mark is the sign of a symbol's count
// (see symbols/symbol_table.h); the names of all filtered symbols are kept
// in Zembrat.dat beside the log, read at load and written at close.
//
// Contract
// - The filter file is never lost: it is written to a temporary file beside
//   it and renamed into place (in a folder where no new file can be made,
//   it is rewritten in place: write, sync, truncate), and a file that
//   existed but could not be read at load, that is larger than
//   filterFileBytesLimit, or whose names the table could not all take, is
//   not overwritten at close. No temporary file outlives a save, not even
//   one cut short by a signal: the usual termination signals wait until the
//   save is over.
// - A save writes only what changes the file: one that holds the very bytes
//   already is left as it is (a look without edits writes nothing), and
//   noSave writes nothing at all.
// - The log is never written: a filter file that is the log itself (the
//   same device and inode, under any name or link), or any of the logs of a
//   load of several, is neither read nor replaced.
// - The folder is locked (flock) from the read to the save, so a second load
//   of a log in the same folder waits for the first one's save and reads its
//   edits. A lock not had within filterLockWaitMilliseconds is reported and
//   the load goes on without saving.
// - What the user should be told (a file not used, an edit not saved) is
//   added to `notices`, one complete sentence each; the front end shows them.
//   A failed save is a notice only when the filter changed since the load.
// - addToFilter / removeFromFilter name the item by its text, or by
//   `fallback` when no symbol has that text; an unknown item is passed over.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "symbols/symbol_table.h"

struct FilterFileState {
    std::string path;          // the filter file beside the log
    bool protect = false;      // it must not be overwritten (see the contract)
    bool discardEdits = false; // the front end dropped this load's edits: no save
    bool noSave = false;       // the front end asked for no save at all
    bool logKnown = false;     // the log's identity below is known
    dev_t logDevice = 0;
    ino_t logInode = 0;
    std::vector<std::pair<dev_t, ino_t>> otherLogs;  // the other logs of a load of several
    int lockFd = -1;           // the locked folder, from the load to the save
    std::string loadedNames;   // what a save right after the load would write
    std::vector<std::string> notices;
};

inline constexpr std::string_view filterFileName = "Zembrat.dat";
// A filter file holds names the user picked; more bytes than this is not one.
inline constexpr int64_t filterFileBytesLimit = int64_t{64} << 20;
// How long a load waits for another run's lock on the folder.
inline constexpr int filterLockWaitMilliseconds = 5000;

// The filter file path for a log path: everything after the last '/' replaced.
std::string filterFilePathFor(std::string_view logPath);
// Locks the folder and reads the file, marking its names. A table that
// cannot take a name fails the load with the table's message naming the file.
void loadFilterFile(SymbolTable& table, FilterFileState& file, std::string_view logPath,
                    Diagnostics& diagnostics);
// The same for the filter file at `path`, which must be none of `logs`.
void loadFilterFileAt(SymbolTable& table, FilterFileState& file, const std::string& path,
                      const std::vector<std::string>& logs, Diagnostics& diagnostics);
// Notes the filter as the load left it, to tell edits apart at the save.
void rememberLoadedFilter(const SymbolTable& table, FilterFileState& file);
// Writes the file unless it is protected or the edits were discarded, then
// releases the lock.
void saveFilterFile(const SymbolTable& table, FilterFileState& file);
// Releases the lock without saving (nothing when none is held).
void releaseFilterFile(FilterFileState& file);
void addToFilter(SymbolTable& table, std::string_view name, int32_t fallback);
void removeFromFilter(SymbolTable& table, std::string_view name, int32_t fallback);
