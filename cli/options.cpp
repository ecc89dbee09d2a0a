// The command line of zembrat-report: reads the arguments against the option
// table, then checks the rules that tie options together (one log, one kind
// of output, reports that have the asked-for history, tracking or types
// list). Also renders --help from the same table, and --version.
#include <algorithm>
#include <cstdint>

#include "cli/console.h"
#include "cli/option_table.h"
#include "symbols/record_scope.h"
#include "reports/agent_classes.h"
// Generated at configure time by packaging/CMakeLists.txt.
#include "zembrat_version.h"

namespace {

// Looks the name up by exact comparison, so a shortened option name is not taken as an
// abbreviation. The caller passes the name without "--" and without any "=VALUE" part. Null means
// the name is unknown.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : optionTable()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// The report number doubles as the index into the catalog, so the catalog's order must follow the
// numbers. at() checks the bound, and a negative number becomes a huge index that fails the same
// check.
std::string reportName(int16_t number) {
    return std::string(reportCatalog().at(static_cast<size_t>(number)).consoleName);
}

// Rules between options, checked once every option has been read.
std::string checkCombination(const CliOptions& o, bool reportGiven) {
    // The rules run in order and the first one broken is the only one reported. An empty path
    // argument counts as no log file too.
    if (o.logPath.empty()) return "no log file given";
    // Counts the special outputs asked for: 0 means the ordinary single report, 1 is fine, and
    // --all with --history gives 2 and is refused.
    const int outputs = (o.all ? 1 : 0) + (o.types ? 1 : 0) + (o.history ? 1 : 0) +
                        (o.tracking ? 1 : 0);
    if (outputs > 1) return "--all, --types, --history and --tracking exclude each other";
    // Whether --report was typed comes from the caller's flag, because o.report is read below for
    // --types even when the option was not given.
    if (o.all && reportGiven) return "--all and --report exclude each other";
    if ((o.history || o.tracking) && reportGiven) {
        return "--report cannot be combined with --history or --tracking";
    }
    if (o.records && (outputs > 0 || reportGiven)) {
        return "--records excludes --report, --all, --types, --history and --tracking";
    }
    if (o.records && o.format == ExportFormat::text) return "--records needs --format tsv, csv or json";
    if (o.all && (o.format == ExportFormat::csv || o.format == ExportFormat::tsv)) {
        return "--all: a TSV or CSV output holds one table (use --format json, or one --report at a time)";
    }
    if (o.types && o.format != ExportFormat::text) return "--types prints text only";
    if (o.subset && !o.history) return "--subset needs --history";
    if (o.allPages && !o.history) return "--all-pages needs --history";
    if (o.settings.showAgents != 0 && !o.history) return "--agents needs --history";
    // --types takes its report from o.report, so it may be combined with --report. --history and
    // --tracking carry the report inside their item instead.
    if (o.types && !reportUse(o.report).types) {
        return "--types: report " + reportName(o.report) +
               " has no types list (files, visitors and domains have one)";
    }
    if (o.history && !reportUse(o.history->report).history) {
        return "--history: report " + reportName(o.history->report) + " has no history";
    }
    if (o.subset && !reportUse(o.subset->report).history) {
        return "--subset: report " + reportName(o.subset->report) + " has no history";
    }
    if (o.tracking && !reportUse(o.tracking->report).tracking) {
        return "--tracking: report " + reportName(o.tracking->report) + " has no tracking";
    }
    // Applies only when both bounds are given. Equal days pass and select that single day.
    if (o.fromDay && o.untilDay && *o.fromDay > *o.untilDay) {
        return "--from " + dateTextOfDay(*o.fromDay) + " is after --until " + dateTextOfDay(*o.untilDay);
    }
    for (const ItemQuery& item : o.where) {
        if (!reportUse(item.report).history) {
            return "--where: report " + reportName(item.report) + " has no history, so its items select no records";
        }
    }
    // Adding and removing are checked against separate permissions, since a report may allow one
    // and not the other.
    for (const FilterEdit& edit : o.filterEdits) {
        const ReportUse& use = reportUse(edit.query.report);
        if (edit.add && !use.addFilter) {
            return "--add-filter: items of report " + reportName(edit.query.report) +
                   " cannot be filtered";
        }
        if (!edit.add && !use.removeFilter) {
            return "--remove-filter: items of report " + reportName(edit.query.report) +
                   " cannot be filtered";
        }
    }
    return {};
}

}  // namespace

