// The command line of zembrat-report: one row per command line, with the
// options it must give (rendered as text, so a failing row shows every field)
// or the exact error message.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/console.h"

namespace {

// Every field of CliOptions that the parser sets, one "name=value" per field.
std::string describe(const CliOptions& o) {
    // The text is compared only with the text describe() gives for another set of options, so the
    // labels and their order are free to change. A field left out here could differ without a row
    // failing.
    const ReportSettings& s = o.settings;
    // Each label after the first starts with a space, which keeps neighbouring values apart. Flags
    // go through std::to_string and come out as 0 or 1, so --all shows as " all=1".
    std::string text = "log=" + o.logPath + " help=" + std::to_string(o.help) +
                       " version=" + std::to_string(o.version) +
                       " report=" + std::to_string(o.report) + " all=" + std::to_string(o.all) +
                       " types=" + std::to_string(o.types) + " type=" + o.typeFilter +
                       " width=" + std::to_string(s.columnWidth) +
                       " variable=" + std::to_string(s.variableWidth) +
                       " length=" + std::to_string(s.lengthLimit) +
                       " top=" + std::to_string(s.topItems) + " bytes=" + std::to_string(s.countBytes) +
                       " sort=" + std::to_string(s.sortMode) + " filter=" + std::to_string(s.filterOn);
    // Renders an optional query. An absent one adds nothing at all, so it cannot be mistaken for a
    // query with an empty item or with report 0.
    auto query = [](const char* name, const std::optional<ItemQuery>& q) {
        // ItemQuery{3, "/index.html"} under the name history becomes " history=3:/index.html". The
        // leading std::string makes the + signs concatenate and gives both branches of the choice
        // one type.
        return q ? std::string(" ") + name + "=" + std::to_string(q->report) + ":" + q->item : "";
    };
    // The name is part of the text, so a query stored in subset instead of history gives a
    // different result even when report and item agree.
    text += query("history", o.history) + query("subset", o.subset) + query("tracking", o.tracking);
    text += " allPages=" + std::to_string(o.allPages);
    for (const FilterEdit& e : o.filterEdits) {
        text += std::string(e.add ? " add=" : " remove=") + std::to_string(e.query.report) + ":" +
                e.query.item;
    }
    // One entry per word, in order: --engine s --engine=t gives " engine=s engine=t". Without
    // words nothing is added.
    for (const std::string& w : o.engineWords) text += " engine=" + w;
    text += " fixedLimits=" + std::to_string(o.fixedLimits) + " threads=" + std::to_string(o.threads);
    // The format is shown as the number of its enumerator, so a failing row prints a number here
    // and not a word such as csv.
    text += " format=" + std::to_string(static_cast<int>(o.format)) + " records=" + std::to_string(o.records);
    return text;
}

// The defaults with a log path, changed by `change`.
template <typename Change>
std::string expected(Change change) {
    // The defaults are taken from CliOptions itself, so a row states only what its command line
    // changes, and a changed default needs no edit in the rows that do not mention it.
    CliOptions o;
    // Set before the change runs, so that a row can replace the path or clear it, as the rows for
    // --help and --version without a log do.
    o.logPath = "x.log";
    change(o);
    // Returns the rendered text and not the options, because a ParseCase holds the expected result
    // as a string.
    return describe(o);
}
// An empty change. A row that gives an option and still expects this text, such as --limits=grow
// or --top 0, says that giving the option equals leaving it out.
std::string defaults() {
    return expected([](CliOptions&) {});
}

// One command line and its outcome. A row fills either options or error and leaves the other
// empty; the empty error is what marks a command line that must be accepted.
struct ParseCase {
    const char* name;
    // The arguments without the program name. The views own nothing, so the text behind them must
    // outlive the table: literals do, a computed string needs static storage.
    std::vector<std::string_view> args;
    std::string options;  // describe() of the result; empty when an error is expected
    // The whole message, compared character by character, so a reworded message in the parser
    // needs the same change here.
    std::string error;
};

std::vector<ParseCase> parseCases() {
    // Static because a row keeps a view of these characters after the function has returned; a
    // plain local would leave that view dangling. Taking the number from reportCount lets the row
    // follow when reports are added, while the row for the last report spells out 20 and must be
    // edited.
    static const std::string beyondLast = std::to_string(reportCount);
    return {
        {"log only: defaults of a fresh view, general statistics", {"x.log"}, defaults(), ""},
        {"report by name", {"--report", "codes", "x.log"}, expected([](CliOptions& o) { o.report = 5; }), ""},
        {"report by number, inline value", {"x.log", "--report=16"}, expected([](CliOptions& o) { o.report = 16; }), ""},
        {"report names are exact", {"--report", "Codes", "x.log"}, "", "--report: unknown report 'Codes' (see --help)"},
        {"report number beyond the last", {"--report", beyondLast, "x.log"}, "", "--report: unknown report '" + beyondLast + "' (see --help)"},
        {"the last report by number", {"x.log", "--report", "20"}, expected([](CliOptions& o) { o.report = 20; }), ""},
        {"every setting",
         {"--count", "bytes", "--sort", "reverse", "--top", "20", "--width", "60", "--fixed-width",
          "--filter", "off", "--type", ".gif", "--length", "1000", "x.log"},
         expected([](CliOptions& o) {
             // All settings come from one command line. The numbers 20, 60 and 1000 differ, so a
             // value that landed in the wrong one of topItems, columnWidth and lengthLimit would
             // show in the text.
             o.settings.countBytes = 1;
             o.settings.sortMode = sortByReversedName;
             o.settings.topItems = 20;
             o.settings.columnWidth = 60;
             // --fixed-width takes no value and is expected as a 0 in variableWidth. It comes
             // after --width 60 on this command line and must leave the 60 in columnWidth alone.
             o.settings.variableWidth = 0;
             o.settings.filterOn = 0;
             o.settings.lengthLimit = 1000;
             // The type filter belongs to CliOptions directly, not to the settings.
             o.typeFilter = ".gif";
         }),
         ""},
        {"sort by name", {"--sort=name", "x.log"}, expected([](CliOptions& o) { o.settings.sortMode = sortByName; }), ""},
        {"unknown choice", {"--count", "lines", "x.log"}, "", "--count: 'lines' is not one of hits, bytes"},
        {"fixed limits", {"--limits", "fixed", "x.log"}, expected([](CliOptions& o) { o.fixedLimits = true; }), ""},
        {"growing limits", {"--limits=grow", "x.log"}, defaults(), ""},
        {"unknown limits", {"--limits", "small", "x.log"}, "", "--limits: 'small' is not one of grow, fixed"},
        {"threads below one", {"--threads", "0", "x.log"}, "", "--threads: '0' is out of range (1 to 8)"},
        {"one thread", {"--threads", "1", "x.log"}, expected([](CliOptions& o) { o.threads = 1; }), ""},
        {"eight threads", {"--threads=8", "x.log"}, expected([](CliOptions& o) { o.threads = 8; }), ""},
        {"threads beyond eight", {"--threads", "9", "x.log"}, "", "--threads: '9' is out of range (1 to 8)"},
        {"threads not a number", {"--threads", "two", "x.log"}, "", "--threads: 'two' is not a number"},
        {"top 0 means all", {"--top", "0", "x.log"}, defaults(), ""},
        {"negative top", {"--top", "-1", "x.log"}, "", "--top: '-1' is out of range (0 to 32767)"},
        {"top beyond 16 bits", {"--top", "40000", "x.log"}, "", "--top: '40000' is out of range (0 to 32767)"},
        {"number with trailing text", {"--top", "2x", "x.log"}, "", "--top: '2x' is not a number"},
        {"width below the narrowest column", {"--width", "9", "x.log"}, "", "--width: '9' is out of range (10 to 240)"},
        {"width at both bounds", {"--width", "10", "--width", "240", "x.log"}, expected([](CliOptions& o) { o.settings.columnWidth = 240; }), ""},
        {"width beyond the name buffer", {"--width", "241", "x.log"}, "", "--width: '241' is out of range (10 to 240)"},
        {"length limit is never 0", {"--length", "0", "x.log"}, "", "--length: '0' is out of range (1 to 2147483647)"},
        {"missing argument", {"x.log", "--count"}, "", "--count needs an argument (hits|bytes)"},
        {"flag with a value", {"--all=yes", "x.log"}, "", "--all takes no argument"},
        {"unknown long option", {"--bogus", "x.log"}, "", "unknown option '--bogus'"},
        {"unknown short option", {"-x", "x.log"}, "", "unknown option '-x'"},
        {"no log", {"--all"}, "", "no log file given"},
        {"three logs are one load", {"a.log", "b.log.gz", "--all", "c.log"}, expected([](CliOptions& o) { o.logPath = "a.log"; o.moreLogPaths = {"b.log.gz", "c.log"}; o.all = true; }), ""},
        {"filter file elsewhere", {"--filter-file", "/srv/f.dat", "x.log"}, expected([](CliOptions& o) { o.filterFilePath = "/srv/f.dat"; }), ""},
        {"filter file empty", {"--filter-file=", "x.log"}, "", "--filter-file: the path must not be empty"},
        {"filter file on standard input", {"--filter-file", "-", "x.log"}, "", "--filter-file: the filter file is a file, not standard input"},
        {"after -- a path may start with a dash", {"--", "--odd.log"}, expected([](CliOptions& o) { o.logPath = "--odd.log"; }), ""},
        {"help needs no log", {"--help"}, expected([](CliOptions& o) { o.logPath.clear(); o.help = true; }), ""},
        {"-h is help", {"-h", "x.log"}, expected([](CliOptions& o) { o.help = true; }), ""},
        {"version needs no log", {"--version"}, expected([](CliOptions& o) { o.logPath.clear(); o.version = true; }), ""},
        {"version skips the rules between options", {"--version", "--all", "--types"}, expected([](CliOptions& o) { o.logPath.clear(); o.version = true; o.all = true; o.types = true; }), ""},
        {"version takes no argument", {"--version=2", "x.log"}, "", "--version takes no argument"},
        {"all", {"--all", "x.log"}, expected([](CliOptions& o) { o.all = true; }), ""},
        {"all with report", {"--all", "--report", "3", "x.log"}, "", "--all and --report exclude each other"},
        {"two kinds of output", {"--all", "--tracking", "files:/a", "x.log"}, "", "--all, --types, --history and --tracking exclude each other"},
        {"types of visitors", {"--types", "--report", "visitors", "x.log"}, expected([](CliOptions& o) { o.types = true; o.report = 6; }), ""},
        {"types of a report without a types list", {"--types", "x.log"}, "", "--types: report general has no types list (files, visitors and domains have one)"},
        {"history keeps colons of the item",
         {"--history", "referrals:http://www.google.com", "x.log"},
         expected([](CliOptions& o) { o.history = ItemQuery{12, "http://www.google.com"}; }), ""},
        {"two-item history on all pages",
         {"--history", "3:/index.html", "--subset", "days:01/Mar/2021", "--all-pages", "x.log"},
         expected([](CliOptions& o) {
             // The report of an item may be a number or a name: "3:/index.html" gives report 3,
             // and "days:01/Mar/2021" below gives report 1. What follows the first colon is the
             // item.
             o.history = ItemQuery{3, "/index.html"};
             o.subset = ItemQuery{1, "01/Mar/2021"};
             // Accepted here because a history is given; the rows further down expect --subset and
             // --all-pages to be refused without one.
             o.allPages = true;
         }),
         ""},
        {"history with report", {"--report", "3", "--history", "3:/a", "x.log"}, "", "--report cannot be combined with --history or --tracking"},
        {"history of hours", {"--history", "hours:10:00", "x.log"}, "", "--history: report hours has no history"},
        {"history of keywords", {"--history", "keywords:'cheap'", "x.log"}, "", "--history: report keywords has no history"},
        {"item without report", {"--history", "/index.html", "x.log"}, "", "--history: '/index.html' is not of the form R:ITEM"},
        {"unknown report of an item", {"--history", "http://x.org", "x.log"}, "", "--history: unknown report 'http' (see --help)"},
        {"empty item", {"--tracking", "files:", "x.log"}, "", "--tracking: the item after 'files:' is empty"},
        {"subset alone", {"--subset", "1:01/Mar/2021", "x.log"}, "", "--subset needs --history"},
        {"all pages alone", {"--all-pages", "x.log"}, "", "--all-pages needs --history"},
        {"tracking of a filter-list item", {"--tracking", "filter:www.a.de", "x.log"}, expected([](CliOptions& o) { o.tracking = ItemQuery{16, "www.a.de"}; }), ""},
        {"tracking of days", {"--tracking", "days:01/Mar/2021", "x.log"}, "", "--tracking: report days has no tracking"},
        {"filter edits in order",
         {"--add-filter", "visitors:a.b.de", "--remove-filter", "filter:c.de", "--add-filter", "12:http://x", "x.log"},
         expected([](CliOptions& o) {
             o.filterEdits = {{true, {6, "a.b.de"}}, {false, {16, "c.de"}}, {true, {12, "http://x"}}};
         }),
         ""},
        {"adding from the filter list", {"--add-filter", "filter:c.de", "x.log"}, "", "--add-filter: items of report filter cannot be filtered"},
        {"removing a day", {"--remove-filter", "days:01/Mar/2021", "x.log"}, "", "--remove-filter: items of report days cannot be filtered"},
        {"engine words", {"--engine", "s", "--engine=t", "x.log"}, expected([](CliOptions& o) { o.engineWords = {"s", "t"}; }), ""},
        {"format", {"--format", "csv", "x.log"}, expected([](CliOptions& o) { o.format = ExportFormat::csv; }), ""},
        {"unknown format", {"--format=xml", "x.log"}, "", "--format: 'xml' is not one of text, tsv, csv, json"},
        {"records", {"--records", "--format", "json", "x.log"}, expected([](CliOptions& o) { o.records = true; o.format = ExportFormat::json; }), ""},
        {"records as text", {"--records", "x.log"}, "", "--records needs --format tsv, csv or json"},
        {"records of a report", {"--records", "--format", "tsv", "--report", "files", "x.log"}, "", "--records excludes --report, --all, --types, --history and --tracking"},
        {"records of a history", {"--records", "--format", "tsv", "--history", "files:/", "x.log"}, "", "--records excludes --report, --all, --types, --history and --tracking"},
        {"all as JSON", {"--all", "--format", "json", "x.log"}, expected([](CliOptions& o) { o.all = true; o.format = ExportFormat::json; }), ""},
        {"all as CSV", {"--all", "--format", "csv", "x.log"}, "", "--all: a TSV or CSV output holds one table (use --format json, or one --report at a time)"},
        {"types as JSON", {"--types", "--report", "files", "--format", "json", "x.log"}, "", "--types prints text only"},
    };
}

TEST(CommandLine, ParsesEveryRowOfTheTable) {
    // The loop keeps the returned table alive until it ends, so the reference c and the views in
    // its arguments stay valid.
    for (const ParseCase& c : parseCases()) {
        // Adds the name of the row to each failure reported in this pass, which is how a failing
        // row is found in the table.
        SCOPED_TRACE(c.name);
        const ParseResult result = parseCommandLine(c.args);
        // Checked for accepted command lines too, where an unexpected message is printed. EXPECT
        // lets the remaining rows run after a failure.
        EXPECT_EQ(result.error, c.error);
        // When an error is expected, the options are not compared: the table makes no statement
        // about what they hold then.
        if (c.error.empty()) {
            EXPECT_EQ(describe(result.options), c.options);
        }
    }
}

TEST(CommandLine, ReportNamesAndNumbersAgreeWithTheCatalogue) {
    // Runs over the catalogue, so a new report is covered without an edit here.
    for (const ReportDescription& report : reportCatalog()) {
        SCOPED_TRACE(std::string(report.consoleName));
        // Both spellings must lead to the same report. For codes, which is report 5 in the table
        // above, "codes" and "5" both give 5.
        EXPECT_EQ(reportNumberOf(report.consoleName), report.number);
        EXPECT_EQ(reportNumberOf(std::to_string(report.number)), report.number);
    }
    // Text that names no report gives nullopt. The empty string must not be read as the number 0,
    // nor "-1" be handed on as a negative report number.
    EXPECT_EQ(reportNumberOf(""), std::nullopt);
    EXPECT_EQ(reportNumberOf("-1"), std::nullopt);
}

TEST(CommandLine, HelpNamesEveryOptionAndEveryReport) {
    const std::string help = helpText();
    // The options are searched for with their arguments, so a changed placeholder or list of
    // choices in the help fails as well. This list is kept by hand: a new option is checked only
    // once it is added here.
    for (const char* option : {"--report R", "--all", "--count hits|bytes", "--sort count|name|reverse",
                               "--top N", "--width N", "--fixed-width", "--filter on|off", "--type T",
                               "--types", "--history R:ITEM", "--tracking R:ITEM", "--subset R:ITEM",
                               "--length N", "--all-pages", "--add-filter R:ITEM",
                               "--remove-filter R:ITEM", "--engine WORD", "--help", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    for (const ReportDescription& report : reportCatalog()) {
        // Number, one space and name must stand together in the help, for example "5 codes", so a
        // change to that layout needs a change here.
        EXPECT_NE(help.find(std::to_string(report.number) + " " + std::string(report.consoleName)),
                  std::string::npos)
            << report.consoleName;
    }
}

}  // namespace
