// The two scanners: log-line tokens and query tokens, one table of cases
// each, and a sweep of every byte value against the character classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/limits.h"
#include "logread/log_input.h"
#include "logread/scanner.h"
#include "logread/scanner_tables.h"
#include "support/fixtures.h"

namespace {

// Checks byte for byte how a log line and a query text are cut into tokens. Two helpers drive the
// scanners from the start of a text to the end token and record a Scanned for each step: the token
// code and exactly the bytes it covered. The scanners keep their place in pointers the helper sets
// up once, so each call goes on where the last one stopped. The case tables compare whole lists by
// value, the sweeps compare the class tables for all 256 bytes, and the last test follows
// parameter names through the query scanner and then through a loaded log.
struct Scanned {
    int16_t code;
    std::string text;
    bool operator==(const Scanned&) const = default;
};

// Lets a failed comparison print tokens in readable form, such as 200 bytes of list as code(text)
// pairs. It has to stay in the namespace of Scanned, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Scanned& s) {
    return out << s.code << "(" << s.text << ")";
}

// Scans `text` as the parser would, up to the end-of-file token; error tokens
// are stepped over with skipBadCharacters.
std::vector<Scanned> scanLine(const std::string& text) {
    Diagnostics diagnostics;
    const EngineLimits limits;
    LogInput input(diagnostics, limits);
    // The scanner works on raw pointers into this string, so it must stay alive and unchanged in
    // size until the loop ends. Two end bytes are added: the end-of-file token covers the first,
    // and the second still lies inside the buffer behind it.
    std::string window = text + "\x1a\x1a";
    auto* start = reinterpret_cast<uint8_t*>(window.data());
    input.lineScanner.tokenStart = input.lineScanner.scanPosition = start;
    std::vector<Scanned> tokens;
    // The bound ends the test if a scanner stops advancing. The list then holds 1000 tokens and
    // fails the comparison instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        const int16_t t = nextToken(input);
        // Copied before any skipping, so the bytes stepped over after an error show up in no
        // token.
        tokens.push_back({t, std::string(reinterpret_cast<char*>(input.lineScanner.tokenStart),
                                         reinterpret_cast<char*>(input.lineScanner.scanPosition))});
        if (t == tokenEof) break;
        // An error token can be empty: in "[]" the second error stands at the closing bracket and
        // covers nothing. Without this step the next call would meet the same byte again.
        if (t == tokenError) skipBadCharacters(input);
    }
    return tokens;
}

// Takes its own copy because the token pointers need writable bytes. Nothing is appended: the end
// is passed as a pointer, so a text without a closing blank ends with an empty queryEnd token,
// while "a b" ends with one that covers the blank and leaves b unread. Errors need no skipping
// here; the next call starts at the end of the error token.
std::vector<Scanned> scanQuery(std::string text) {
    auto* start = reinterpret_cast<uint8_t*>(text.data());
    TokenRange token;
    token.start = token.end = start;
    const uint8_t* end = start + text.size();
    std::vector<Scanned> tokens;
    for (int guard = 0; guard < 1000; ++guard) {
        const int16_t t = nextQueryToken(token, end);
        tokens.push_back({t, std::string(token.text())});
        if (t == queryEnd) break;
    }
    return tokens;
}

// Short names keep each row of the line cases readable as a list of code and text.
constexpr int16_t W = tokenWord, N = tokenNumber, B = tokenBrackets, Q = tokenQuery,
                  S = tokenString, D = tokenDash, E = tokenError, L = tokenEol, F = tokenEof;

struct LineCase {
    const char* name;
    std::string input;
    std::vector<Scanned> tokens;  // without the final end-of-file token
};

