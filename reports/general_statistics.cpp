// Report 0, the general statistics: what the last load read, how long it
// took, how much of the fixed tables it used, and the totals of the last
// accumulation, and under a record scope which records those totals are of.
// It only formats values other steps computed; the one value
// it writes back is the smallest load time (0.01 s) it divides by.
#include <cstdio>

#include "base/paths.h"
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
    // A line whose one %s is the full 13-character count text.
    void count(const char* format, int64_t value) {
        const auto countText = formatCount(value);
        line_.clear().appendFormat(format, countText.data());
        out_.addLine(line_.view());
    }
    void name(const char* prefix, std::string_view value) {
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
        page.name(" Domain name:  ", hostOfSite(nameOf(ctx.log.symbols, topSource)));
    }
    page.text(" ");
    // A path is shown on one line, its control characters escaped.
    page.name(" Log file:     ", printablePath(reader.fileName));
    page.text(ruleLine);
    page.text(" ");
    page.count(" File size:              %s bytes", reader.fileSize);
    page.count(" No. of records:         %s records", reader.recordCount);
    page.count(" No. bad records:        %s records", reader.badRecordCount);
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
        const auto seconds = formatCount(ctx.log.load.loadSeconds);
        LineBuffer line;
        line.appendFormat(" Loading time:        %s.%02d seconds", seconds.data(), shownHundredths);
        out.addLine(line.view());
    }
    page.count(" Rate:                   %s bytes/sec", (reader.fileSize / hundredths) * 100);
    page.text(" ");
    page.count(" Symbol names:           %s ", ctx.log.symbols.symbolCount);
    page.count(" Symbol space:           %s bytes", ctx.log.load.symbolSpaceUsed);
    page.text(" ");
    page.count(" History items:          %s ", ctx.log.history.historyCount - 1);
    page.count(" History space:          %s bytes", ctx.log.load.historySpaceUsed);
    page.text(ruleLine);
    page.text(" ");

    const int64_t dayDivisor = totals.days == 0 ? 1 : totals.days;
    page.count(" Total no. of days:      %s ", totals.days);
    page.count(" Total bytes trans:      %s bytes", totals.bytesTransferred);
    page.count(" Rate:                   %s bytes/day", totals.bytesTransferred / dayDivisor);
    page.text(" ");
    if (ctx.settings.countBytes == 0) {
        page.count(" No. of hits:            %s * ", totals.countTotal);
        page.count(" Rate:                   %s hits/day * ", totals.countTotal / dayDivisor);
    } else {
        page.count(" No. of bytes:           %s * ", totals.countTotal);
        page.count(" Rate:                   %s bytes/day * ", totals.countTotal / dayDivisor);
    }
    page.text(" ");
    page.count(" No. unique clients:     %s * ", totals.visitors);
    page.count(" No. unique domains:     %s * ", totals.domains);
    page.count(" No. IP addresses:       %s * ", totals.ipVisitors);
    page.count(" No. countries:          %s * ", totals.countries);
    page.count(" No. referring sites:    %s * ", totals.referringSites);
    page.count(" No. user names:         %s * ", totals.userNames);
    page.count(" No. files accessed:     %s * ", totals.webFiles);
    page.text(ruleLine);
    page.text(" ");
    page.text(ctx.settings.filterOn ? " * With filter on." : " * With filter off.");
    page.text(" ");
    page.text(" ");
    const RecordScope& scope = ctx.log.history.scope;
    if (!scope.active()) return;
    if (scope.hasRange()) page.name(" Date range:             ", rangeText(scope));
    for (const ScopeGroup& group : scope.groups) page.name(" Records with:           ", groupText(group));
    page.text(" ");
}
