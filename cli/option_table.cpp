// The rows of zembrat-report's option table and the small parsers they share
// (numbers in a range, one word of a fixed set, R:ITEM). Read by the command
// line parser and by the --help text, so an option is described once.
#include "cli/option_table.h"

#include "reports/item_patterns.h"
#include "symbols/engine_context.h"
#include "symbols/record_scope.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// Ranges of the numeric settings. The name column is at least as wide as the
// narrowest column the variable width allows (10) and at most as wide as the
// report's name buffer (240); a history page holds at least one line.
constexpr int32_t minColumnWidth = 10;
// The help text of the width row spells out 10..240 by hand, so a change to either bound has to be
// made there too.
constexpr int32_t maxColumnWidth = 240;
// setTop narrows its number to the int16_t field topItems, so the bound is the largest value that
// type holds, 32767.
constexpr int32_t maxTopItems = std::numeric_limits<int16_t>::max();
constexpr int32_t minLengthLimit = 1;
// lengthLimit is filled as an int32_t without a cast, so the whole positive range of that type may
// be allowed.
constexpr int32_t maxLengthLimit = std::numeric_limits<int32_t>::max();

// The view is copied into a std::string first because a string_view cannot be joined with +.
// Quotes inside the text are not escaped; the result is meant for messages only.
std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Returns an empty string on success and a complete message otherwise, the convention of all the
// parsers and setters here. The range is inclusive at both ends, and out is written only on
// success, so a caller's earlier value survives a bad argument.
std::string parseNumber(std::string_view option, std::string_view value, int32_t min,
                        int32_t max, int32_t& out) {
    // Wider than the result, so that a number too large for int32_t is still read and gets the
    // range message: 3000000000 is reported as out of range and does not wrap.
    int64_t number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, code] = std::from_chars(value.data(), end, number);
    // from_chars stops at the first character it cannot use, so the stop position must be checked
    // as well: "12x" reads 12 and stops at the x. It skips no spaces and takes no plus sign, so "
    // 5" and "+5" are refused too. A number beyond int64_t sets the error code and is also called
    // not a number.
    if (value.empty() || code != std::errc() || stop != end) {
        return "--" + std::string(option) + ": " + quoted(value) + " is not a number";
    }
    if (number < min || number > max) {
        return "--" + std::string(option) + ": " + quoted(value) + " is out of range (" +
               std::to_string(min) + " to " + std::to_string(max) + ")";
    }
    // The cast loses nothing, because min and max are int32_t and the number lies between them.
    out = static_cast<int32_t>(number);
    return {};
}

// One accepted word of an option and the number it stores in the settings. The order of the
// entries in a table is the order in which an error message lists the words.
struct Choice {
    std::string_view word;
    int16_t value;
};
constexpr std::array countChoices{Choice{"hits", 0}, Choice{"bytes", 1}};
constexpr std::array limitChoices{Choice{"grow", 0}, Choice{"fixed", 1}};
constexpr std::array clientChoices{Choice{"address", 0}, Choice{"x-forwarded-for", 1}};
constexpr std::array sortChoices{Choice{"count", sortByCount}, Choice{"name", sortByName},
                                 Choice{"reverse", sortByReversedName}};
// On and off map to 1 and 0 because the switch is kept in an int16_t setting, not in a bool.
constexpr std::array switchChoices{Choice{"on", 1}, Choice{"off", 0}};

// The table's size is deduced from the argument, so a table can gain a word without a change here.
// Words are compared exactly, with case: "Hits" does not match "hits". As in parseNumber, out
// keeps its value when nothing matches.
template <size_t N>
std::string parseChoice(std::string_view option, std::string_view value,
                        const std::array<Choice, N>& choices, int16_t& out) {
    for (const Choice& choice : choices) {
        if (choice.word == value) {
            out = choice.value;
            return {};
        }
    }
    std::string words;
    for (const Choice& choice : choices) {
        // The separator is left out only while the list is still empty, so an unknown sort word
        // "size" gives: --sort: 'size' is not one of count, name, reverse.
        words += words.empty() ? "" : ", ";
        words += choice.word;
    }
    return "--" + std::string(option) + ": " + quoted(value) + " is not one of " + words;
}

