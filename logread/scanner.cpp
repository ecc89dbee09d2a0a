// The two scanners. The log-line scanner cuts the reader's window into the
// tokens of the log-line grammar, one class lookup and one transition per
// byte; the query scanner cuts the query of a referring URL into search
// keywords and the parts that are stepped over. Called by the parser and the
// search action.
#include <string_view>

#include "logread/scanner.h"
#include "logread/scanner_tables.h"

void resetLineScanner(LogInput& ctx) {
    ctx.lineScanner.tokenStart = ctx.reader.recordStart;
    ctx.lineScanner.scanPosition = ctx.reader.recordStart;
    ctx.reader.consumedBytes = 0;
    if (ctx.reader.layout.prefixFields > 0) stepOverLinePrefix(ctx);
}

namespace {

// The class and transition tables folded into one lookup per byte: the next
// state for every (state, byte) pair, derived once from the two tables, and
// for each state the bytes on which it stays where it is. Runs of such bytes
// (the body of a word, string, bracket or query) are stepped over by a loop
// whose test does not wait for the previous transition.
struct ByteTransitions {
    std::array<std::array<int8_t, 256>, lineStateCount> next{};
    std::array<std::array<uint8_t, 256>, lineStateCount> staysOn{};
    ByteTransitions() {
        for (int state = 0; state < lineStateCount; ++state) {
            for (int b = 0; b < 256; ++b) {
                const int8_t n = lineTransition[static_cast<size_t>(state)][lineClassOfByte[static_cast<size_t>(b)]];
                next[static_cast<size_t>(state)][static_cast<size_t>(b)] = n;
                staysOn[static_cast<size_t>(state)][static_cast<size_t>(b)] = n == state ? 1 : 0;
            }
        }
    }
};
const ByteTransitions byteTransitions;

}  // namespace

int16_t nextToken(LogInput& ctx) {
    LineScanner& scanner = ctx.lineScanner;
    ctx.token.start = scanner.tokenStart;
    ctx.token.end = scanner.scanPosition;
    uint8_t* p = scanner.scanPosition;
    for (;;) {
        scanner.tokenStart = p;
        int state = 0;
        int last = 0;
        for (;;) {
            const int next = byteTransitions.next[static_cast<size_t>(state)][*p];
            if (next < 0) break;
            last = next;
            state = next;
            ++p;
            const uint8_t* stays = byteTransitions.staysOn[static_cast<size_t>(state)].data();
            while (stays[*p] != 0) ++p;
        }
        const int16_t accepted = lineAcceptOfState[static_cast<size_t>(last)];
        if (accepted == acceptsSkip) continue;
        scanner.scanPosition = p;
        return accepted == acceptsNothing ? static_cast<int16_t>(tokenError) : accepted;
    }
}

int16_t skipBadCharacters(LogInput& ctx) {
    LineScanner& scanner = ctx.lineScanner;
    if (scanner.scanPosition == scanner.tokenStart) {
        ++scanner.scanPosition;
        while (lineTransition[0][lineClassOfByte[*scanner.scanPosition]] < 0) {
            ++scanner.scanPosition;
        }
    }
    return tokenError;
}

