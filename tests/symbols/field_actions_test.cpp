// The field actions: what each field of a line yields (symbols, kinds,
// links, counts, companions, history items), the dedupe of unchanged fields,
// the return to the last stored record after a rejected line, and malformed
// fields that must give defined symbols.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "symbols/names.h"

namespace {

// One symbol a load must leave behind. Name and kind are needed together to find it, because the
// same text can be stored under two kinds. A count of -1 stands for a filtered symbol.
struct Expected {
    std::string name, kind;
    int32_t count;
    std::string link;  // the linked symbol's name, or the link as a number
};

// For these four kinds the link is the number of another symbol, with 0 for none, and is shown by
// name so that the table need not know symbol numbers. For the other kinds it is a plain value,
// such as the weekday of a date or the bytes of a size.
std::string linkText(const EngineContext& ctx, const std::string& kind, int32_t link) {
    if (kind == "{Client}" || kind == "{Domain}" || kind == "{File}" || kind == "{Source}") {
        return link == 0 ? "0" : std::string(nameOf(ctx.symbols, link));
    }
    return std::to_string(link);
}

TEST(FieldActions, EveryFieldOfAFixtureLog) {
    TempDir dir;
    EngineContext ctx;
    runEngine(ctx, [&] {
        return dir.write("fields.log", readFile(fixturePath("symbols/fields.log")));
    }());
    ASSERT_EQ(ctx.error(), "");
    EXPECT_EQ(ctx.load.recordCount, 5);
    EXPECT_EQ(ctx.load.badRecordCount, 0);
    // Time links are seconds within the hour: ":05:46" is 5 * 60 + 46 = 346 and ":55:36" is 55 *
    // 60 + 36 = 3336. Their count stays 0. Size " 7" has two hits from the third and fourth
    // records, although the history below states it once.
    const std::vector<Expected> symbols = {
        {"a.b.c.de", "{Client}", 1, "b.c.de"},
        {"b.c.de", "{Domain}", 1, "de"},
        {"de", "{Country}", 1, "0"},
        {"x.com", "{Client}", 1, "com"},
        {"com", "{DomType}", 1, "0"},
        {"nodot", "{Client}", 1, "0"},
        {"192.168.1.2", "{DNS}", 1, "0"},
        {"\"jo smith\"", "{UserName}", 1, "0"},
        {"01/Oct/1999", "{Date}", 1, "5"},
        {"10/Sep/1999", "{Date}", 1, "5"},
        {"03:00", "{Hour}", 1, "3"},
        {"13:00", "{Hour}", 1, "13"},
        {":05:06", "{Time}", 0, "306"},
        {":05:46", "{Time}", 0, "346"},
        {":55:36", "{Time}", 0, "3336"},
        {"/a/b.html", "{File}", 1, ".html"},
        {".html", "{FileType}", 1, "0"},
        {"/dir", "{File}", 1, "/?"},
        {"/", "{File}", 1, "/?"},
        {"/?", "{FileType}", 1, "0"},
        {"/cgi/x.pl", "{File}", 1, ".pl"},
        {"200", "{FileCode}", 1, "0"},
        {"304", "{FileCode}", 1, "0"},
        {"207", "{FileCode}", 1, "0"},
        {" 2326", "{Size}", 1, "2326"},
        {" 7", "{Size}", 2, "7"},
        {" 12", "{Size}", 1, "12"},
        {"http://www.search.example/find", "{Source}", -1, "0"},  // the own site, filtered
        {"news:msg@comp.lang.misc", "{Source}", 1, "comp.lang.misc"},
        {"comp.lang.misc", "{NewsGroup}", 1, "0"},
        {"http://upper.example/path/x", "{Source}", 1, "0"},
        {"'foo'", "{Keyword}", 1, "0"},
        {"'bar'", "{Keyword}", 1, "0"},
        {"[Foo BAR]", "{Search}", 1, "0"},
    };
    // The lookup is an ASSERT because entry() must not be reached with the negative number of a
    // missing symbol.
    for (const Expected& e : symbols) {
        const int32_t s = symbolOf(ctx, e.name, e.kind);
        ASSERT_GE(s, 0) << e.name << " " << e.kind;
        EXPECT_EQ(entry(ctx.symbols, s).count, e.count) << e.name;
        EXPECT_EQ(linkText(ctx, e.kind, entry(ctx.symbols, s).link), e.link) << e.name;
    }
    // These check the symbol numbers themselves: the country, the domain type and status 200 must
    // sit at exactly these places, while status 207 must come after 348.
    EXPECT_EQ(symbolOf(ctx, "de", "{Country}"), 112);
    EXPECT_EQ(symbolOf(ctx, "com", "{DomType}"), 50);
    EXPECT_EQ(symbolOf(ctx, "200", "{FileCode}"), 302);
    EXPECT_GT(symbolOf(ctx, "207", "{FileCode}"), 348);
    // Companions right after a new client and a new domain, reversed labels.
    const int32_t client = symbolOf(ctx, "a.b.c.de", "{Client}");
    const int32_t domain = symbolOf(ctx, "b.c.de", "{Domain}");
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // "de" would be read as part of the escape. Byte 1 marks a client's companion and byte 2 a
    // domain's.
    EXPECT_EQ(nameOf(ctx.symbols, client + 1), "\x01" "de.c.b.a");
    EXPECT_EQ(nameOf(ctx.symbols, domain + 1), "\x02" "de.c.b");
    // Kind 0 keeps the companion apart from the client it belongs to, which has the kind {Client}.
    EXPECT_EQ(entry(ctx.symbols, client + 1).kind, 0);
    EXPECT_EQ(nameOf(ctx.symbols, symbolOf(ctx, "x.com", "{Client}") + 1), "\x01" "com.x");
    EXPECT_NE(nameOf(ctx.symbols, symbolOf(ctx, "192.168.1.2", "{DNS}") + 1).front(), '\x01') << "no companion for an address";

    // A record states the fields that differ from the record before it and ends with its time, so
    // five records give five {Time} items. The second begins at {UserName} because its client is
    // unchanged, and a field that falls away is stated as "-", as its size and search are.
    EXPECT_EQ(historyText(ctx),
              (std::vector<std::string>{
                  "{Client} a.b.c.de", "{UserName} -", "{Date} 01/Oct/1999", "{Hour} 03:00",
                  "{File} /a/b.html", "{FileCode} 200", "{Size}  2326",
                  "{Source} http://www.search.example/find", "{Search} [Foo BAR]", "{Time} :05:06",
                  "{UserName} \"jo smith\"", "{File} /dir", "{FileCode} 304", "{Size} -",
                  "{Source} news:msg@comp.lang.misc", "{Search} -", "{Time} :05:46",
                  "{Client} x.com", "{UserName} -", "{Date} 10/Sep/1999", "{Hour} 13:00", "{File} /",
                  "{FileCode} 404", "{Size}  7", "{Source} http://upper.example/path/x", "{Time} :55:36",
                  "{DNS} 192.168.1.2", "{File} /cgi/x.pl", "{FileCode} 207", "{Source} -", "{Time} :55:40",
                  "{Client} nodot", "{File} -", "{FileCode} 200", "{Size}  12", "{Time} :56:00"}));
    close(ctx);
}

TEST(FieldActions, IpVersionSixClientsAreAddressesNotHostNames) {
    struct Row {
        const char* client;
        const char* kind;  // what the client is classified as
    };
    // Seven rows are addresses and eight are host names; the totals checked further down depend on
    // these numbers, so a new row must be counted there too.
    const Row rows[] = {
        {"2001:db8:0:0:8:800:200c:417a", "{DNS}"},   // full
        {"2001:DB8::8:800:200C:417A", "{DNS}"},      // compressed, upper case
        {"::1", "{DNS}"},                            // loopback
        {"::", "{DNS}"},                             // unspecified
        {"::ffff:192.0.2.5", "{DNS}"},               // IPv4-mapped
        {"64:ff9b::192.0.2.33", "{DNS}"},            // an IPv4 tail
        {"fe80::1%eth0", "{DNS}"},                   // with a zone index
        {"fe80::1%", "{Client}"},                    // an empty zone
        {"host:8080", "{Client}"},                   // look-alikes
        {"dead:beef", "{Client}"},
        {"2001:db8::1::2", "{Client}"},
        {"2001:db8::g1", "{Client}"},
        {"2001:db8::1.example.com", "{Client}"},
        {"1:2:3:4:5:6:7:8:9", "{Client}"},
        {"www.example.com", "{Client}"},
    };
    std::string log;
    for (const Row& row : rows) {
        // The lines are alike except for the client, so any difference in kinds or totals comes
        // from how the client was classified.
        log += std::string(row.client) + " - - [01/Mar/2021:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n";
    }
    TempDir dir;
    TestSession session;
    loadLog(session.log, dir, log);
    ASSERT_EQ(session.log.error(), "");
    EXPECT_EQ(session.log.load.badRecordCount, 0);
    for (const Row& row : rows) {
        EXPECT_GE(symbolOf(session.log, row.client, row.kind), 0) << row.client << " as " << row.kind;
    }
    // An address is never split: no domain, domain type or country comes of it.
    session.accumulate();
    EXPECT_EQ(session.totals.ipVisitors, 7);
    EXPECT_EQ(session.totals.visitors, 8);
    EXPECT_EQ(session.totals.domains, 1);  // example.com, of the last two
    EXPECT_LT(symbolOf(session.log, "0.2.5", "{Domain}"), 0);
    EXPECT_LT(symbolOf(session.log, "5", "{Country}"), 0);
}

TEST(FieldActions, RepeatedRecordIsItsTimeAlone) {
    TempDir dir;
    EngineContext ctx;
    const std::string line = "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n";
    // The host is the single letter h, so "g" + line.substr(1) is the same record from another
    // client. The order is h, h, g, h.
    loadLog(ctx, dir, line + line + "g" + line.substr(1) + line);
    const auto h = historyText(ctx);
    // The first record states all ten fields, the repeated one its time alone, and the last two a
    // client and a time each: 10 + 1 + 2 + 2 = 15 items, with the client g at index 11 and h again
    // at 13.
    ASSERT_EQ(h.size(), 10u + 1u + 2u + 2u);
    EXPECT_EQ(h[10], "{Time} :55:36") << "the second line is its time item alone";
    EXPECT_EQ(h[11], "{Client} g");
    EXPECT_EQ(h[13], "{Client} h") << "the client comes back after another one";
    close(ctx);
}

TEST(FieldActions, RejectedLineLeavesThePreviousRecordWhole) {
    // A good line, a line that changes every field and is rejected at its last
    // token, and a good line with the rejected line's values: the third record
    // must carry every one of them.
    TempDir dir;
    EngineContext ctx;
    const std::string first = "a.example - - [10/Oct/1999:13:55:36 -0700] \"GET /one HTTP/1.0\" 200 10 \"http://r1.example/?q=one\" \"A\"\n";
    const std::string values = "b.example - bob [11/Oct/1999:14:56:37 -0700] \"GET /two HTTP/1.0\" 404 20 \"http://r2.example/?q=two\" \"A\"";
    // The control byte after the agent makes the second line fail once all its fields have been
    // read. The third line is the same without that byte.
    loadLog(ctx, dir, first + values + " \x01\n" + values + "\n");
    ASSERT_EQ(ctx.error(), "");
    EXPECT_EQ(ctx.load.badRecordCount, 1);
    const auto h = historyText(ctx);
    // Ten items for each good line and none for the rejected one. If fields were still compared
    // with the rejected line's values, the third record would shrink to its time.
    ASSERT_EQ(h.size(), 20u);
    EXPECT_EQ(h[9], "{Time} :55:36") << "the first record keeps its time item";
    EXPECT_EQ(std::vector<std::string>(h.begin() + 10, h.end()),
              (std::vector<std::string>{"{Client} b.example", "{UserName} \"bob\"", "{Date} 11/Oct/1999",
                                        "{Hour} 14:00", "{File} /two", "{FileCode} 404", "{Size}  20",
                                        "{Source} http://r2.example/", "{Search} [two]", "{Time} :56:37"}));
    close(ctx);
}

TEST(FieldActions, SecondRunStoresEveryFieldOfItsFirstRecord) {
    TempDir dir;
    EngineContext ctx;
    // The most frequent site (a) is filtered from the second run on; the
    // searches come from another site.
    const std::string head = "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 ";
    const std::string search = head + "\"http://s/?q=x\" \"A\"\n";
    const std::string other = head + "\"http://a/\" \"A\"\n";
    // The log begins and ends with the same record. Values left over from the first run would thus
    // equal those of the second run's first record, and its fields would be dropped as unchanged.
    // Site a leads with three records to two for s.
    const std::string log = search + other + other + other + search;
    loadLog(ctx, dir, log);
    const auto first = historyText(ctx);
    ASSERT_EQ(first.back(), "{Time} :55:36");
    ASSERT_EQ(first[first.size() - 2], "{Search} [x]");
    // Loads into the same context without closing it, so that state from the first run could show.
    // The filter on site a may change counts, but the history must be identical.
    loadLog(ctx, dir, log);
    EXPECT_EQ(historyText(ctx), first);
    close(ctx);
}

TEST(FieldActions, SearchFromAFilteredClientIsNotRecorded) {
    TempDir dir;
    dir.write("Zembrat.dat", "blocked.example\r\n");
    EngineContext ctx;
    const std::string tail = " - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://s.example/?q=Foo+BAR\" \"A\"\n";
    // Both clients send the same query, so a count of 2 for a keyword would mean the filtered
    // client's search was recorded as well.
    loadLog(ctx, dir, "blocked.example" + tail + "open.example" + tail);
    const int32_t foo = symbolOf(ctx, "'foo'", "{Keyword}");
    ASSERT_GE(foo, 0);
    EXPECT_EQ(entry(ctx.symbols, foo).count, 1) << "only the unfiltered client's query counts";
    const auto h = historyText(ctx);
    EXPECT_EQ(std::count(h.begin(), h.end(), "{Search} [Foo BAR]"), 1);
    close(ctx);
}

TEST(FieldActions, ARecordBehindAClosedSearchGateHasNoPhrase) {
    // The filtered client's record must not carry on the phrase of the
    // record before it: with the filter off it would be counted for it.
    TempDir dir;
    // This filter line ends in a bare line feed, while the test before uses CRLF; the client must
    // be filtered either way.
    dir.write("Zembrat.dat", "blocked.example\n");
    EngineContext ctx;
    const std::string head = " - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://s.example/?q=";
    loadLog(ctx, dir, "open.example" + head + "alpha\" \"A\"\n" + "blocked.example" + head + "beta\" \"A\"\n" +
                          "open.example" + head + "alpha\" \"A\"\n");
    ASSERT_EQ(ctx.error(), "");
    const auto h = historyText(ctx);
    const auto blocked = std::find(h.begin(), h.end(), "{Client} blocked.example");
    ASSERT_NE(blocked, h.end());
    // File, size, site and the rest equal those of the record before, which leaves client, phrase
    // and time. The "-" is what ends "alpha"; without it the phrase would still hold for this
    // record.
    EXPECT_EQ(std::vector<std::string>(blocked, blocked + 3),
              (std::vector<std::string>{"{Client} blocked.example", "{Search} -", "{Time} :55:36"}));
    EXPECT_EQ(std::count(h.begin(), h.end(), "{Search} [alpha]"), 2) << "the third record states its phrase again";
    // The phrase behind the closed gate must not even become a symbol, whatever its count would
    // be.
    EXPECT_LT(symbolOf(ctx, "[beta]", "{Search}"), 0);
    close(ctx);
}

TEST(FieldActions, RequestPathAndReferringSiteKeepTheirKinds) {
    TempDir dir;
    EngineContext ctx;
    // The same text arrives first as a requested path and then as a referrer, whose query is cut
    // off before the site is stored.
    loadLog(ctx, dir,
            "h - - [10/Oct/1999:13:55:36 -0700] \"GET http://ref.example/x HTTP/1.0\" 200 5\n"
            "g - - [10/Oct/1999:13:55:37 -0700] \"GET /y HTTP/1.0\" 200 5 \"http://ref.example/x?q=a\" \"A\"\n");
    const int32_t file = symbolOf(ctx, "http://ref.example/x", "{File}");
    const int32_t site = symbolOf(ctx, "http://ref.example/x", "{Source}");
    ASSERT_GE(file, 0);
    ASSERT_GE(site, 0);
    // One name under two kinds must give two symbols. If the second record reused the first one's
    // symbol, the site would appear in the history as a {File}.
    EXPECT_NE(file, site);
    const auto h = historyText(ctx);
    EXPECT_NE(std::find(h.begin(), h.end(), "{Source} http://ref.example/x"), h.end());
    close(ctx);
}

// One line with a damaged or unusual field. The line itself must still be accepted as a record;
// just the field's value is in question.
struct MalformedCase {
    const char* name;
    std::string line;
    std::vector<std::string> expectedItems;  // items that must be in the history
};

TEST(FieldActions, MalformedFieldsGiveDefinedSymbols) {
    // Ends the line, so the cases that go on with a referrer and an agent first cut off its last
    // character, the line feed.
    const std::string tail = " \"GET / HTTP/1.0\" 200 5\n";
    const std::string ts = "[10/Oct/1999:13:55:36 -0700]";
    // The date is the first 11 characters of the time stamp, whatever they are: with a two-letter
    // month the colon slips in and gives "10/Oc/1999:". An hour of 99 loses the hour but keeps
    // minutes and seconds. A request without a path yields "-", while the one-character path "*"
    // yields "/".
    const std::vector<MalformedCase> cases = {
        {"hour beyond 23", "h - - [10/Oct/1999:99:55:36 -0700]" + tail, {"{Hour} -", "{Time} :55:36"}},
        {"two-letter month", "h - - [10/Oc/1999:13:55:36 -0700]" + tail, {"{Date} 10/Oc/1999:"}},
        {"time stamp too short", "h - - [10/Oct/1999]" + tail, {"{Date} 10/Oct/1999", "{Time} -"}},
        {"bracket alone for a date", "h - - [x]" + tail, {"{Time} -"}},
        {"empty request", "h - - " + ts + " \"\" 400 5\n", {"{File} -"}},
        {"request without a space", "h - - " + ts + " \"GET\" 400 5\n", {"{File} -"}},
        {"request of a space only", "h - - " + ts + " \"GET \" 400 5\n", {"{File} -"}},
        {"path of one character", "h - - " + ts + " \"OPTIONS * HTTP/1.0\" 200 5\n", {"{File} /"}},
        {"short http site", "h - - " + ts + tail.substr(0, tail.size() - 1) + " \"http:/\" \"A\"\n", {"{Source} http:/"}},
        {"newsgroup past its end", "h - - " + ts + tail.substr(0, tail.size() - 1) + " \"news:x%2\" \"A\"\n", {"{Source} news:x%2"}},
        {"size beyond 32 bits", "h - - " + ts + " \"GET / HTTP/1.0\" 200 99999999999\n", {"{Size}  99999999999"}},
    };
    // Each case gets its own folder and context, so an item left by an earlier case cannot satisfy
    // a later one.
    for (const MalformedCase& c : cases) {
        TempDir dir;
        EngineContext ctx;
        loadLog(ctx, dir, c.line);
        EXPECT_EQ(ctx.error(), "") << c.name;
        EXPECT_EQ(ctx.load.badRecordCount, 0) << c.name;
        const auto h = historyText(ctx);
        for (const std::string& item : c.expectedItems) {
            EXPECT_NE(std::find(h.begin(), h.end(), item), h.end()) << c.name << ": " << item;
        }
        close(ctx);
    }
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, "h - - " + ts + " \"GET / HTTP/1.0\" 200 99999999999 \"news:x%2\" \"A\"\n");
    // The name keeps all eleven digits, but the link is a 32-bit number, so 99999999999 is held at
    // 2147483647 instead of wrapping round.
    EXPECT_EQ(entry(ctx.symbols, symbolOf(ctx, " 99999999999", "{Size}")).link, INT32_MAX) << "sizes saturate";
    EXPECT_EQ(entry(ctx.symbols, symbolOf(ctx, "news:x%2", "{Source}")).link, 0) << "no newsgroup text";
    close(ctx);
}