// The setters share one signature so that the table can hold a pointer to each. They get the
// options being filled and the raw argument, and return an empty string or the error. Setters of
// options without an argument leave the second parameter unnamed. A setter called again replaces
// the earlier value; the ones named add append instead.
std::string setReport(CliOptions& o, std::string_view v) {
    const auto number = reportNumberOf(v);
    if (!number) return "--report: unknown report " + quoted(v) + " (see --help)";
    o.report = *number;
    return {};
}
std::string setAll(CliOptions& o, std::string_view) { o.all = true; return {}; }
std::string setCount(CliOptions& o, std::string_view v) {
    return parseChoice("count", v, countChoices, o.settings.countBytes);
}
std::string setSort(CliOptions& o, std::string_view v) {
    return parseChoice("sort", v, sortChoices, o.settings.sortMode);
}
// The number goes through a local int32_t because parseNumber cannot write to the int16_t setting.
// The minimum is 0, not 1, since 0 asks for all items.
std::string setTop(CliOptions& o, std::string_view v) {
    int32_t n = 0;
    std::string error = parseNumber("top", v, 0, maxTopItems, n);
    if (error.empty()) o.settings.topItems = static_cast<int16_t>(n);
    return error;
}
std::string setWidth(CliOptions& o, std::string_view v) {
    int32_t n = 0;
    std::string error = parseNumber("width", v, minColumnWidth, maxColumnWidth, n);
    if (error.empty()) o.settings.columnWidth = static_cast<int16_t>(n);
    return error;
}
// Only the variable-width switch is cleared. The width itself is left alone, so this option and
// --width may come in either order.
std::string setFixedWidth(CliOptions& o, std::string_view) {
    o.settings.variableWidth = 0;
    return {};
}
std::string setFilter(CliOptions& o, std::string_view v) {
    return parseChoice("filter", v, switchChoices, o.settings.filterOn);
}
// The asterisk gets no special treatment here; it is stored like any other type text.
std::string setType(CliOptions& o, std::string_view v) {
    if (v.empty()) return "--type: the type must not be empty (\"*\" means all types)";
    o.typeFilter = std::string(v);
    return {};
}
std::string setTypes(CliOptions& o, std::string_view) { o.types = true; return {}; }
// The query is read into a local and assigned only when it is good, so a rejected argument leaves
// the options as they were. The item is taken literally here, without the pattern check that
// filter edits get.
std::string setHistory(CliOptions& o, std::string_view v) {
    ItemQuery q;
    std::string error = parseItemQuery("history", v, q);
    if (error.empty()) o.history = q;
    return error;
}
std::string setSubset(CliOptions& o, std::string_view v) {
    ItemQuery q;
    std::string error = parseItemQuery("subset", v, q);
    if (error.empty()) o.subset = q;
    return error;
}
std::string setTracking(CliOptions& o, std::string_view v) {
    ItemQuery q;
    std::string error = parseItemQuery("tracking", v, q);
    if (error.empty()) o.tracking = q;
    return error;
}
// lengthLimit can be passed directly, without a local, because it has the parser's own result type
// and is not touched on an error.
std::string setLength(CliOptions& o, std::string_view v) {
    return parseNumber("length", v, minLengthLimit, maxLengthLimit, o.settings.lengthLimit);
}
std::string setAllPages(CliOptions& o, std::string_view) { o.allPages = true; return {}; }
std::string setAgents(CliOptions& o, std::string_view) { o.settings.showAgents = 1; return {}; }
std::string setThreads(CliOptions& o, std::string_view v) {
    return parseNumber("threads", v, 1, maxLoadThreads, o.threads);
}
// The word is read as a number and then turned into a bool. After an unknown word the local is
// still 0, so fixedLimits becomes false while the error is returned.
std::string setLimits(CliOptions& o, std::string_view v) {
    int16_t fixed = 0;
    const std::string error = parseChoice("limits", v, limitChoices, fixed);
    o.fixedLimits = fixed != 0;
    return error;
}
// A filter edit's item may be a pattern; a malformed address range is an
// error of the command line.
std::string parseFilterEdit(std::string_view option, std::string_view value, FilterEdit& edit) {
    // This must come first: the pattern check below needs the report number and the item that it
    // fills in.
    std::string error = parseItemQuery(option, value, edit.query);
    if (!error.empty()) return error;
    // The parsed pattern serves only to find errors and is then dropped; the edit keeps the item
    // as text. When this check fails the edit is already filled, so callers must look at the
    // returned error before they use it.
    const PatternParse pattern = parseItemPattern(edit.query.report, edit.query.item);
    if (!pattern.ok()) return "--" + std::string(option) + ": " + pattern.error;
    return {};
}
// The format is compiled here only to report a mistake while the command line is read. The
// compiled result is discarded and the text is what the options keep.
std::string setLogFormat(CliOptions& o, std::string_view v) {
    LogFormat format;
    std::string error;
    if (!compileLogFormat(v, format, error)) return "--log-format: " + error;
    o.layout.format = std::string(v);
    return {};
}
// The default local value 0 stands for the connecting address, so an unknown word selects that
// along with its error.
std::string setClient(CliOptions& o, std::string_view v) {
    int16_t forwarded = 0;
    const std::string error = parseChoice("client", v, clientChoices, forwarded);
    o.layout.client = forwarded != 0 ? ClientField::forwardedFor : ClientField::connectingAddress;
    return error;
}
// The leading true marks an addition; removeFilter builds the same struct with false. Both append
// to one vector, which keeps additions and removals in the order the setters were called.
std::string addFilter(CliOptions& o, std::string_view v) {
    FilterEdit edit{true, {}};
    std::string error = parseFilterEdit("add-filter", v, edit);
    if (error.empty()) o.filterEdits.push_back(edit);
    return error;
}
std::string removeFilter(CliOptions& o, std::string_view v) {
    FilterEdit edit{false, {}};
    std::string error = parseFilterEdit("remove-filter", v, edit);
    if (error.empty()) o.filterEdits.push_back(edit);
    return error;
}
// The result is written straight into the option's field, so a value that cannot be read leaves
// the day empty, even if an earlier call had set it.
std::string parseDay(std::string_view option, std::string_view value, std::optional<int32_t>& day) {
    day = parseDayArgument(value);
    if (day) return {};
    return "--" + std::string(option) + ": " + quoted(value) +
           " is not a date (yyyy-mm-dd or dd/Mon/yyyy, for example 2025-04-20 or 20/Apr/2025)";
}
std::string setFrom(CliOptions& o, std::string_view v) { return parseDay("from", v, o.fromDay); }
std::string setUntil(CliOptions& o, std::string_view v) { return parseDay("until", v, o.untilDay); }
// The queries pile up in a vector, so a repeated option adds a condition and does not replace the
// one before.
std::string addWhere(CliOptions& o, std::string_view v) {
    ItemQuery q;
    std::string error = parseItemQuery("where", v, q);
    if (error.empty()) o.where.push_back(q);
    return error;
}
// Only emptiness is checked; the word is kept unread and in order.
std::string addEngineWord(CliOptions& o, std::string_view v) {
    if (v.empty()) return "--engine: the option word must not be empty";
    o.engineWords.emplace_back(v);
    return {};
}
std::string setHelp(CliOptions& o, std::string_view) { o.help = true; return {}; }
std::string setVersion(CliOptions& o, std::string_view) { o.version = true; return {}; }
std::string setNoSave(CliOptions& o, std::string_view) { o.noSave = true; return {}; }
std::string setFilterFile(CliOptions& o, std::string_view v) {
    if (v.empty()) return "--filter-file: the path must not be empty";
    // Only the bare dash is refused. A file that really has this name can be given as "./-".
    if (v == "-") return "--filter-file: the filter file is a file, not standard input";
    o.filterFilePath = std::string(v);
    return {};
}