TEST(LineScanner, TokensOfTheGrammar) {
    // Rows to keep in mind when changing the tables: "1." and "5-5" turn from number into word,
    // yet "12?x" stops the number at the question mark because a later quote closes a query.
    // Without that quote "?abc" is an error. A string may end without its closing quote, at a tab,
    // a line end or a question mark; the rest is then scanned afresh. The row with a nul passes
    // its length of 5, since a plain literal would be cut at the nul.
    const std::vector<LineCase> cases = {
        {"dotted number", "1.2.3", {{N, "1.2.3"}}},
        {"number and dot is a word", "1.", {{W, "1."}}},
        {"digit then letter", "1a", {{W, "1a"}}},
        {"digits with a dash", "5-5", {{W, "5-5"}}},
        {"question mark ends a number", "12?x \"", {{N, "12"}, {Q, "?x \""}}},
        {"number then dot then question mark", "12.?x", {{W, "12.?x"}}},
        {"quoted string with a blank", "\"a b\"c", {{S, "\"a b\""}, {W, "c"}}},
        {"request with a query",
         "\"GET /cgi?x=1 HTTP/1.0\" 200",
         {{S, "\"GET /cgi"}, {Q, "?x=1 HTTP/1.0\""}, {N, "200"}}},
        {"unclosed bracket then bracket", "[a [b]", {{B, "[a "}, {B, "[b]"}}},
        {"two quotes are a string", "\"\"", {{S, "\"\""}}},
        {"empty brackets", "[]", {{E, "["}, {E, ""}}},
        {"tab ends a string", "\"a\tb\"", {{S, "\"a"}, {W, "b"}, {E, "\""}}},
        {"leading dot", ". host", {{E, ""}, {W, "host"}}},
        {"a dash is always a token alone", "- -x", {{D, "-"}, {D, "-"}, {W, "x"}}},
        {"line end", "a\nb", {{W, "a"}, {L, "\n"}, {W, "b"}}},
        {"control character", "\x01x", {{E, "\x01"}, {W, "x"}}},
        {"carriage return is a control", "a\rb", {{W, "a"}, {E, "\r"}, {W, "b"}}},
        {"quote directly followed by question mark", "\"?x\"", {{E, "\""}, {Q, "?x\""}}},
        {"question mark without a later quote", "?abc\n", {{E, "?abc"}, {L, "\n"}}},
        {"brackets keep blanks and quotes", "[10/Oct/1999:13:55:36 -0700]",
         {{B, "[10/Oct/1999:13:55:36 -0700]"}}},
        {"blanks tabs and nuls are skipped", std::string(" \t\0 x", 5), {{W, "x"}}},
        {"escaped quote inside a string", "\"a\\\" b\" c", {{S, "\"a\\\" b\""}, {W, "c"}}},
        {"escaped backslash before the closing quote", "\"a\\\\\" b", {{S, "\"a\\\\\""}, {W, "b"}}},
        {"escaped quote at the start of a string", "\"\\\"\"", {{S, "\"\\\"\""}}},
        {"backslash then line end", "\"a\\\nb", {{S, "\"a\\"}, {L, "\n"}, {W, "b"}}},
        {"backslash before a question mark", "\"a\\?x\"", {{S, "\"a\\"}, {Q, "?x\""}}},
        {"escaped quote inside a query", "?x=\\\" y\" z", {{Q, "?x=\\\" y\""}, {W, "z"}}},
        {"backslash outside quotes is a byte of its word", "a\\b \\", {{W, "a\\b"}, {W, "\\"}}},
        {"high bytes stay inside words", "caf\xc3\xa9 \"\xe4\"", {{W, "caf\xc3\xa9"}, {S, "\"\xe4\""}}},
    };
    for (const LineCase& c : cases) {
        std::vector<Scanned> expected = c.tokens;
        // The end token covers one of the two end bytes, so each row is also checked to run to the
        // very end of its input.
        expected.push_back({F, "\x1a"});
        EXPECT_EQ(scanLine(c.input), expected) << c.name;
    }
}

// The numbers are the class values stored in the table, so renumbering a class means changing them
// here too. The order of the tests matters: 0, tab, line end and 0x1A are all below 0x20 and must
// be picked out before the control class 3. Carriage return has no test of its own and lands
// there; 0x7F and the bytes from 0x80 up fall through to 6.
TEST(LineScanner, ClassOfEveryByte) {
    for (int b = 0; b < 256; ++b) {
        int expected;
        if (b == '-') expected = 0;
        else if (b == 0x1A) expected = 1;
        else if (b == '\n') expected = 2;
        else if (b == 0 || b == '\t') expected = 12;
        else if (b < 0x20) expected = 3;
        else if (b == '.') expected = 4;
        else if (b >= '0' && b <= '9') expected = 5;
        else if (b == '?') expected = 7;
        else if (b == '[') expected = 8;
        else if (b == ']') expected = 9;
        else if (b == ' ') expected = 10;
        else if (b == '"') expected = 11;
        else if (b == '\\') expected = 13;
        else expected = 6;
        EXPECT_EQ(lineClassOfByte[static_cast<size_t>(b)], expected) << "byte " << b;
    }
}

// Bytes not named below, such as a comma, a control other than nul, or a byte from 0x80 up, must
// be queryOtherChar. Nul, blank and question mark share the class that ends a query.
TEST(QueryScanner, ClassOfEveryByte) {
    for (int b = 0; b < 256; ++b) {
        int expected = queryOtherChar;
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) expected = queryLetter;
        else if (b >= '0' && b <= '9') expected = queryDigit;
        else if (b == '_') expected = queryUnderscore;
        else if (b == '.') expected = queryDot;
        else if (b == 0 || b == ' ' || b == '?') expected = queryEndChar;
        else if (b == '+') expected = queryPlus;
        else if (b == '-') expected = queryMinus;
        else if (b == '%') expected = queryPercent;
        else if (b == '&') expected = queryAmpersand;
        else if (b == '=') expected = queryEquals;
        else if (b == '/') expected = querySlash;
        EXPECT_EQ(queryClassOfByte[static_cast<size_t>(b)], expected) << "byte " << b;
    }
}

struct QueryCase {
    const char* input;
    std::vector<Scanned> tokens;
};

