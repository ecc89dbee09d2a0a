// The option table of zembrat-report: one row per long option with its
// argument placeholder, its help text and the function that applies it.
// The parser (options.cpp) and the --help text both read this one table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/console.h"

struct OptionSpec {
    std::string_view name;      // without the leading "--"
    std::string_view argument;  // placeholder shown by --help; empty for a flag
    std::string_view help;
    // Applies the option with its argument (empty for a flag); returns an
    // error message, or an empty text on success.
    std::string (*apply)(CliOptions& options, std::string_view value);
};

std::span<const OptionSpec> optionTable();

// Helpers the rows share, also used by the cross-option checks.
std::string parseItemQuery(std::string_view optionName, std::string_view value, ItemQuery& query);

// What the console program may do with an item of each report, as the
// desktop program's commands allow it: a history (1, 3..14, and 16 by the
// item's kind), a tracking (3..14, 16), adding to the filter (3..14),
// removing from it (3..14 and the filter list), a types list (3, 6, 7).
struct ReportUse {
    bool history;
    bool tracking;
    bool addFilter;
    bool removeFilter;
    bool types;
};
const ReportUse& reportUse(int16_t number);
