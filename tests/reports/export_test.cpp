// The exports: the field encoders of TSV, CSV and JSON (a table of strange
// names, and the UTF-8 rule swept against glibc's iconv), the rows every
// producer gives beside its lines (the same counts and totals, for every
// report and setting), the documents' schema on site.log, a whole history
// over pages, and the records.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iconv.h>

#include "reports/catalog.h"
#include "reports/export.h"
#include "reports/golden.h"

namespace {

// ---- Encoders ----

struct FieldRow {
    // The expected texts are string views of literals, so a NUL byte in a row would cut it short.
    std::string_view input;
    std::string_view csv;
    std::string_view tsv;
    // Holds the whole JSON string with its enclosing quotes, unlike the CSV text, which has quotes
    // only where the field needs them.
    std::string_view json;
};

TEST(ExportEncoders, EachFormatWritesAFieldAsItsRulesSay) {
    // The literal "\xe2\x82" "a" stays in two pieces because a hex escape takes every hex digit
    // that follows: joined, \x82a would be read as one escape.
    const FieldRow rows[] = {
        {"", "", "", R"("")"},
        {"/index.html", "/index.html", "/index.html", R"("/index.html")"},
        {"a,b", R"("a,b")", "a,b", R"("a,b")"},
        {R"("us,er")", R"("""us,er""")", R"("us,er")", R"("\"us,er\"")"},
        {"say \"hi\"", R"("say ""hi""")", "say \"hi\"", R"("say \"hi\"")"},
        {"tab\there", "tab\there", R"(tab\there)", R"("tab\there")"},
        {"line\nbreak", "\"line\nbreak\"", R"(line\nbreak)", R"("line\nbreak")"},
        {"cr\r", "\"cr\r\"", R"(cr\r)", R"("cr\r")"},
        {R"(back\slash)", R"(back\slash)", R"(back\\slash)", R"("back\\slash")"},
        {"bell\a del\x7f", "bell\a del\x7f", "bell\a del\x7f", "\"bell\\u0007 del\x7f\""},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "\"caf\xc3\xa9\""},                      // valid UTF-8 kept
        {"caf\xe9", "caf\xe9", "caf\xe9", R"("caf\u00E9")"},                                     // Latin-1 byte
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!", "\"\xf0\x9f\x98\x80!\""},  // 4 bytes
        {"\xc0\xaf", "\xc0\xaf", "\xc0\xaf", R"("\u00C0\u00AF")"},                               // overlong '/'
        {"\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80", R"("\u00ED\u00A0\u0080")"},             // a surrogate
        {"\xe2\x82", "\xe2\x82", "\xe2\x82", R"("\u00E2\u0082")"},                               // cut at the end
        {"\xe2\x82" "a", "\xe2\x82" "a", "\xe2\x82" "a", R"("\u00E2\u0082a")"},                  // cut by ASCII
        {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80", R"("\u00F4\u0090\u0080\u0080")"},  // > U+10FFFF
    };
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(std::string(row.input));
        std::string csv, tsv, json;
        appendCsvField(csv, row.input);
        appendTsvField(tsv, row.input);
        appendJsonString(json, row.input);
        EXPECT_EQ(csv, row.csv);
        EXPECT_EQ(tsv, row.tsv);
        EXPECT_EQ(json, row.json);
    }
}

