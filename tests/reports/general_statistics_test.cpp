// The general statistics page: golden fixtures in hits and bytes, the
// " Domain name:" line for any scheme, the bad-record warning at its
// boundary, and the smallest load time it divides by.
#include <gtest/gtest.h>

#include "reports/format.h"
#include "reports/golden.h"

namespace {

// Every row loads site.log into a session of its own, and loadReportFixture empties the sink after
// accumulating, so the one clear counted below comes from showGeneralStatistics.
TEST(GeneralStatistics, GoldenFixtures) {
    struct Row {
        const char* expected;
        int16_t countBytes;
        int16_t filterOn;
    };
    const Row rows[] = {
        {"site/general.txt", 0, 1},
        {"site/general-bytes.txt", 1, 1},
        {"site/general-filter-off.txt", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        // The lambda runs after the log is read but before accumulate, so the counts are already
        // gathered under the row's countBytes and filterOn.
        auto site = loadReportFixture("site.log", [&](ReportSettings& s) {
            s.countBytes = row.countBytes;
            s.filterOn = row.filterOn;
        });
        // The measured time varies; the page shows what the driver recorded.
        site->log.load.loadSeconds = 1;
        site->log.load.loadHundredths = 23;
        showGeneralStatistics(site->request());
        EXPECT_EQ(site->sink.clears, 1);
        expectGolden(*site, row.expected);
        EXPECT_EQ(site->log.error(), "");
    }
}

// The line at `index` of a page produced for a log of `content`.
std::vector<std::string> pageOf(const std::string& content, int32_t seconds = 1, int32_t hundredths = 0) {
    // The result is the whole page, one string per line, and the callers index it from its first
    // line.
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    loadLog(ctx, dir, content);
    session.accumulate();
    // Overwritten after loadLog and before the page is drawn, so the page depends on the arguments
    // and not on how long the load took.
    ctx.load.loadSeconds = seconds;
    ctx.load.loadHundredths = hundredths;
    showGeneralStatistics(session.request());
    return sink.texts();
}

// The referrer is put between the quotes as it stands, so a quote inside it would end the field
// early.
std::string lineWith(const std::string& referrer) {
    return "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 10 \"" + referrer +
           "\" \"Agent\"\n";
}

TEST(GeneralStatistics, DomainNameDropsTheSchemeWhateverItsLength) {
    struct Row {
        std::string referrer;
        std::string shown;
    };
    // The schemes are 7, 8 and 6 characters long. A fixed cut of 7 would pass the first row but
    // show "/secure.example.org" for the second and "iles.example.net/pub/" for the third.
    const Row rows[] = {
        {"http://www.example.com/page.html", " Domain name:  www.example.com "},
        {"https://secure.example.org/", " Domain name:  secure.example.org "},
        // Only sites with a small 'h' are cut to their host when they are read.
        {"ftp://files.example.net/pub/", " Domain name:  files.example.net/pub/ "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.referrer);
        const auto page = pageOf(lineWith(row.referrer));
        ASSERT_GE(page.size(), 4u);
        EXPECT_EQ(page[0], " ");
        EXPECT_EQ(page[1], row.shown);
        EXPECT_EQ(page[2], " ");
        EXPECT_EQ(page[3].substr(0, 15), " Log file:     ");
    }
}

TEST(GeneralStatistics, NoReferringSiteMeansNoDomainLine) {
    // The record ends after its size, with no referrer field. The log file line then moves up from
    // index 3 to index 1.
    const auto page = pageOf("10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n");
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[0], " ");
    EXPECT_EQ(page[1].substr(0, 15), " Log file:     ");
}

TEST(GeneralStatistics, WarnsWhenMoreThanHalfTheRecordsAreBad) {
    struct Row {
        int good;
        int bad;
        bool warns;
    };
    // 5 bad of 10 is exactly half and stays silent, while 6 bad of 11 is more than half and warns.
    const Row rows[] = {{5, 5, false}, {5, 6, true}, {1, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.good << " good, " << row.bad << " bad");
        std::string content;
        for (int i = 0; i < row.good; ++i) {
            content += "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n";
        }
        for (int i = 0; i < row.bad; ++i) content += "this is not a log line\n";
        const auto page = pageOf(content);
        const auto warning = std::find(page.begin(), page.end(),
                                       " WARNING: This file format is not recognized by Zembrat.");
        EXPECT_EQ(warning != page.end(), row.warns);
        if (warning != page.end()) {
            // The warning must stand between two blank lines; this check keeps the next read from
            // going past the end of the page.
            ASSERT_NE(warning + 1, page.end());
            EXPECT_EQ(*(warning + 1), " ");
            EXPECT_EQ(*(warning - 1), " ");
        }
    }
}

TEST(GeneralStatistics, ZeroLoadTimeCountsAsOneHundredth) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    const std::string content = "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n";
    loadLog(ctx, dir, content);
    session.accumulate();
    ctx.load.loadSeconds = 0;
    ctx.load.loadHundredths = 0;
    showGeneralStatistics(session.request());
    const auto page = sink.texts();
    const auto time = std::find(page.begin(), page.end(), " Loading time:                    0.01 seconds");
    ASSERT_NE(time, page.end());
    // One hundredth of a second makes the rate 100 times the size: the 67 bytes of this record
    // give 6,700 bytes/sec. The string copies the digits before formatCount's temporary result is
    // gone.
    const std::string rate = formatCount(static_cast<int64_t>(content.size()) * 100).data();
    EXPECT_EQ(*(time + 1), " Rate:                   " + rate + " bytes/sec");
}

}  // namespace
