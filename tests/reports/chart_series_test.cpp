// The chart series against the reports they draw: for the Daily and Hourly
// Access reports and a tracking, in hits and in bytes, with the filter on
// and off, every point is one listed line with that line's label and count;
// the weekend marks and the day symbols; and a refused tracking.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reports/chart_series.h"
#include "reports/golden.h"
#include "symbols/filter_file.h"

namespace {

using Points = std::vector<std::pair<std::string, int64_t>>;

// The label and count of every listed line: the first word, and the last
// number before the bar ("1,234" read as 1234). Blank and footer lines have
// no bar.
Points pointsOfLines(const std::vector<std::string>& lines) {
    Points points;
    for (const std::string& line : lines) {
        const size_t bar = line.find("  |");
        if (bar == std::string::npos) continue;
        const std::string head = line.substr(0, bar);
        const size_t first = head.find_first_not_of(' ');
        const std::string label = head.substr(first, head.find(' ', first) - first);
        std::string digits;
        for (char c : head.substr(head.find_last_of(' ') + 1)) {
            if (c != ',') digits += c;
        }
        points.emplace_back(label, std::stoll(digits));
    }
    return points;
}

Points pointsOf(const ChartSeries& series) {
    Points points;
    for (const ChartPoint& p : series.points) points.emplace_back(p.label, p.value);
    return points;
}

enum class Chart { days, hours, tracking };

TEST(ChartSeries, EveryPointIsAListedLineWithItsCount) {
    struct Row {
        Chart chart;
        int16_t countBytes;
        int16_t filterOn;
    };
    const Row rows[] = {
        {Chart::days, 0, 1},     {Chart::days, 1, 1},     {Chart::days, 0, 0},     {Chart::days, 1, 0},
        {Chart::hours, 0, 1},    {Chart::hours, 1, 1},    {Chart::hours, 0, 0},    {Chart::hours, 1, 0},
        {Chart::tracking, 0, 1}, {Chart::tracking, 1, 1}, {Chart::tracking, 0, 0}, {Chart::tracking, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "chart " << static_cast<int>(row.chart) << " bytes " << row.countBytes
                                        << " filter " << row.filterOn);
        auto site = loadReportFixture("site.log", [&](ReportSettings& s) {
            s.countBytes = row.countBytes;
            s.filterOn = row.filterOn;
        });
        // A filtered visitor takes hits and bytes off two days and two hours.
        addToFilter(site->log.symbols, "www.shop.co.uk", 0);
        site->accumulate();
        resetSink(site->sink);
        ChartSeries series;
        switch (row.chart) {
        case Chart::days:
            reportDays(site->request());
            series = daySeries(site->request());
            break;
        case Chart::hours:
            reportHours(site->request());
            series = hourSeries(site->request());
            break;
        case Chart::tracking:
            ASSERT_EQ(site->tracking(reportWebFilesNumber, "/img/logo.gif"), 1);
            series = trackingSeries(site->request(), site->pages, reportWebFilesNumber, "/img/logo.gif", 0);
            break;
        }
        const Points lines = pointsOfLines(site->sink.texts());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(pointsOf(series), lines);
        EXPECT_EQ(series.bytes, row.countBytes != 0);
        EXPECT_EQ(series.days, row.chart != Chart::hours);
    }
}

TEST(ChartSeries, FilterOnAndOffGiveDifferentCounts) {
    // The check above would pass with the filter ignored by both; here the
    // filtered visitor's bytes are seen to go.
    auto on = loadReportFixture("site.log", [](ReportSettings& s) { s.countBytes = 1; });
    auto off = loadReportFixture("site.log", [](ReportSettings& s) {
        s.countBytes = 1;
        s.filterOn = 0;
    });
    for (auto* site : {on.get(), off.get()}) {
        addToFilter(site->log.symbols, "www.shop.co.uk", 0);
        site->accumulate();
    }
    const ChartSeries filtered = daySeries(on->request());
    const ChartSeries whole = daySeries(off->request());
    ASSERT_EQ(filtered.points.size(), whole.points.size());
    int64_t filteredSum = 0, wholeSum = 0;
    for (size_t i = 0; i < whole.points.size(); ++i) {
        filteredSum += filtered.points[i].value;
        wholeSum += whole.points[i].value;
    }
    // www.shop.co.uk fetched 250 + 250 + 84,000 bytes.
    EXPECT_EQ(wholeSum - filteredSum, 84500);
}

TEST(ChartSeries, DaysCarryTheirWeekendMarkAndSymbol) {
    auto site = loadReportFixture("site.log");
    const ChartSeries days = daySeries(site->request());
    // 1 and 2 January 2000 are a Saturday and a Sunday, the 3rd a Monday.
    const std::vector<std::pair<std::string, bool>> expected{
        {"02/Jan/2000", true}, {"01/Jan/2000", true}, {"03/Jan/2000", false}};
    ASSERT_EQ(days.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(days.points[i].label, expected[i].first);
        EXPECT_EQ(days.points[i].weekend, expected[i].second) << expected[i].first;
        EXPECT_EQ(days.points[i].symbol, symbolOf(site->log, expected[i].first, "{Date}"));
    }
    for (const ChartPoint& hour : hourSeries(site->request()).points) {
        EXPECT_FALSE(hour.weekend) << hour.label;
        EXPECT_EQ(hour.symbol, 0) << hour.label;
    }
}

TEST(ChartSeries, ARefusedTrackingHasNoPoints) {
    auto site = loadReportFixture("site.log");
    // Hours have no tracking: the report refuses it and the series is empty.
    EXPECT_EQ(site->tracking(reportHoursNumber, "10:00"), 0);
    EXPECT_TRUE(trackingSeries(site->request(), site->pages, reportHoursNumber, "10:00", 0).points.empty());
    EXPECT_TRUE(site->sink.texts().empty());
}

}  // namespace
