// The diagnostic dumps of the option letters t, s and a: exact listings for
// a small log, written to the dump stream run() is given and nowhere else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "symbols/dumps.h"
#include "support/fixtures.h"

namespace {

// Collects what the engine writes to its dump stream.
class DumpCapture {
public:
    // open_memstream() keeps the addresses of data_ and size_ and updates both later, so stream_
    // is declared after them: their initializers have run by the time it opens.
    DumpCapture() : stream_(open_memstream(&data_, &size_)) {}
    // Closing comes first because fclose() still flushes into the buffer and may move it; after
    // that the buffer is the caller's to free.
    ~DumpCapture() {
        if (stream_) std::fclose(stream_);
        std::free(data_);
    }
    FILE* stream() const { return stream_; }
    // data_ and size_ are current only after a flush. The text is returned as a copy because later
    // writes may move the buffer.
    std::string text() {
        std::fflush(stream_);
        return data_ ? std::string(data_, size_) : std::string();
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* stream_ = nullptr;
};

// Both records share date, hour, path and size; they differ in client (a host name, then an
// address), second and status code.
const std::string twoRecords =
    "a.example.de - - [01/Jan/2000:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 10\n"
    "10.0.0.1 - - [01/Jan/2000:10:00:01 +0000] \"GET /a.html HTTP/1.0\" 404 10\n";

// The type column is 15 blanks and the name is padded to 50, so number 3 is right-aligned in four
// places and a full line has 74 characters with its line end.
std::string grammarLine(int number, const std::string& name) {
    char line[128];
    std::snprintf(line, sizeof line, "; %4d %-15s %-50s\n", number, "", name.c_str());
    return line;
}

TEST(Dumps, GrammarSymbols) {
    TempDir dir;
    EngineContext ctx;
    DumpCapture capture;
    loadLog(ctx, dir, twoRecords, {"t"}, capture.stream());
    ASSERT_EQ(ctx.error(), "");
    // The index of a name is its expected symbol number, from 0 to 25, so the order here is part
    // of the check.
    const char* const names[] = {"<error>", "<eol>", "<eof>", "<word>", "<numb>", "<brackets>", "<query>",
                                 "<string>", "{Date}", "{Hour}", "{File}", "{FileType}", "{FileCode}",
                                 "{Client}", "{Domain}", "{DomType}", "{Country}", "{DNS}", "{UserName}",
                                 "{Source}", "{Search}", "{Keyword}", "{Size}", "{Time}", "{NewsGroup}", "'-'"};
    std::string expected = "\n; Grammar symbols.\n\n; Numb Type            Symbol\n";
    for (int i = 0; i < 26; ++i) expected += grammarLine(i, names[i]);
    EXPECT_EQ(capture.text(), expected);
}

TEST(Dumps, SymbolTableByKindLeavesOutFilteredAndUncounted) {
    TempDir dir;
    // Filters the status code of the second record, which is why the listing below has a
    // {FileCode} row for 200 and none for 404.
    dir.write("Zembrat.dat", "404\r\n");
    EngineContext ctx;
    DumpCapture capture;
    loadLog(ctx, dir, twoRecords, {"s"}, capture.stream());
    ASSERT_EQ(ctx.error(), "");
    // Number and hits are read from the loaded table, so the test fixes layout, kinds and order
    // but not those values. EXPECT_GE does not stop the lambda, hence the guard that keeps a
    // negative number away from entry().
    auto row = [&](const char* kind, const char* name) {
        const int32_t s = lookup(ctx.symbols, name);
        EXPECT_GE(s, 0) << name;
        char line[160];
        std::snprintf(line, sizeof line, "; %6d %6lld  %-15s %-50s\n", s,
                      static_cast<long long>(s < 0 ? 0 : entry(ctx.symbols, s).count), kind, name);
        return std::string(line);
    };
    // Kinds come in the order of their grammar symbol numbers with an empty line between them. The
    // {Time} symbols are missing, being uncounted, and the size keeps its leading blank.
    const std::string expected = "\n; Symbol Table.\n\n;    No.   Hits  What            Symbol\n\n" +
                                 row("{Date}", "01/Jan/2000") + "\n" + row("{Hour}", "10:00") + "\n" +
                                 row("{File}", "/a.html") + "\n" + row("{FileType}", ".html") + "\n" +
                                 row("{FileCode}", "200") + "\n" + row("{Client}", "a.example.de") + "\n" +
                                 row("{Domain}", "example.de") + "\n" + row("{Country}", "de") + "\n" +
                                 row("{DNS}", "10.0.0.1") + "\n" + row("{Size}", " 10") + "\n";
    EXPECT_EQ(capture.text(), expected);
}

TEST(Dumps, SyntaxTreeHeaderAndTheOrderOfAllThree) {
    TempDir dir;
    EngineContext ctx;
    DumpCapture capture;
    // The letters are given as a, s, t, but the dumps must come out as t, s, a.
    loadLog(ctx, dir, twoRecords, {"a", "s", "t"}, capture.stream());
    ASSERT_EQ(ctx.error(), "");
    const std::string text = capture.text();
    const size_t grammar = text.find("; Grammar symbols.");
    const size_t table = text.find("; Symbol Table.");
    const size_t tree = text.find("; Abstract-syntax tree");
    ASSERT_NE(tree, std::string::npos);
    EXPECT_LT(grammar, table);
    EXPECT_LT(table, tree);
    // tree - 1 takes in the line feed before the title. Comparing up to the end of the text also
    // shows that nothing follows the column heading.
    EXPECT_EQ(text.substr(tree - 1),
              "\n; Abstract-syntax tree, best viewed with MS Line Draw Font.\n\n;  node    id  symb     root\n");
}

TEST(Dumps, NothingWithoutAStream) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, twoRecords, {"a", "s", "t"});
    EXPECT_EQ(ctx.error(), "");
    dumpGrammarSymbols(ctx.symbols, nullptr);
    dumpSymbolTable(ctx.symbols, ctx.kindTables, nullptr);
    dumpSyntaxTree(nullptr);
}

}  // namespace