std::string setFormat(CliOptions& o, std::string_view v) {
    const std::optional<ExportFormat> format = exportFormatOf(v);
    // The words in this message are written by hand, as are those in the format row of the table,
    // so a new format has to be added in both places.
    if (!format) return "--format: " + quoted(v) + " is not one of text, tsv, csv, json";
    o.format = *format;
    return {};
}
std::string setRecords(CliOptions& o, std::string_view) { o.records = true; return {}; }
// Only an empty argument is refused here; the folder is not looked up at this point.
std::string setGeoipDir(CliOptions& o, std::string_view v) {
    if (v.empty()) return "--geoip-dir: the folder must not be empty";
    o.geoipDir = std::string(v);
    return {};
}

// name            argument            help
const std::array<OptionSpec, 33> options{{
    {"report",        "R",             "print report R: a number 0..21 or a name (below); default general", setReport},
    {"all",           "",              "print every report in order, each under its caption", setAll},
    {"count",         "hits|bytes",    "what the totals count (default hits)", setCount},
    {"sort",          "count|name|reverse", "order of the summary reports (default count)", setSort},
    {"top",           "N",             "list only the N items with the largest counts (0: all, the default)", setTop},
    {"width",         "N",             "width of the name column, 10..240 (default 40)", setWidth},
    {"fixed-width",   "",              "make the name column exactly --width wide", setFixedWidth},
    {"filter",        "on|off",        "leave filtered items out (default on)", setFilter},
    {"type",          "T",             "type filter of reports files, visitors, domains (default *)", setType},
    {"types",         "",              "print the types list of report files, visitors or domains", setTypes},
    {"history",       "R:ITEM",        "print the history of ITEM, an item of report R", setHistory},
    {"subset",        "R:ITEM",        "with --history: the history of both items together", setSubset},
    {"tracking",      "R:ITEM",        "print the day-by-day tracking of ITEM", setTracking},
    {"length",        "N",             "lines of one history page (default 10000)", setLength},
    {"all-pages",     "",              "continue a cut history page by page to its end", setAllPages},
    {"from",          "DATE",          "count only the records from DATE on (yyyy-mm-dd or dd/Mon/yyyy)", setFrom},
    {"until",         "DATE",          "count only the records up to DATE, DATE included", setUntil},
    {"where",         "R:ITEM",        "count only the records that carry ITEM (repeatable, see below)", addWhere},
    {"agents",        "",              "with --history: add each record's user agent after its file", setAgents},
    {"add-filter",    "R:ITEM",        "put ITEM under the filter before the reports run (repeatable; a pattern too)", addFilter},
    {"remove-filter", "R:ITEM",        "take ITEM out of the filter (repeatable; a pattern too)", removeFilter},
    {"no-save",       "",              "never write the filter file, even after filter edits", setNoSave},
    {"filter-file",   "PATH",          "keep the filter in PATH, not in Zembrat.dat beside the first log", setFilterFile},
    {"engine",        "WORD",          "pass an option word to the engine (repeatable); dumps go to stdout", addEngineWord},
    {"format",        "text|tsv|csv|json", "output format of a report, history or tracking (default text)", setFormat},
    {"records",       "",              "print every record the filter leaves, one per line (needs --format)", setRecords},
    {"limits",        "grow|fixed",    "tables grow as the log needs (default), or keep fixed sizes", setLimits},
    {"threads",       "N",             "threads of the load, 1 to 8 (default: the cores it may run on, at most 8; 1: one thread)", setThreads},
    {"geoip-dir",     "DIR",           "read the address ranges of report addresscountries from DIR/geoip and DIR/geoip6 (default /usr/share/tor)", setGeoipDir},
    {"log-format",    "FORMAT",        "read the lines through FORMAT: an Apache LogFormat or nginx log_format string, or a preset (below)", setLogFormat},
    {"client",        "address|x-forwarded-for", "the visitor: the connecting address (default) or the first public one of X-Forwarded-For", setClient},
    {"help",          "",              "print this help and exit", setHelp},
    {"version",       "",              "print the version and exit", setVersion},
}};