namespace {

// The search parameters the query scanner knows, compared with their case.
constexpr std::string_view knownParameters[] = {
    "p", "q", "r", "oq", "qt", "MT", "key", "keyword", "query", "QUERY",
    "general", "search", "searchText", "SearchWd",
};
// After '&' these letters enter the known names; after one of p, q, r an '='
// completes the parameter at once.
constexpr std::string_view knownFirstLetters = "pqroMkQgsS";
constexpr std::string_view oneLetterParameters = "pqr";
// After this name any other name character leads to a generic parameter.
constexpr std::string_view openEndedParameter = "search";

bool isNameClass(uint8_t c) {
    return c == queryLetter || c == queryDigit || c == queryUnderscore || c == queryDot;
}
bool isWordClass(uint8_t c) { return c == queryLetter || c == queryDigit || c == queryUnderscore; }

bool isKnownName(std::string_view name) {
    for (std::string_view known : knownParameters) {
        if (known == name) return true;
    }
    return false;
}

bool continuesKnownName(std::string_view name, char next) {
    for (std::string_view known : knownParameters) {
        if (known.size() > name.size() && known.substr(0, name.size()) == name &&
            known[name.size()] == next) {
            return true;
        }
    }
    return false;
}

// Scans one parameter token starting at '&'; returns its code and moves p.
int16_t scanParameter(uint8_t*& p, const uint8_t* end) {
    const uint8_t* nameStart = p + 1;
    ++p;
    enum { known, generic, value } phase = known;
    for (;;) {
        if (p >= end) return phase == value ? queryOtherParameter : queryError;
        const uint8_t c = queryClassOfByte[*p];
        const char ch = static_cast<char>(*p);
        const std::string_view name(reinterpret_cast<const char*>(nameStart),
                                    static_cast<size_t>(p - nameStart));
        if (phase == value) {
            if (isWordClass(c) || c == queryPlus || c == queryMinus || c == queryDot ||
                c == queryPercent || c == querySlash) {
                ++p;
                continue;
            }
            return queryOtherParameter;
        }
        if (phase == generic) {
            if (isNameClass(c)) {
                ++p;
            } else if (c == queryEquals) {
                phase = value;
                ++p;
            } else {
                return queryError;
            }
            continue;
        }
        // On a known name.
        if (name.empty()) {
            if (knownFirstLetters.find(ch) != std::string_view::npos) {
                ++p;
            } else if (isNameClass(c)) {
                phase = generic;
                ++p;
            } else {
                return queryError;
            }
            continue;
        }
        if (c == queryEquals) {
            const bool completes = name.size() == 1
                                       ? oneLetterParameters.find(name[0]) != std::string_view::npos
                                       : isKnownName(name);
            if (!completes) return queryError;
            ++p;
            return querySearchParameter;
        }
        if (continuesKnownName(name, ch)) {
            ++p;
            continue;
        }
        if (name.size() == 1 ? (c == queryLetter || c == queryUnderscore)
                             : (name == openEndedParameter && isNameClass(c))) {
            phase = generic;
            ++p;
            continue;
        }
        return queryError;
    }
}

}  // namespace

int16_t nextQueryToken(TokenRange& token, const uint8_t* end) {
    uint8_t* p = token.end;
    token.start = p;
    if (p >= end) {
        token.end = p;
        return queryEnd;
    }
    const auto classAt = [&](const uint8_t* q) -> int {
        return q < end ? queryClassOfByte[*q] : -1;
    };
    int16_t code = queryOther;
    switch (queryClassOfByte[*p]) {
    case queryLetter:
    case queryDigit:
        code = queryClassOfByte[*p] == queryLetter ? queryKeyword : queryJoiner;
        ++p;
        while (classAt(p) >= 0 && isWordClass(static_cast<uint8_t>(classAt(p)))) ++p;
        break;
    case queryDot:
    case queryUnderscore:
        code = queryJoiner;
        ++p;
        break;
    case queryPlus:
        code = queryJoiner;
        ++p;
        if (classAt(p) == queryMinus) ++p;
        break;
    case queryMinus:
        ++p;
        if (classAt(p) == queryPlus) {
            ++p;
            code = queryJoiner;
        } else {
            code = queryOther;
        }
        break;
    case queryEndChar:
        code = queryEnd;
        ++p;
        break;
    case queryPercent: {
        ++p;
        const auto escapeChar = [&](const uint8_t* q) {
            const int c = classAt(q);
            return c >= 0 && isWordClass(static_cast<uint8_t>(c));
        };
        if (!escapeChar(p)) {
            code = queryError;
            break;
        }
        const bool two = *p == '2';
        ++p;
        if (!escapeChar(p)) {
            code = queryError;
            break;
        }
        const bool encodedPath = two && *p == 'F';
        ++p;
        code = queryEscape;
        if (encodedPath) {
            code = queryEncodedPath;
            for (int c = classAt(p); c >= 0 && (isWordClass(static_cast<uint8_t>(c)) ||
                                                c == queryPlus || c == queryMinus || c == queryDot);
                 c = classAt(p)) {
                ++p;
            }
        }
        break;
    }
    case queryAmpersand:
        code = scanParameter(p, end);
        break;
    default:  // '=', '/', and every other byte
        code = queryOther;
        ++p;
        break;
    }
    token.end = p;
    return code;
}