TEST(QueryScanner, KeywordsAndParameters) {
    constexpr int16_t K = queryKeyword, J = queryJoiner, X = queryEscape, O = queryOtherParameter,
                      P = querySearchParameter, U = queryEncodedPath, C = queryOther,
                      R = queryError, Z = queryEnd;
    // A parameter name that starts like a known one but goes astray stops at the part that still
    // matched: "&quick=x" gives the error "&qu", then the keyword "ick". A digit after "&search"
    // instead makes an ordinary parameter that takes its value along, up to a byte such as the
    // comma in "&x=a,b". "%4" is an error because an escape needs two hex digits, and a lone "-"
    // is queryOther although "+-" and "-+" are joiners.
    const std::vector<QueryCase> cases = {
        {"&q=foo+bar&lang=en& ",
         {{P, "&q="}, {K, "foo"}, {J, "+"}, {K, "bar"}, {O, "&lang=en"}, {R, "&"}, {Z, " "}}},
        {"&quick=x ", {{R, "&qu"}, {K, "ick"}, {C, "="}, {K, "x"}, {Z, " "}}},
        {"&o=x ", {{R, "&o"}, {C, "="}, {K, "x"}, {Z, " "}}},
        {"&key=x&keyword=y&keyz=w ",
         {{P, "&key="}, {K, "x"}, {P, "&keyword="}, {K, "y"}, {R, "&key"}, {K, "z"}, {C, "="},
          {K, "w"}, {Z, " "}}},
        {"&x=a,b ", {{O, "&x=a"}, {C, ","}, {K, "b"}, {Z, " "}}},
        {"&searchText=a&search1=b&SearchWd=c&MT=d&QUERY=e ",
         {{P, "&searchText="}, {K, "a"}, {O, "&search1=b"}, {P, "&SearchWd="}, {K, "c"},
          {P, "&MT="}, {K, "d"}, {P, "&QUERY="}, {K, "e"}, {Z, " "}}},
        {"&pz=1&p=a ", {{O, "&pz=1"}, {P, "&p="}, {K, "a"}, {Z, " "}}},
        {"%41b%2Fx.y-z%4 ", {{X, "%41"}, {K, "b"}, {U, "%2Fx.y-z"}, {R, "%4"}, {Z, " "}}},
        {"a_1/9x/./_/+-/-+/-", {{K, "a_1"}, {C, "/"}, {J, "9x"}, {C, "/"}, {J, "."}, {C, "/"},
                               {J, "_"}, {C, "/"}, {J, "+-"}, {C, "/"}, {J, "-+"}, {C, "/"},
                               {C, "-"}, {Z, ""}}},
        {"a b", {{K, "a"}, {Z, " "}}},
        {"/\xe9", {{C, "/"}, {C, "\xe9"}, {Z, ""}}},
        {"&q=end", {{P, "&q="}, {K, "end"}, {Z, ""}}},
    };
    for (const QueryCase& c : cases) EXPECT_EQ(scanQuery(c.input), c.tokens) << c.input;
}

TEST(QueryScanner, SearchParameterNamesAndTheirLookAlikes) {
    // A known name and '=' make a search parameter, whose value words are the
    // phrase; a one-letter prefix of a known name stops as an error, its
    // letters after it become words; any other name is a parameter that
    // gives no words. Checked on the scanner and on a referrer of a loaded log.
    constexpr int16_t P = querySearchParameter, R = queryError, O = queryOtherParameter;
    struct Row {
        const char* name;
        int16_t code;
        const char* token;
        const char* phrase;  // the referrer's search item
    };
    const Row rows[] = {
        {"q", P, "&q=", "[alpha]"},
        {"oq", P, "&oq=", "[alpha]"},
        {"o", R, "&o", "[alpha]"},
        {"oqq", R, "&oq", "[q alpha]"},
        {"aq", O, "&aq=alpha", "-"},
        {"qt", P, "&qt=", "[alpha]"},
        {"qtt", R, "&qt", "[t alpha]"},
        {"OQ", O, "&OQ=alpha", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The ampersand belongs to the parameter token, so the name is scanned with it in front;
        // the closing blank gives the scanner its end.
        const std::vector<Scanned> tokens = scanQuery("&" + std::string(row.name) + "=alpha ");
        ASSERT_FALSE(tokens.empty());
        // The parentheses around Scanned keep the macro from splitting its arguments at the comma
        // inside the braces.
        EXPECT_EQ(tokens.front(), (Scanned{row.code, row.token}));

        TempDir dir;
        EngineContext ctx;
        // The parameter x=1 comes first so that the name under test again follows an ampersand, as
        // in the text scanned above.
        loadLog(ctx, dir,
                "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://s.example/find?x=1&" +
                    std::string(row.name) + "=alpha\" \"A\"\n");
        ASSERT_EQ(ctx.error(), "");
        const std::vector<std::string> h = historyText(ctx);
        // A match at position 0 means the item starts with the label, whatever phrase follows, so
        // a wrong phrase fails below with both texts shown.
        const auto search = std::find_if(h.begin(), h.end(),
                                         [](const std::string& item) { return item.rfind("{Search} ", 0) == 0; });
        ASSERT_NE(search, h.end());
        EXPECT_EQ(*search, "{Search} " + std::string(row.phrase));
        close(ctx);
    }
}

}  // namespace