// glibc's UTF-8 decoder as the independent judge of what is valid.
class IconvJudge {
public:
    // iconv_open takes the target encoding first and the source second. UTF-32LE names its byte
    // order, so no byte order mark takes up room in the output.
    IconvJudge() : cd_(iconv_open("UTF-32LE", "UTF-8")) {}
    ~IconvJudge() { iconv_close(cd_); }
    // The output buffer holds 16 code points of 4 bytes. A longer input would run out of room and
    // be judged invalid, so pass short sequences only; the sweep below passes at most 4 bytes.
    bool valid(std::string_view bytes) {
        // A call without input puts the descriptor back in its initial state, so that a sequence
        // that failed before cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::array<char, 64> out;
        // iconv's signature wants a non-const pointer, though it only moves the pointer and does
        // not write to the input.
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        // iconv returns -1 both for an illegal sequence and for one cut off at the end, so a lone
        // E2 82 counts as invalid, as the JSON encoder is expected to treat it.
        return iconv(cd_, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    }
    // iconv_open reports failure as the value -1, not as a null pointer. Check this before calling
    // valid().
    bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

private:
    iconv_t cd_;
};

// Every sequence that starts with a byte above 0x7F: kept as it is when
// iconv takes it whole, else some byte of it escaped. Every lead and second
// byte, with third and fourth bytes at the edges of the continuation range.
TEST(ExportEncoders, JsonKeepsExactlyTheUtf8ThatIconvAccepts) {
    IconvJudge judge;
    ASSERT_TRUE(judge.open());
    // Continuation bytes run from 0x80 to 0xBF, so 0x7F and 0xC0 lie just outside. 0x7F does not
    // always make a sequence invalid: after C3 A9 it is a plain ASCII character, and the whole is
    // kept.
    const std::array<unsigned char, 5> edges{0x7F, 0x80, 0x9F, 0xBF, 0xC0};
    int checked = 0;
    // An ASSERT inside the lambda returns from the lambda only, so the sweep goes on after a
    // failure and the failed sequence is not counted.
    auto check = [&](std::string_view bytes) {
        std::string json;
        appendJsonString(json, bytes);
        // No byte in the sweep is below 0x7F, so there is no quote, backslash or control character
        // that would be escaped for another reason. Any difference from the input therefore means
        // the encoder judged it invalid.
        const bool kept = json == "\"" + std::string(bytes) + "\"";
        const bool escaped = json.find("\\u00") != std::string::npos;
        const bool valid = judge.valid(bytes);
        ASSERT_EQ(kept, valid) << testing::PrintToString(bytes);
        if (!valid) {
            ASSERT_TRUE(escaped) << testing::PrintToString(bytes);
        }
        ++checked;
    };
    // The counters are ints because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int second = 0x80; second <= 0xFF; ++second) {
            const std::string two{static_cast<char>(lead), static_cast<char>(second)};
            check(two);
            for (const unsigned char third : edges) {
                check(two + static_cast<char>(third));
                for (const unsigned char fourth : edges) check(two + static_cast<char>(third) + static_cast<char>(fourth));
            }
        }
    }
    // Each lead and second byte gives 1 + 5 + 25 = 31 sequences, 507,904 in all. The two-byte ones
    // alone make exactly 128 * 128, so the strict comparison shows that longer ones were checked
    // too.
    EXPECT_GT(checked, 128 * 128);
}

// ---- Rows beside lines ----

// Collects the rows a producer gives.
class RowSink final : public ReportSink {
public:
    std::vector<int64_t> counts;
    // A list rather than a single footer, so that a test can see that a producer ended its items
    // exactly once.
    std::vector<ItemsFooter> footers;
    // Stays -1 until beginItems is called, which tells a missing call from a total of 0.
    int64_t allTotal = -1;
    std::vector<int32_t> visits;
    // The sum over all records, which shows a lost or repeated record that the visit numbers alone
    // might hide.
    int64_t historySizes = 0;

    void beginItems(int64_t total) override { allTotal = total; }
    void addItem(const ItemRow& item) override { counts.push_back(item.count); }
    void endItems(const ItemsFooter& footer) override { footers.push_back(footer); }
    void addHistoryRecord(const HistoryRow& record) override {
        visits.push_back(record.visit);
        historySizes += record.size;
    }
    // Clears the lines but not the rows. Rows therefore add up over several runs into one sink,
    // which the paging test relies on; a test that compares rows with lines takes a new sink for
    // each run.
    void clearReport() override { lines.clear(); }
    void addLine(std::string_view text) override { lines.emplace_back(text); }
    void addTaggedLine(std::string_view text, int32_t) override { lines.emplace_back(text); }
    // Replacements are dropped, so a line keeps the text it was added with.
    void replaceLine(int32_t, std::string_view) override {}
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view) override {}
    void setProgress(int32_t) override {}
    std::vector<std::string> lines;
};

