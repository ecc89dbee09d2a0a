// Counting: the replay handler that gives every symbol its hits or bytes
// under the filter, and the totals the general statistics and the names
// pane read.
//
// Contract
// - accumulate() rebuilds the counts of every symbol but sizes, times and
//   keywords (whose counts are the load's) from a full walk: an unfiltered
//   record counts for the twelve symbols of its fields, a filtered one only
//   for its filtered symbols. Filter marks survive (symbols/symbol_table.h).
// - Keywords, given the load's search keywords (symbols/search_keywords.h,
//   made for this load): under a scope a record of the scope adds one to
//   the keyword of every word of its search phrase, once per occurrence (in
//   either count mode: a keyword counts occurrences, as the load counts
//   them), by the same filter rule as for its fields; without a scope the
//   keywords get back the load's counts. Without them the keywords keep
//   whatever counts they hold.
// - It also rebuilds the member counters of the types (the links of file
//   types, domain types and countries) and returns the totals.
// - It counts the records of the history's scope only. Under a scope it
//   marks in `inScope` every symbol a record of the scope carries (filtered
//   records too; with the search keywords its phrase's keywords as well), and the days are the days such a record is on and the
//   bytes transferred those of its records (filtered ones included, as
//   without a scope); without one `inScope` stays empty.
// - Without a loaded table it changes nothing and returns empty totals.
#pragma once

#include <cstdint>
#include <vector>

#include "symbols/agent_column.h"
#include "symbols/history.h"
#include "symbols/search_keywords.h"
#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

struct ReportTotals {
    int32_t days = 0;
    int64_t bytesTransferred = 0;
    int64_t countTotal = 0;
    int32_t webFiles = 0, fileTypes = 0, fileCodes = 0, visitors = 0, domains = 0,
            domainTypes = 0, countries = 0, ipVisitors = 0, userNames = 0, referringSites = 0,
            newsgroups = 0, searches = 0, keywords = 0;
    // Countries of the visitors known only by address: accumulate leaves it
    // at 0; the front end that shows it fills it (reports/reports.h).
    int32_t addressCountries = 0;
    std::vector<uint8_t> inScope;  // by symbol index, under a record scope only
    int32_t agents = 0;  // distinct user agents the load's records have
};

// How many threads an accumulation may walk the history on: a walk without
// a scope is cut into stretches of at least fewestItems items, at most
// `threads` of them, each walked on a thread of its own; the counts are
// those of one walk.
struct AccumulateThreads {
    int threads = 1;
    int32_t fewestItems = int32_t{1} << 18;
};

// `agents`: the log's agent column, whose filtered agents filter their
// records (nullptr: no agent filters a record). `keywords`: the load's
// search keywords (nullptr: the keywords' counts are left alone).
ReportTotals accumulate(SymbolTable& symbols, const KindTables& kinds, const History& history,
                        bool countBytes, bool filterOn, const AgentColumn* agents = nullptr,
                        const SearchKeywords* keywords = nullptr, const AccumulateThreads& threads = {});
