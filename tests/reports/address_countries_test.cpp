// The countries of the visitors known only by address: the report over a
// log of every kind of client, its history, tracking and filter edits (a
// country stands for its addresses), the range files missing, and when the
// files are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/catalog.h"
#include "reports/export.h"
#include "reports/golden.h"

namespace {

// Builds one small access log whose clients fall in known test ranges and checks what the country
// report, its history, tracking, filter and export make of it. The helper here varies only client,
// day of March 2021, path and size, so expected counts and byte sums can be added up by hand from
// the log text. The fixture loads that log, counts it and empties the recording sink; the tests
// then compare the lines the sink recorded. Counts live in the session, so a test that changes
// settings, the filter or the log accumulates again before it asks for a report.
std::string record(const char* client, const char* day, const char* file, int bytes) {
    return std::string(client) + " - - [" + day + "/Mar/2021:10:00:00 +0000] \"GET " + file +
           " HTTP/1.0\" 200 " + std::to_string(bytes) + " \"-\" \"Agent\"\n";
}

// By the test ranges (tests/fixtures/geoip): 10.0.0.x nl, 10.0.1.x de (also
// IPv4-mapped), 2001:db8::/48 jp; 192.168.1.x ??, 1.2.3.x a code the
// vocabulary lacks, 8.8.8.8 in no range: those three are of no country. A
// host name of .de counts in the countries of host names only.
const std::string mixedLog = record("10.0.0.1", "01", "/a.html", 100) + record("10.0.0.2", "01", "/b.html", 50) +
                             record("10.0.1.5", "01", "/a.html", 10) + record("10.0.0.1", "02", "/a.html", 100) +
                             record("::ffff:10.0.1.7", "02", "/b.html", 20) +
                             record("192.168.1.9", "02", "/a.html", 1) + record("1.2.3.4", "02", "/a.html", 2) +
                             record("8.8.8.8", "02", "/a.html", 3) + record("2001:db8::1", "02", "/c.html", 7) +
                             record("host.example.de", "02", "/a.html", 1000);

// A session with the mixed log already loaded and counted. An empty folder argument selects the
// range files of the fixtures; any other text is used as the range folder, even when nothing
// exists there.
struct Mixed : TestSession {
    TempDir dir;
    explicit Mixed(std::string_view folder = "") {
        log.addressCountries.setFolder(folder.empty() ? fixturePath("geoip") : std::string(folder));
        loadLog(log, dir, mixedLog);
        // EXPECT rather than ASSERT: a fatal assertion returns from its function, which googletest
        // does not allow in a constructor. A failed load therefore lets the test run on.
        EXPECT_EQ(log.error(), "");
        accumulate();
        resetSink(sink);
    }
    // Prints from the counts as they stand and does not accumulate. The sink is emptied first, so
    // the lines are those of this one report.
    std::vector<std::string> report(int16_t sortMode = sortByCount) {
        resetSink(sink);
        runReport(request(), reportAddressCountriesNumber, sortMode, "*");
        std::vector<std::string> lines;
        for (const RecordedLine& line : sink.lines) lines.push_back(line.text);
        return lines;
    }
    // The visitors of the visits a history printed.
    std::string visitorsShown() const {
        // The column constant counts from 1, string positions from 0. A name ends at the first
        // double space; where there is none, the oversized length makes substr run to the end of
        // the line.
        constexpr size_t from = historyVisitorColumn - 1;
        std::string visitors;
        for (const RecordedLine& line : sink.lines) {
            if (line.tag == historyVisitorColumn) visitors += line.text.substr(from, line.text.find("  ", from) - from) + " ";
        }
        return visitors;
    }
    // Item texts that name nothing fail the EXPECT here, while a known country without addresses
    // passes and gives an empty string.
    std::string historyOf(std::string_view item) {
        resetSink(sink);
        EXPECT_EQ(history(reportAddressCountriesNumber, item), 1) << item;
        return visitorsShown();
    }
};

TEST(AddressCountries, CountsTheAddressesByTheirCountryInHitsAndBytes) {
    Mixed mixed;
    // The log has ten records but the total is 9 hits: host.example.de is a name, not an address.
    // Bars scale to the largest count at 30 marks, so de with 2 of 3 gets 20 and jp with 1 gets
    // 10.
    EXPECT_EQ(mixed.report(), (std::vector<std::string>{
                                  " ",
                                  " nl  Netherlands          3  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                                  " -  Unknown               3  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                                  " de  Germany              2  |]]]]]]]]]]]]]]]]]]]]",
                                  " jp  Japan                1  |]]]]]]]]]]",
                                  " ",
                                  " 4 items,             9 hits, filter is on.",
                                  " ",
                              }));
    mixed.settings.countBytes = 1;
    // The two items are picked by bytes and only then put in name order: nl has 100 + 50 + 100 =
    // 250 and de 10 + 20 = 30, ahead of jp with 7 and unknown with 6. Picked by name, "-" would
    // have come before de. The total covers just the two shown.
    mixed.settings.topItems = 2;
    mixed.accumulate();
    EXPECT_EQ(mixed.report(sortByName), (std::vector<std::string>{
                                            " ",
                                            " de  Germany                 30  |]]]",
                                            " nl  Netherlands            250  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                                            " ",
                                            " Top 2 items,           280 bytes, filter is on.",
                                            " ",
                                        }));
}

TEST(AddressCountries, HistoryAndTrackingOfACountryAreThoseOfItsAddresses) {
    Mixed mixed;
    EXPECT_EQ(mixed.historyOf("de"), "10.0.1.5 ::ffff:10.0.1.7 ");
    EXPECT_EQ(mixed.historyOf("-"), "192.168.1.9 1.2.3.4 8.8.8.8 ");
    EXPECT_EQ(mixed.historyOf("NL"), "10.0.0.1 10.0.0.2 10.0.0.1 ");
    // A Subset: the country's addresses on a day.
    resetSink(mixed.sink);
    ASSERT_EQ(mixed.history(reportDaysNumber, "02/Mar/2021", 0, false), 1);
    EXPECT_EQ(mixed.visitorsShown(), "10.0.0.1 ");

    const std::optional<TrackedDays> tracked =
        trackedDays(mixed.request(), mixed.pages, reportAddressCountriesNumber, "nl", 0);
    ASSERT_TRUE(tracked);
    ASSERT_EQ(tracked->days.size(), 2u);
    EXPECT_EQ(tracked->days[0].value, 2);
    EXPECT_EQ(tracked->days[1].value, 1);
    // A country with no address in the log has an empty history; a text that
    // is no country code names no item.
    EXPECT_EQ(mixed.historyOf("fr"), "");
    EXPECT_EQ(itemOfReport(mixed.log, reportAddressCountriesNumber, "xyz"), -1);
    EXPECT_EQ(itemOfReport(mixed.log, reportAddressCountriesNumber, "zz"), -1);
}

TEST(AddressCountries, AFilteredCountryIsTheFilterOfItsAddresses) {
    Mixed mixed;
    addReportItemToFilter(mixed.log, reportAddressCountriesNumber, "nl", -1);
    std::vector<std::string> filtered;
    for (int32_t s = grammarSymbolCount; s < mixed.log.symbols.symbolCount; ++s) {
        // A negative count is the filter mark of a symbol. The top source symbol is left out of
        // the list, since its sign says nothing about an address being filtered.
        if (entry(mixed.log.symbols, s).count < 0 && s != mixed.log.kindTables.topSource) {
            filtered.emplace_back(nameOf(mixed.log.symbols, s));
        }
    }
    EXPECT_EQ(filtered, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    mixed.accumulate();
    const std::vector<std::string> lines = mixed.report();
    // Seven lines: a blank, three countries, a blank, the summary and a blank. With the three hits
    // of nl gone, 9 becomes 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].substr(0, 11), " -  Unknown");
    EXPECT_EQ(lines.back(), " ");
    EXPECT_EQ(lines[lines.size() - 2], " 3 items,             6 hits, filter is on.");

    removeReportItemFromFilter(mixed.log, reportAddressCountriesNumber, "nl", -1);
    // Taking the names out of the filter does not bring the hits back by itself; the counts are
    // made again first.
    mixed.accumulate();
    EXPECT_EQ(mixed.report()[1], " nl  Netherlands          3  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]");
}

TEST(AddressCountries, WithoutRangeFilesTheReportSaysSoAndTheOthersStayAsTheyAre) {
    Mixed with;
    TempDir empty;
    // The folder "none" is never created inside the temporary one, so both range files are
    // missing.
    Mixed without((empty.path() / "none").string());
    EXPECT_EQ(without.report(), (std::vector<std::string>{
                                    " ",
                                    " No address ranges could be read from " + (empty.path() / "none").string() +
                                        " (geoip, geoip6), so no country is known.",
                                    " ",
                                }));
    std::string csv;
    std::vector<std::string> notices;
    exportReport(without, ExportFormat::csv, reportAddressCountriesNumber, "*", csv, nullptr, &notices);
    EXPECT_EQ(notices, std::vector<std::string>{"No address ranges could be read from " +
                                                (empty.path() / "none").string() +
                                                " (geoip, geoip6), so no country is known."});
    // One newline means the CSV holds a single line and no country rows; the explanation travels
    // in the notices instead of among the data.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1) << csv;
    for (int16_t number = 0; number < reportCount; ++number) {
        // The country report differs by design, and the general statistics are not compared here.
        // The remaining reports must record the same lines with and without ranges.
        if (number == reportAddressCountriesNumber || number == reportGeneral) continue;
        SCOPED_TRACE(number);
        resetSink(with.sink);
        resetSink(without.sink);
        runReport(with.request(), number, sortByCount, "*");
        runReport(without.request(), number, sortByCount, "*");
        EXPECT_EQ(with.sink.lines, without.sink.lines);
    }
    // One file missing: said above the counts of the other.
    TempDir v4Only;
    v4Only.write("geoip", readFile(fixturePath("geoip/geoip")));
    Mixed half(v4Only.path().string());
    const std::vector<std::string> lines = half.report();
    ASSERT_GE(lines.size(), 4u);
    // The notice takes the first line, which moves the first country from index 1 to index 2.
    EXPECT_EQ(lines[0], " The address range file " + (v4Only.path() / "geoip6").string() +
                            " could not be read: No such file or directory.");
    // Without the IPv6 ranges the IPv6 address is of no country.
    EXPECT_EQ(lines[2], " -  Unknown               4  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]");
    // Unknown now leads with 4, the bar's full 30 marks, so nl gets 3 * 30 / 4 = 22.5, cut to 22.
    EXPECT_EQ(lines[3], " nl  Netherlands          3  |]]]]]]]]]]]]]]]]]]]]]]");
}

TEST(AddressCountries, ANewLoadInTheSameContextHasTheCountriesOfItsOwnAddresses) {
    // The same log with the addresses of the Netherlands moved to Germany:
    // a table of as many symbols, whose addresses have other countries.
    Mixed mixed;
    // Asking for the report before the second load makes the context work out the countries of the
    // first log, so that anything kept from it would show in the later report.
    ASSERT_EQ(mixed.report()[1], " nl  Netherlands          3  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]");
    const int32_t symbolsBefore = mixed.log.symbols.symbolCount;
    std::string moved = mixedLog;
    for (size_t at = moved.find("10.0.0."); at != std::string::npos; at = moved.find("10.0.0.", at)) {
        moved.replace(at, 7, "10.0.1.");
    }
    TempDir other;
    loadLog(mixed.log, other, moved);
    ASSERT_EQ(mixed.log.error(), "");
    // The equal symbol count is a precondition of this test: the size of the table must not be
    // what gives the new load away.
    ASSERT_EQ(mixed.log.symbols.symbolCount, symbolsBefore);
    mixed.accumulate();
    // The three hits moved from nl join the two of de, giving 5, and nl disappears from the list.
    EXPECT_EQ(mixed.report(), (std::vector<std::string>{
                                  " ",
                                  " de  Germany          5  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                                  " -  Unknown           3  |]]]]]]]]]]]]]]]]]]",
                                  " jp  Japan            1  |]]]]]]",
                                  " ",
                                  " 3 items,             9 hits, filter is on.",
                                  " ",
                              }));
}

TEST(AddressCountries, TheRangeFilesAreReadOnlyWhenACountryIsAskedFor) {
    Mixed mixed;
    for (int16_t number = 0; number < reportCount; ++number) {
        // The country report is left out because it needs the ranges, and reading them here would
        // defeat the check below.
        if (number == reportAddressCountriesNumber) continue;
        runReport(mixed.request(), number, sortByCount, "*");
    }
    EXPECT_EQ(mixed.history(reportIpVisitorsNumber, "10.0.0.1"), 1);
    EXPECT_EQ(mixed.tracking(reportWebFilesNumber, "/a.html"), 1);
    EXPECT_FALSE(mixed.log.addressCountries.rangesRead());
    // Accumulating leaves this total at zero. It is filled by the explicit count below, which
    // reads the range files and finds four items: nl, de, jp and the unknown one.
    EXPECT_EQ(mixed.totals.addressCountries, 0);
    mixed.countAddressCountries();
    EXPECT_TRUE(mixed.log.addressCountries.rangesRead());
    EXPECT_EQ(mixed.totals.addressCountries, 4);
}

}  // namespace
