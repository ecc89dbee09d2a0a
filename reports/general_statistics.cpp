// Report 0, the general statistics: what the last load read, how long it
// took, how much of the fixed tables it used, and the totals of the last
// accumulation, and under a record scope which records those totals are of.
// It only formats values other steps computed; the one value
// it writes back is the smallest load time (0.01 s) it divides by.
#include <cstdio>

#include "base/paths.h"
#include "reports/load_outcome.h"
#include "reports/record_scope_items.h"
#include "reports/report_support.h"

namespace {

constexpr std::string_view ruleLine = " ___________________________________________________________";
constexpr std::string_view schemeSeparator = "://";

// The site's host: its name without the scheme and "://" (http, https or any
// other scheme), or the whole name when it has none.
std::string_view hostOfSite(std::string_view site) {
    const size_t separator = site.find(schemeSeparator);
    return separator == std::string_view::npos ? site : site.substr(separator + schemeSeparator.size());
}

class Page {
public:
    explicit Page(const ReportRequest& ctx) : out_(ctx.out) {}
    void text(std::string_view line) { out_.addLine(line); }
    // A line whose one %s is the full 13-character count text; the value is
    // also given as the statistic `key`.
    void count(std::string_view key, const char* format, int64_t value) {
        out_.addStatistic(key, value);
        const auto countText = formatCount(value);
        line_.clear().appendFormat(format, countText.data());
        out_.addLine(line_.view());
    }
    void name(std::string_view key, const char* prefix, std::string_view value) {
        out_.addStatisticText(key, value);
        line_.clear().append(prefix).append(value).append(" ");
        out_.addLine(line_.view());
    }

private:
    ReportSink& out_;
    LineBuffer line_;
};

}  // namespace

void showGeneralStatistics(const ReportRequest& ctx) {
    ReportSink& out = ctx.out;
    out.clearReport();
    Page page(ctx);
    const ReportTotals& totals = ctx.totals;
    const LoadStatistics& reader = ctx.log.load;

    const int32_t topSource = ctx.log.kindTables.topSource;
    if (topSource != 0 && validSymbol(ctx.log.symbols, topSource)) {
        page.text(" ");
        page.name("domain_name", " Domain name:  ", hostOfSite(nameOf(ctx.log.symbols, topSource)));
    }
    page.text(" ");
    // A path is shown on one line, its control characters escaped.
    page.name("log_file", " Log file:     ", printablePath(reader.fileName) + moreFilesNote(reader));
    page.text(ruleLine);
    page.text(" ");
    page.count("file_size", " File size:              %s bytes", reader.fileSize);
    page.count("records", " No. of records:         %s records", reader.recordCount);
    page.count("bad_records", " No. bad records:        %s records", reader.badRecordCount);
    page.text(" ");
    if (reader.badRecordCount > reader.recordCount / 2) {
        page.text(" WARNING: This file format is not recognized by Zembrat.");
        page.text(" ");
    }

    // A load too quick to measure is shown as one hundredth, the smallest
    // time the rate can be divided by.
    int32_t shownHundredths = ctx.log.load.loadHundredths;
    int64_t hundredths = int64_t{ctx.log.load.loadSeconds} * 100 + shownHundredths;
    if (hundredths == 0) {
        shownHundredths = 1;
        hundredths = 1;
    }
    {
        out.addStatistic("loading_time_hundredths", int64_t{ctx.log.load.loadSeconds} * 100 + shownHundredths);
        const auto seconds = formatCount(ctx.log.load.loadSeconds);
        LineBuffer line;
        line.appendFormat(" Loading time:        %s.%02d seconds", seconds.data(), shownHundredths);
        out.addLine(line.view());
    }
    page.count("load_rate_bytes_per_second", " Rate:                   %s bytes/sec", (reader.fileSize / hundredths) * 100);
    page.text(" ");
    page.count("symbol_names", " Symbol names:           %s ", ctx.log.symbols.symbolCount);
    page.count("symbol_space_bytes", " Symbol space:           %s bytes", ctx.log.load.symbolSpaceUsed);
    page.text(" ");
    page.count("history_items", " History items:          %s ", ctx.log.history.historyCount - 1);
    page.count("history_space_bytes", " History space:          %s bytes", ctx.log.load.historySpaceUsed);
    page.text(ruleLine);
    page.text(" ");

    const int64_t dayDivisor = totals.days == 0 ? 1 : totals.days;
    page.count("days", " Total no. of days:      %s ", totals.days);
    page.count("bytes_transferred", " Total bytes trans:      %s bytes", totals.bytesTransferred);
    page.count("bytes_transferred_per_day", " Rate:                   %s bytes/day", totals.bytesTransferred / dayDivisor);
    page.text(" ");
    if (ctx.settings.countBytes == 0) {
        page.count("count_total", " No. of hits:            %s * ", totals.countTotal);
        page.count("count_per_day", " Rate:                   %s hits/day * ", totals.countTotal / dayDivisor);
    } else {
        page.count("count_total", " No. of bytes:           %s * ", totals.countTotal);
        page.count("count_per_day", " Rate:                   %s bytes/day * ", totals.countTotal / dayDivisor);
    }
    page.text(" ");
    page.count("unique_clients", " No. unique clients:     %s * ", totals.visitors);
    page.count("unique_domains", " No. unique domains:     %s * ", totals.domains);
    page.count("ip_addresses", " No. IP addresses:       %s * ", totals.ipVisitors);
    page.count("countries", " No. countries:          %s * ", totals.countries);
    page.count("referring_sites", " No. referring sites:    %s * ", totals.referringSites);
    page.count("user_names", " No. user names:         %s * ", totals.userNames);
    page.count("files_accessed", " No. files accessed:     %s * ", totals.webFiles);
    page.text(ruleLine);
    page.text(" ");
    page.text(ctx.settings.filterOn ? " * With filter on." : " * With filter off.");
    page.text(" ");
    page.text(" ");
    const RecordScope& scope = ctx.log.history.scope;
    if (!scope.active()) return;
    if (scope.hasRange()) page.name("date_range", " Date range:             ", rangeText(scope));
    // One line per group; as data, the keys are records_with, records_with_2, ...
    for (size_t i = 0; i < scope.groups.size(); ++i) {
        const std::string key = i == 0 ? std::string("records_with") : "records_with_" + std::to_string(i + 1);
        page.name(key, " Records with:           ", groupText(scope.groups[i]));
    }
    page.text(" ");
}