TEST(FieldActions, LongNamesAreNeverCut) {
    TempDir dir;
    EngineContext ctx;
    std::string host;
    // Each label has three letters, its number and a dot: 10 * 5 + 90 * 6 = 590 characters, which
    // example.com brings to 601.
    for (int i = 0; i < 100; ++i) host += "lab" + std::to_string(i) + ".";
    host += "example.com";  // about 500 characters
    std::string words;
    // The words alone come to 10 * 5 + 90 * 6 + 500 * 7 = 4090 characters, hence the limit of 4000
    // in the check of the search item.
    for (int i = 0; i < 600; ++i) words += (i ? "+" : "") + std::string("word") + std::to_string(i);
    loadLog(ctx, dir, host + " - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://s.example/?q=" + words + "\" \"A\"\n");
    ASSERT_EQ(ctx.error(), "");
    const int32_t client = symbolOf(ctx, host, "{Client}");
    ASSERT_GE(client, 0);
    // The companion is the marker byte plus the same labels in reverse, so it is exactly one byte
    // longer than the host. A shorter one would mean the name was cut.
    EXPECT_EQ(nameOf(ctx.symbols, client + 1).size(), host.size() + 1);
    EXPECT_EQ(nameOf(ctx.symbols, client + 1).substr(0, 13), "\x01" "com.example.");
    const auto h = historyText(ctx);
    const auto search = std::find_if(h.begin(), h.end(), [](const std::string& s) { return s.rfind("{Search} [", 0) == 0; });
    ASSERT_NE(search, h.end());
    EXPECT_GT(search->size(), 4000u);
    // The last word and the closing bracket prove that the end of the phrase survived, which the
    // length check alone would not.
    EXPECT_EQ(search->substr(search->size() - 8), "word599]");
    close(ctx);
}

