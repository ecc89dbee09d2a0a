// The record scope as the front ends build and show it: a report's item put
// into the scope (reports of one item's records), and the texts that say
// which records the reports count (general statistics, captions).
//
// Contract
// - addScopeItem resolves the item as a history does (resolveItem,
//   reports/history_report.h): an item of a report without a history, or
//   one the log does not have, is not added and the call returns false.
//   Items of one report join one group (any of them); each other report
//   opens a group of its own (all of them). An item already in its group
//   is not added twice.
// - The texts name days as the log writes them (dd/Mon/yyyy) and items as
//   the console names them (report:item).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "symbols/engine_context.h"
#include "symbols/record_scope.h"

bool addScopeItem(const EngineContext& log, RecordScope& scope, int16_t report, std::string_view item,
                  int32_t fallback = -1);
// "20/Apr/2025 to 22/Apr/2025", "from 20/Apr/2025", "until 22/Apr/2025";
// empty without a range.
std::string rangeText(const RecordScope& scope);
// "codes:404 or codes:500".
std::string groupText(const ScopeGroup& group);
// The range and the groups in one line: "20/Apr/2025 to 22/Apr/2025, codes:404";
// empty for an inactive scope.
std::string scopeText(const RecordScope& scope);