// Joins all digits in the text, which reads "1,234" as 1234 but would also run two numbers
// together. Callers must cut the text down to one number first. Text without digits gives 0, since
// from_chars leaves the value alone when it fails.
int64_t numberOf(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The counts the lines show: the number before the bar of each item line.
std::vector<int64_t> lineCounts(const std::vector<std::string>& lines) {
    std::vector<int64_t> counts;
    for (const std::string& line : lines) {
        const size_t bar = line.find("  |");
        if (bar == std::string::npos) continue;
        // In "/a  1,234  |" the bar is found at 9 and the last space before it at 3, so the 5
        // characters from 4 on are the count. Without any space, start is npos, start + 1 wraps to
        // 0, and everything before the bar is taken.
        const size_t start = line.find_last_of(' ', bar - 1);
        counts.push_back(numberOf(line.substr(start + 1, bar - start - 1)));
    }
    return counts;
}

// The sort mode is passed to runReport as an argument; the other three values go into the
// session's settings before it accumulates.
struct SettingsRow {
    const char* name;
    int16_t countBytes;
    int16_t topItems;
    int16_t sortMode;
    int16_t filterOn;
};

// Reports 1 to 15 and 17 to 21 (the user agents' and the countries by
// address) in every count mode, sort, top N and filter: one row per line
// with the line's count, and a footer with the footer's figures.
TEST(ExportRows, EverySummaryGivesTheCountsAndTotalOfItsLines) {
    const SettingsRow settingsRows[] = {
        {"hits", 0, 0, sortByCount, 1},
        {"bytes", 1, 0, sortByCount, 1},
        {"top 2 by name", 0, 2, sortByName, 1},
        {"top 1 reversed, bytes", 1, 1, sortByReversedName, 1},
        {"filter off", 0, 0, sortByCount, 0},
    };
    // The log is loaded once and the session reused, so every row must set all three settings
    // again, or it would inherit those of the row before.
    auto site = loadReportFixture("site.log");
    for (const SettingsRow& settings : settingsRows) {
        site->settings.countBytes = settings.countBytes;
        site->settings.topItems = settings.topItems;
        site->settings.filterOn = settings.filterOn;
        // Runs after the settings are changed and before any report, so that the reports work on
        // figures gathered under this row's settings.
        site->accumulate();
        for (int16_t number = reportDaysNumber; number <= reportAddressCountriesNumber; ++number) {
            // The filter list has a test of its own below.
            if (number == reportFilterListNumber) continue;
            SCOPED_TRACE(std::string(settings.name) + ", report " + std::to_string(number));
            RowSink rows;
            runReport(site->request(rows), number, settings.sortMode, "*");
            // Compares the order as well as the values: row i must belong to item line i.
            EXPECT_EQ(rows.counts, lineCounts(rows.lines));
            ASSERT_EQ(rows.footers.size(), 1u);
            const ItemsFooter& footer = rows.footers[0];
            int64_t sum = 0;
            for (const int64_t count : rows.counts) sum += count;
            // The total covers only the listed items. With the file codes cut to the top 2, as in
            // the documents below, it is 8 + 1 = 9, while the total of all items is 11.
            EXPECT_EQ(footer.total, sum);
            EXPECT_EQ(footer.listed, static_cast<int64_t>(rows.counts.size()));
            // The same figure reaches the sink twice, before the first row and in the footer, and
            // the two must agree.
            EXPECT_EQ(footer.allTotal, rows.allTotal);
            // Only a cut list leaves items out of its total.
            if (footer.cutToTop) {
                EXPECT_EQ(footer.listed, settings.topItems);
                // Not strictly greater, because the items cut off may have a count of 0, for
                // example in bytes.
                EXPECT_GE(footer.allTotal, footer.total);
            } else {
                EXPECT_EQ(footer.allTotal, footer.total);
            }
            // The footer line: " N items, TOTAL hits, filter is on."
            const std::string& footerLine = rows.lines[rows.lines.size() - 2];
            // Reading starts at "items," to leave out the number of items: "3 items, 1,234 hits"
            // read whole would give 31234.
            const size_t comma = footerLine.find("items,");
            ASSERT_NE(comma, std::string::npos) << footerLine;
            EXPECT_EQ(numberOf(footerLine.substr(comma)), footer.total) << footerLine;
        }
    }
}

TEST(ExportRows, FilterListAndTrackingGiveTheirItems) {
    auto site = loadReportFixture("site.log");
    RowSink filter;
    reportFilterList(site->request(filter), sortByCount);
    int64_t sum = 0;
    for (const int64_t count : filter.counts) sum += count;
    ASSERT_EQ(filter.footers.size(), 1u);
    EXPECT_EQ(filter.footers[0].listed, static_cast<int64_t>(filter.counts.size()));
    EXPECT_EQ(filter.footers[0].total, sum);

    RowSink days;
    // A result of 1 means the report accepted the item; for a kind without tracking, such as the
    // hours, it is 0.
    ASSERT_EQ(trackingReport(site->request(days), site->pages, reportWebFilesNumber, "/index.html", 0), 1);
    EXPECT_EQ(days.counts, lineCounts(days.lines));
    ASSERT_EQ(days.footers.size(), 1u);
    EXPECT_TRUE(days.footers[0].complete);
    // The total line: " Total   N hits".
    EXPECT_EQ(numberOf(days.lines[days.lines.size() - 2]), days.footers[0].total);
}

// A history cut into pages gives every record once, its visit numbers
// going on from page to page as on one page.
TEST(ExportRows, HistoryPagesNumberTheVisitsAsOnePageDoes) {
    auto site = loadReportFixture("site.log");
    RowSink whole;
    // High enough to put the whole history on one page, which is the reference for the cut ones.
    site->settings.lengthLimit = 100000;
    ASSERT_EQ(historyReport(site->request(whole), site->pages, {reportDaysNumber, "02/Jan/2000", 0, true, false}), 1);
    // These two checks guard the test itself: with few records or a single visit, the pages below
    // could not show a visit number that restarts or skips.
    ASSERT_GE(whole.visits.size(), 3u);
    ASSERT_GT(whole.visits.back(), 1);

    for (const int32_t limit : {1, 2, 3, 5}) {
        SCOPED_TRACE("length " + std::to_string(limit));
        site->settings.lengthLimit = limit;
        RowSink paged;
        HistoryQuery query{reportDaysNumber, "02/Jan/2000", 0, true, false};
        // The bound ends the test with a mismatch, not an endless loop, if a history keeps
        // reporting that it was cut.
        for (int page = 0; page < 100; ++page) {
            // Only the lines go, so that the mark of an earlier page is not taken for this one's.
            // The visits and sizes must go on adding up across pages.
            paged.lines.clear();
            historyReport(site->request(paged), site->pages, query);
            const bool cut = std::any_of(paged.lines.begin(), paged.lines.end(),
                                         [](const std::string& line) { return line.rfind("* Length", 0) == 0; });
            if (!cut) break;
            // The first page starts a new history; the later ones resume from the state the
            // previous call left in site->pages.
            query.continuing = true;
        }
        EXPECT_EQ(paged.visits, whole.visits);
        EXPECT_EQ(paged.historySizes, whole.historySizes);
    }
}

// ---- Documents ----

// The schema as the README gives it, on site.log.
TEST(ExportDocuments, EachShapeWritesTheDocumentedColumnsAndKeys) {
    auto site = loadReportFixture("site.log");
    site->settings.topItems = 2;
    site->accumulate();
    std::string csv;
    exportReport(*site, ExportFormat::csv, reportFileCodesNumber, "*", csv);
    // Every row repeats the report's name and settings after its own columns, so it can be read
    // without the others. The share is of all items, not of the listed ones: 8 / 11 = 0.727273.
    EXPECT_EQ(csv,
              "rank,name,description,count,share,report,caption,filter,type_filter,count_mode,sort,top\r\n"
              "1,200,Success: OK,8,0.727273,codes,Web File Access Code,on,*,hits,count,2\r\n"
              "2,304,Success: Not modified,1,0.090909,codes,Web File Access Code,on,*,hits,count,2\r\n");

    std::string json;
    exportReport(*site, ExportFormat::json, reportFileCodesNumber, "*", json);
    // JSON gives the settings once and adds what a table has no place for: both totals, the cut,
    // completeness and the notices.
    EXPECT_EQ(json,
              "{\"report\":\"codes\",\"caption\":\"Web File Access Code\",\"filter\":\"on\",\"type_filter\":\"*\","
              "\"count_mode\":\"hits\",\"sort\":\"count\",\"top\":2,\"items\":[\n"
              "{\"rank\":1,\"name\":\"200\",\"description\":\"Success: OK\",\"count\":8,\"share\":0.727273},\n"
              "{\"rank\":2,\"name\":\"304\",\"description\":\"Success: Not modified\",\"count\":1,\"share\":0.090909}\n"
              "],\"listed\":2,\"total\":9,\"all_items_total\":11,\"cut_to_top\":true,\"complete\":true,"
              "\"notices\":[]}\n");

    std::string history;
    const ExportItem visitor{reportVisitorsNumber, "a.b.example.de", 0};
    ASSERT_TRUE(exportHistory(*site, ExportFormat::tsv, visitor, nullptr, history));
    // The time spent is the gap to the visitor's next record: 10:00:00 to 10:00:40 is 40 seconds,
    // 10:00:40 to 10:02:40 is 120. The last record has no next one, so its field is empty, not 0.
    EXPECT_EQ(history,
              "visit\tdate\ttime\tclient\tcode\tsize\tfile\treferring_site\tuser\ttime_spent\tagent\t"
              "report\tcaption\tfilter\ttype_filter\tcount_mode\tsort\ttop\n"
              "1\t02/Jan/2000\t10:00:00\ta.b.example.de\t200\t1000\t/index.html\thttp://www.search.com/find\t\t40\tAgent/1.0\t"
              "history\tHistory of visitors:a.b.example.de\ton\t*\thits\tcount\t2\n"
              "1\t02/Jan/2000\t10:00:40\ta.b.example.de\t200\t250\t/img/logo.gif\thttp://www.search.com/find\t\t120\tAgent/1.0\t"
              "history\tHistory of visitors:a.b.example.de\ton\t*\thits\tcount\t2\n"
              "1\t02/Jan/2000\t10:02:40\ta.b.example.de\t304\t0\t/about\t\t\t\tAgent/1.0\t"
              "history\tHistory of visitors:a.b.example.de\ton\t*\thits\tcount\t2\n");

    std::string none;
    // An unknown name and a report without tracking both return false and must leave the output
    // untouched, so one string serves for both calls.
    EXPECT_FALSE(exportHistory(*site, ExportFormat::json, {reportVisitorsNumber, "no.such.host", -1}, nullptr, none));
    EXPECT_FALSE(exportTracking(*site, ExportFormat::json, {reportHoursNumber, "10", -1}, none));
    EXPECT_EQ(none, "");
}

// A history as data is whole whatever the page length, and leaves the
// session's pages (the page on view) as they were.
TEST(ExportDocuments, HistoryIsWholeAndLeavesThePagesAlone) {
    auto site = loadReportFixture("site.log");
    const ExportItem day{reportDaysNumber, "02/Jan/2000", 0};
    std::string whole;
    ASSERT_TRUE(exportHistory(*site, ExportFormat::json, day, nullptr, whole));
    site->settings.lengthLimit = 1;
    // Leaves a history of another item cut after one line, so that the pages hold a position the
    // export could disturb.
    ASSERT_EQ(site->history(reportVisitorsNumber, "a.b.example.de"), 1);
    const HistoryPages before = site->pages;
    std::string paged;
    ASSERT_TRUE(exportHistory(*site, ExportFormat::json, day, nullptr, paged));
    // The page length has changed between the two exports, from the fixture's own to 1, and must
    // not show in the text.
    EXPECT_EQ(paged, whole);
    EXPECT_EQ(site->pages.cursor.position, before.cursor.position);
    EXPECT_EQ(site->pages.selection.selClient, before.selection.selClient);
    EXPECT_EQ(site->pages.printedRecords, before.printedRecords);
}

// What a report tells of a fault reaches the document (JSON) and the
// caller (which tells it where a TSV or CSV table cannot hold it).
TEST(ExportDocuments, AReportsNoticesAreKept) {
    auto site = loadReportFixture("site.log");
    std::string json;
    std::vector<std::string> notices;
    // A refusal that comes with a notice still returns true and writes a document, with no records
    // and a total of 0.
    ASSERT_TRUE(exportHistory(*site, ExportFormat::json, {reportReferringSitesNumber, "http://www.mysite.com", -1},
                              nullptr, json, nullptr, &notices));
    EXPECT_EQ(notices, std::vector<std::string>{"Cannot show history for your domain name."});
    EXPECT_NE(json.find("\"records\":[],\"total\":0,\"notices\":[\"Cannot show history for your domain name.\"]}"),
              std::string::npos)
        << json;

    // A fixed day list of 366 days over a log of 367.
    std::string log;
    // One record a day, with 28 days to each month so that every date exists. The last, day 366,
    // has month 13 and becomes 03/Feb/2002.
    for (int day = 0; day < 367; ++day) {
        char line[128];
        const int month = day / 28;
        std::snprintf(line, sizeof line, "10.0.0.1 - - [%02d/%s/%d:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 10\n",
                      day % 28 + 1,
                      std::array{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                                 "Dec"}[static_cast<size_t>(month % 12)],
                      2001 + month / 12);
        log += line;
    }
    TempDir dir;
    TestSession session;
    // Set before the log is loaded, so that the limits are already fixed while its days are read.
    session.log.configuredLimits.fixed = true;
    loadLog(session.log, dir, log);
    // The load itself must succeed with one day too many; the full list is reported by the
    // tracking only.
    ASSERT_EQ(session.log.error(), "");
    session.accumulate();
    std::string tracking;
    // The vector still holds the notice of the export above, and the comparison below expects
    // exactly one.
    notices.clear();
    ASSERT_TRUE(exportTracking(session, ExportFormat::json, {reportWebFilesNumber, "/x", -1}, tracking, nullptr, &notices));
    EXPECT_EQ(notices, std::vector<std::string>{"Day list full (366 days): total not shown"});
    EXPECT_NE(tracking.find("\"listed\":366,"), std::string::npos);
    EXPECT_NE(tracking.find("\"complete\":false,\"notices\":[\"Day list full (366 days): total not shown\"]}"),
              std::string::npos);
}

TEST(ExportDocuments, AllReportsAreOneJsonDocument) {
    auto site = loadReportFixture("site.log");
    std::string json;
    exportAllReports(*site, ExportFormat::json, "*", json);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(json.rfind("{\"reports\":[\n{\"report\":\"general\"", 0), 0u);
    EXPECT_EQ(json.substr(json.size() - 4), "\n]}\n");
    size_t reports = 0;
    // Counts the objects that open with the key "report". The outer "reports" does not match
    // because of its s, and item objects open with "rank".
    for (size_t at = json.find("{\"report\":"); at != std::string::npos; at = json.find("{\"report\":", at + 1)) ++reports;
    EXPECT_EQ(reports, static_cast<size_t>(reportCount));
}

// ---- Records ----

std::string recordsOf(const ReportSession& s, ExportFormat format) {
    // The checks here are EXPECT because ASSERT needs a function that returns void.
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(exportRecords(s.log, s.settings, format, out), 0);
    // The write position is the length of the output, provided exportRecords leaves the stream at
    // its end.
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    // A stream that was written to must be repositioned before it is read; this also flushes what
    // is still buffered.
    std::rewind(out);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    return text;
}

size_t lineCount(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(ExportRecords, EveryRecordTheFilterLeavesOnePerLine) {
    auto site = loadReportFixture("site.log");
    const int64_t records = site->log.load.recordCount;
    const std::string csv = recordsOf(*site, ExportFormat::csv);
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "date,time,client,code,size,file,referring_site,user,agent\r\n");
    EXPECT_EQ(lineCount(csv), static_cast<size_t>(records) + 1);
    // The user name in the log includes its own quotes. CSV doubles them and puts the field in
    // quotes, which makes three on each side.
    EXPECT_NE(csv.find("\r\n02/Jan/2000,11:15:00,host.x.com,200,5000,/,https://friend.org,\"\"\"alice\"\"\",Agent/1.0\r\n"),
              std::string::npos)
        << csv;
    const std::string json = recordsOf(*site, ExportFormat::json);
    // One object per line and no header, so there is one line fewer than in CSV.
    EXPECT_EQ(lineCount(json), static_cast<size_t>(records));
    EXPECT_EQ(json.rfind("{\"date\":\"", 0), 0u);

    // A filtered code takes its records out, unless the filter is off.
    addToFilter(site->log.symbols, "404", lookup(site->log.symbols, "404"));
    site->accumulate();
    // The header makes up for the single record with code 404: 1 + (records - 1).
    EXPECT_EQ(lineCount(recordsOf(*site, ExportFormat::tsv)), static_cast<size_t>(records));
    site->settings.filterOn = 0;
    // The item is still in the filter; switching the setting off is enough to bring its record
    // back, without accumulating again.
    EXPECT_EQ(lineCount(recordsOf(*site, ExportFormat::tsv)), static_cast<size_t>(records) + 1);
}

TEST(ExportRecords, AFailedWriteIsReturnedAndEndsTheOutput) {
    auto site = loadReportFixture("site.log");
    TempDir dir;
    const std::string path = dir.write("out.csv", "");
    // Mode "rb" does not create a file, so it is written empty first. Writing to this stream then
    // fails, whatever the user's rights on the file.
    std::FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_NE(exportRecords(site->log, site->settings, ExportFormat::csv, readOnly), 0);
    std::fclose(readOnly);
}

}  // namespace