TEST(FieldActions, WeekdayOfADate) {
    struct Case {
        const char* date;
        int weekday;
    };
    // Weekdays count from 0 for Sunday. An unknown month is taken as the one after December, so
    // "01/jan/1970" is worked out as 1 January 1971, a Friday, and gives 5. The two dates of 2000
    // lie on both sides of the end of a leap February.
    const Case cases[] = {
        {"01/Jan/1970", 4}, {"29/Feb/2000", 2}, {"01/Mar/2000", 3}, {"10/Oct/1999", 0},
        {"17/May/2015", 0}, {"31/Dec/1999", 5}, {"01/Xyz/1999", 6},  // a 13th month: 1 Jan 2000
        {"01/jan/1970", 5},  // month names are compared with their case
    };
    for (const Case& c : cases) EXPECT_EQ(weekdayOf(c.date), c.weekday) << c.date;
}

TEST(FieldActions, ReversedLabels) {
    struct Case {
        const char* name;
        const char* reversed;
    };
    // A leading dot disappears, while a trailing one stays with its label: "a.b." is turned round
    // as "b.", a dot and "a", giving "b..a". The result can therefore be shorter than the name, as
    // with ".a.b".
    const Case cases[] = {
        {"a.b.c.d", "d.c.b.a"}, {"host", "host"}, {"a.b.", "b..a"},
        {".a.b", "b.a"},        {"a..b", "b..a"}, {"", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        // The text is built from the returned length, so the check does not depend on a closing
        // null byte in the buffer; the empty name must return 0.
        const size_t n = reverseLabels(c.name, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.reversed) << c.name;
    }
}

}  // namespace