// Reads the words once from left to right, applying each option as it is met, and stops at the
// first error; the options may then be partly filled in, so test the error before using them. The
// program name must not be among the arguments, as element 0 would be read as a log path.
ParseResult parseCommandLine(std::span<const std::string_view> args) {
    ParseResult result;
    CliOptions& o = result.options;
    bool reportGiven = false;
    bool optionsEnded = false;
    int paths = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" and an empty word fail the length test and count as paths, and the test also
        // guards arg[0]. After "--" every word is a path, so "-- -x.log" names the file -x.log.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            // Paths are counted rather than testing logPath for emptiness, so an empty first path
            // keeps its place and the next one still goes to moreLogPaths.
            if (++paths > 1) {
                o.moreLogPaths.emplace_back(arg);
            } else {
                o.logPath = std::string(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Reading goes on after -h, so a wrong option later on the line is still reported instead
        // of the help.
        if (arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg.substr(0, 2) != "--") {
            result.error = "unknown option '" + std::string(arg) + "'";
            return result;
        }
        // --name VALUE or --name=VALUE.
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inlineValue;
        // Only the first "=" splits the word: "--where=files:/a?b=c" gives the name "where" and
        // the value "files:/a?b=c".
        if (const size_t equals = name.find('='); equals != std::string_view::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const OptionSpec* spec = findOption(name);
        if (spec == nullptr) {
            result.error = "unknown option '--" + std::string(name) + "'";
            return result;
        }
        std::string_view value;
        if (spec->argument.empty()) {
            // The optional tells "--name=" from "--name", so a flag followed by a bare "=" is
            // refused as well.
            if (inlineValue) {
                result.error = "--" + std::string(name) + " takes no argument";
                return result;
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, even one starting with "-", and
            // advancing i keeps the loop from reading it again.
            value = args[++i];
        } else {
            result.error = "--" + std::string(name) + " needs an argument (" +
                           std::string(spec->argument) + ")";
            return result;
        }
        // This text must equal the row's name in the option table; otherwise the rules that
        // exclude --report would not see it.
        if (name == "report") reportGiven = true;
        result.error = spec->apply(o, value);
        if (!result.error.empty()) return result;
    }
    // Help and version need no log file, so the combination rules are skipped for them.
    if (o.help || o.version) return result;
    result.error = checkCombination(o, reportGiven);
    return result;
}

std::string helpText() {
    std::string text;
    text += "Usage: " + std::string(programName) + " [OPTION]... LOGFILE...\n";
    text +=
        "Print the reports of a web-server access log (Common or Combined Log Format)\n"
        "exactly as the report pane of the desktop program shows them.\n"
        "LOGFILE - reads standard input; a named pipe is read too, and gzip or zstd\n"
        "content is decompressed as it is read. Several log files (rotated ones, in\n"
        "any order) are read as one log, in the order of their first time stamps.\n"
        "The filter is kept in Zembrat.dat beside the (first) log and written when\n"
        "done (only beside a regular log in a folder that can be written), or in\n"
        "the file --filter-file names.\n\n";
    constexpr size_t column = 30;
    for (const OptionSpec& spec : optionTable()) {
        std::string left = "  --" + std::string(spec.name);
        if (!spec.argument.empty()) left += " " + std::string(spec.argument);
        if (spec.name == "help") left = "  -h, --help";
        text += left;
        // Text shorter than the column is padded up to it, 22 characters getting 8 spaces. From 30
        // on no gap would remain, so the help starts on a new line, indented by 30.
        text += left.size() < column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
        text += std::string(spec.help) + "\n";
    }
    text += "\nReports (R is the number or the name):\n";
    for (const ReportDescription& report : reportCatalog()) {
        std::string line = std::to_string(report.number);
        // Right-aligns the number: "7" gets three spaces and "12" two. Capping the length at 3
        // leaves at least one space and keeps the unsigned subtraction from wrapping.
        line = std::string(4 - std::min<size_t>(line.size(), 3), ' ') + line + " " + std::string(report.consoleName);
        // resize also cuts: after a number of one or two digits and its space, a console name has
        // 25 characters, and only up to 24 leave a gap before the caption.
        line.resize(column, ' ');
        text += line + captionOf(report.number, "*") + "\n";
    }
    text += "\nLog formats (--log-format): without it the first lines of the log choose the\n"
            "layout; Common and Combined Log Format, a virtual host before the client and\n"
            "fields after the user agent are read as they are. Presets:\n";
    for (const FormatPreset& preset : formatPresets) {
        std::string line = "  " + std::string(preset.name);
        line.resize(column, ' ');
        text += line + std::string(preset.text) + "\n";
    }
    // The report numbers in this text are written by hand and do not follow the catalog, so
    // renumbering reports means editing them here.
    text +=
        "\nITEM is the item's text as the report shows it, for example\n"
        "  --history files:/index.html   --tracking visitors:www.example.com\n"
        "In --add-filter and --remove-filter ITEM may be a pattern, * and ? as in the\n"
        "shell, or for visitors and unknowns an address range, for example\n"
        "  --add-filter 'visitors:*.googlebot.com'   --add-filter unknowns:20.171.207.0/24\n"
        "A DATE is a day as the log's time stamps write it, in each record's own\n"
        "UTC offset; --from and --until include their days. Several --where items of\n"
        "one report select the records of any of them, of different reports those of all.\n"
        "  --add-filter robots:*  (every robot; an item of reports 18 to 20 stands for all its agents;\n"
        "  the items of reports 17 to 20 take no other pattern)\n"
        "Reports 18 to 20 read uap-core's patterns (" + std::string(defaultAgentPatternsPath) +
        ", or the file in " + std::string(agentPatternsVariable) + ").\n"
        "Exit status: 0 success, 1 the engine failed or an item is not in the log,\n"
        "2 a usage error.\n";
    return text;
}

std::string versionText() {
    std::string text = std::string(programName) + " (" + std::string(zembratProductName) + ") " +
                       std::string(zembratVersion) + "\n";
    // The commit line is left out when the generated header holds no commit.
    if (!zembratCommit.empty()) text += "commit " + std::string(zembratCommit) + "\n";
    return text;
}