// One row per report number.        history tracking addFilter removeFilter types
const std::array<ReportUse, reportCount> reportUses{{
    /*  0 general    */ {false, false, false, false, false},
    /*  1 days       */ {true,  false, false, false, false},
    /*  2 hours      */ {false, false, false, false, false},
    /*  3 files      */ {true,  true,  true,  true,  true},
    /*  4 filetypes  */ {true,  true,  true,  true,  false},
    /*  5 codes      */ {true,  true,  true,  true,  false},
    /*  6 visitors   */ {true,  true,  true,  true,  true},
    /*  7 domains    */ {true,  true,  true,  true,  true},
    /*  8 domtypes   */ {true,  true,  true,  true,  false},
    /*  9 countries  */ {true,  true,  true,  true,  false},
    /* 10 unknowns   */ {true,  true,  true,  true,  false},
    /* 11 usernames  */ {true,  true,  true,  true,  false},
    /* 12 referrals  */ {true,  true,  true,  true,  false},
    /* 13 newsgroups */ {true,  true,  true,  true,  false},
    /* 14 searches   */ {true,  true,  true,  true,  false},
    /* 15 keywords   */ {false, false, false, false, false},
    /* 16 filter     */ {true,  true,  false, true,  false},
    /* 17 agents     */ {true,  true,  true,  true,  false},
    /* 18 browsers   */ {true,  true,  true,  true,  false},
    /* 19 systems    */ {true,  true,  true,  true,  false},
    /* 20 robots     */ {true,  true,  true,  true,  false},
    /* 21 addresscountries */ {true, true, true, true, false},
}};

}  // namespace

// The span points into an array that lives as long as the program, so it can be kept without a
// copy.
std::span<const OptionSpec> optionTable() { return options; }

// The report number is the row index, so the rows must stay in number order. A number outside the
// table makes at() throw std::out_of_range; a negative one does too, because the cast turns it
// into a very large index.
const ReportUse& reportUse(int16_t number) { return reportUses.at(static_cast<size_t>(number)); }

// Shared by the options that take R:ITEM; the option's name is passed in so that messages start
// with it. The query is written only after every check has passed. Whether the report suits the
// option, as the table of report uses records, is not checked here.
std::string parseItemQuery(std::string_view optionName, std::string_view value, ItemQuery& query) {
    const std::string option = "--" + std::string(optionName);
    // The first colon separates the parts, so the item may contain more of them: "files:/a:b"
    // gives the report "files" and the item "/a:b".
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        return option + ": " + quoted(value) + " is not of the form R:ITEM";
    }
    const auto number = reportNumberOf(value.substr(0, colon));
    if (!number) {
        return option + ": unknown report " + quoted(value.substr(0, colon)) + " (see --help)";
    }
    // A colon in last place means no item: "3:" has its colon at 1 and a length of 2.
    if (colon + 1 == value.size()) return option + ": the item after " + quoted(value) + " is empty";
    query.report = *number;
    // The item is copied, so the query does not depend on the argument's storage.
    query.item = std::string(value.substr(colon + 1));
    return {};
}
