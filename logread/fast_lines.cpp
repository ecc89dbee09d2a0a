// The fast line reader: the plans made from the parse table, the structural
// pass over a line (SSE2 or AVX2, chosen at run time) and the walk that cuts
// the line into the tokens the scanner would make.
#include "logread/fast_lines.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEMBRAT_X86 1
#else
#define ZEMBRAT_X86 0
#endif

namespace {

// ---- Line shapes ----
// A shape is a set of choices, one bit (or two) each.
constexpr int shapeClientWord = 1 << 0;     // client is a word, not a number
constexpr int shapeRequestQuery = 1 << 1;   // a query after the request's path
constexpr int shapeSizeDash = 1 << 2;       // size '-'
constexpr int shapeCombined = 1 << 3;       // referrer and agent follow
constexpr int shapeReferrerShift = 4;       // two bits: the referrer's form
constexpr int referrerQuery = 1, referrerDash = 2, referrerForms = 3;  // 0: a string
constexpr int shapeAgentQuery = 1 << 6;     // a '?' in the agent string
static_assert(shapeAgentQuery * 2 == lineShapeCount, "every shape bit has a plan slot");

// Index of the identity field's token in every shape.
constexpr int identityIndex = 1;

// The token codes of a shape's line, in order; returns their count.
int shapeTokens(int shape, std::array<int16_t, maxLineTokens>& kinds) {
    int n = 0;
    const auto add = [&](int16_t k) { kinds[static_cast<size_t>(n++)] = k; };
    add((shape & shapeClientWord) != 0 ? tokenWord : tokenNumber);
    add(tokenDash);
    add(tokenBrackets);
    add(tokenBrackets);
    add(tokenString);
    if ((shape & shapeRequestQuery) != 0) add(tokenQuery);
    add(tokenNumber);
    add((shape & shapeSizeDash) != 0 ? tokenDash : tokenNumber);
    if ((shape & shapeCombined) != 0) {
        const int referrer = (shape >> shapeReferrerShift) & 3;
        if (referrer == referrerDash) {
            add(tokenDash);
        } else {
            add(tokenString);
            if (referrer == referrerQuery) add(tokenQuery);
        }
        add(tokenString);
        if ((shape & shapeAgentQuery) != 0) add(tokenQuery);
    }
    add(tokenEol);
    return n;
}

bool validShape(int shape) {
    if ((shape >> shapeReferrerShift & 3) == referrerForms) return false;
    if ((shape & shapeCombined) == 0) return (shape & ~(shapeClientWord | shapeRequestQuery | shapeSizeDash)) == 0;
    return true;
}

// ---- Plans: the parse loop of logread/parser.h run over a shape's token
// codes, noting what it would call. ----
struct Simulation {
    LineParser parser;
    LinePlan& plan;
    const std::array<int16_t, maxLineTokens>& kinds;
    int count;
    int lookahead = 0;
    bool lineDone = false;  // the line end was consumed: the lookahead is the next line's
    bool ok = true;

    void emit(PlanStep::Op op, int production = 0, FieldAction action = FieldAction::none) {
        if (plan.stepCount >= maxPlanSteps) {
            ok = false;
            return;
        }
        plan.steps[static_cast<size_t>(plan.stepCount++)] =
            PlanStep{op, static_cast<uint8_t>(production), static_cast<uint8_t>(lookahead), action};
    }
    void push(int16_t state) {
        if (parser.depth < parserStackDepth) parser.stack[static_cast<size_t>(parser.depth++)] = state;
    }
    int16_t top() const { return parser.depth > 0 ? parser.stack[static_cast<size_t>(parser.depth - 1)] : 0; }
    void advance() {
        if (kinds[static_cast<size_t>(lookahead)] == tokenEol) {
            lookahead = count;
            emit(PlanStep::scanNext);
            lineDone = true;
        } else {
            ++lookahead;
        }
    }
    void reduce(int p) {
        for (;;) {
            const Production& production = productions[static_cast<size_t>(p)];
            if (production.rightLength >= 1) {
                parser.depth -= production.rightLength - 1;
                if (parser.depth < 0) parser.depth = 0;
            } else {
                push(parser.state);
            }
            if (production.runsAction) emit(PlanStep::call, p, production.action);
            const ParseCell next = parseTable[static_cast<size_t>(top())].onNonterminal[production.left];
            if (next.op == ParseOp::reduce) {
                p = next.value;
                continue;
            }
            parser.state = next.value;
            return;
        }
    }
    void run() {
        bool tokenActionDue = true;
        for (int guard = 0; ok && guard < 4 * maxPlanSteps; ++guard) {
            if (lineDone) return;
            const int16_t t = kinds[static_cast<size_t>(lookahead)];
            if (tokenActionDue && t == tokenEol) emit(PlanStep::lineEnd);
            tokenActionDue = true;
            if (lookahead == identityIndex) {
                plan.separatorCheck = plan.stepCount;
                plan.resume = parser;
            }
            const ParseState& state = parseTable[static_cast<size_t>(parser.state)];
            const ParseCell cell = state.onTerminal[static_cast<size_t>(terminalColumn(t))];
            if (cell.op == ParseOp::shift) {
                push(parser.state);
                parser.state = cell.value;
                advance();
            } else if (cell.op == ParseOp::shiftReduce) {
                push(parser.state);
                advance();
                reduce(cell.value);
            } else if (state.otherwise.op == ParseOp::reduce) {
                reduce(state.otherwise.value);
                tokenActionDue = false;
            } else {
                ok = false;  // accept or error: not one whole line
            }
        }
        ok = false;
    }
};

LinePlan makePlan(int startState, int shape) {
    LinePlan plan;
    if (!validShape(shape)) return plan;
    std::array<int16_t, maxLineTokens> kinds{};
    const int count = shapeTokens(shape, kinds);
    Simulation sim{LineParser{}, plan, kinds, count};
    sim.parser.state = static_cast<int16_t>(startState);
    if (startState == 1) sim.push(0);
    sim.run();
    // The line must end where the next one starts: in state 1, one deep.
    plan.usable = sim.ok && sim.lineDone && sim.parser.state == 1 && sim.parser.depth == 1 &&
                  kinds[static_cast<size_t>(identityIndex)] == tokenDash && plan.separatorCheck > 0;
    plan.identityToken = identityIndex;
    plan.identityCode = kinds[static_cast<size_t>(identityIndex)];
    plan.end = sim.parser;
    return plan;
}

LinePlans makePlans() {
    LinePlans plans;
    for (int start = 0; start < 2; ++start) {
        for (int shape = 0; shape < lineShapeCount; ++shape) {
            plans.forStart[static_cast<size_t>(start)][static_cast<size_t>(shape)] = makePlan(start, shape);
        }
    }
    return plans;
}

// ---- The structural pass ----
// Bit i of a mask stands for byte i of the line after its first token.
struct LineMasks {
    std::array<uint64_t, maxFastLineBlocks> brackets;  // '[' and ']'
    std::array<uint64_t, maxFastLineBlocks> stops;     // '"' and '?': where a string ends
    std::array<uint64_t, maxFastLineBlocks> quotes;
    std::array<uint64_t, maxFastLineBlocks> blanks;    // ' '
    int end = 0;                                       // offset of the line end
};

constexpr uint8_t lastControl = 0x1F;

// Finishes a block: false when the line cannot be taken, true with
// `done` set when the block holds the line end.
bool closeBlock(LineMasks& m, int b, uint64_t lineFeeds, uint64_t bad, bool& done) {
    if (lineFeeds == 0) {
        done = false;
        return bad == 0;
    }
    const int at = std::countr_zero(lineFeeds);
    const uint64_t before = at == 0 ? 0 : ~uint64_t{0} >> (fastLineBlockBytes - at);
    done = true;
    m.end = b * fastLineBlockBytes + at;
    return (bad & before) == 0;
}

#if ZEMBRAT_X86
uint64_t bits16(__m128i v, int lane) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * lane);
}

bool buildMasksSse2(const uint8_t* from, const uint8_t* limit, LineMasks& m) {
    const __m128i quote = _mm_set1_epi8('"'), question = _mm_set1_epi8('?'), open = _mm_set1_epi8('[');
    const __m128i close = _mm_set1_epi8(']'), blank = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n');
    const __m128i backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(static_cast<char>(lastControl));
    for (int b = 0; b < maxFastLineBlocks; ++b) {
        const uint8_t* p = from + static_cast<ptrdiff_t>(b) * fastLineBlockBytes;
        if (limit - p < fastLineBlockBytes) return false;
        uint64_t q = 0, s = 0, br = 0, bl = 0, feeds = 0, bad = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
            const __m128i isQuote = _mm_cmpeq_epi8(x, quote);
            const __m128i isFeed = _mm_cmpeq_epi8(x, lf);
            q |= bits16(isQuote, lane);
            s |= bits16(_mm_or_si128(isQuote, _mm_cmpeq_epi8(x, question)), lane);
            br |= bits16(_mm_or_si128(_mm_cmpeq_epi8(x, open), _mm_cmpeq_epi8(x, close)), lane);
            bl |= bits16(_mm_cmpeq_epi8(x, blank), lane);
            feeds |= bits16(isFeed, lane);
            const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(x, control), x);
            bad |= bits16(_mm_or_si128(_mm_andnot_si128(isFeed, isControl), _mm_cmpeq_epi8(x, backslash)), lane);
        }
        m.quotes[static_cast<size_t>(b)] = q;
        m.stops[static_cast<size_t>(b)] = s;
        m.brackets[static_cast<size_t>(b)] = br;
        m.blanks[static_cast<size_t>(b)] = bl;
        bool done = false;
        if (!closeBlock(m, b, feeds, bad, done)) return false;
        if (done) return true;
    }
    return false;
}

__attribute__((target("avx2"))) uint64_t bits32(__m256i v, int lane) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v))) << (32 * lane);
}

__attribute__((target("avx2"))) bool buildMasksAvx2(const uint8_t* from, const uint8_t* limit, LineMasks& m) {
    const __m256i quote = _mm256_set1_epi8('"'), question = _mm256_set1_epi8('?'), open = _mm256_set1_epi8('[');
    const __m256i close = _mm256_set1_epi8(']'), blank = _mm256_set1_epi8(' '), lf = _mm256_set1_epi8('\n');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i control = _mm256_set1_epi8(static_cast<char>(lastControl));
    for (int b = 0; b < maxFastLineBlocks; ++b) {
        const uint8_t* p = from + static_cast<ptrdiff_t>(b) * fastLineBlockBytes;
        if (limit - p < fastLineBlockBytes) return false;
        uint64_t q = 0, s = 0, br = 0, bl = 0, feeds = 0, bad = 0;
        for (int lane = 0; lane < 2; ++lane) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
            const __m256i isQuote = _mm256_cmpeq_epi8(x, quote);
            const __m256i isFeed = _mm256_cmpeq_epi8(x, lf);
            q |= bits32(isQuote, lane);
            s |= bits32(_mm256_or_si256(isQuote, _mm256_cmpeq_epi8(x, question)), lane);
            br |= bits32(_mm256_or_si256(_mm256_cmpeq_epi8(x, open), _mm256_cmpeq_epi8(x, close)), lane);
            bl |= bits32(_mm256_cmpeq_epi8(x, blank), lane);
            feeds |= bits32(isFeed, lane);
            const __m256i isControl = _mm256_cmpeq_epi8(_mm256_min_epu8(x, control), x);
            bad |= bits32(_mm256_or_si256(_mm256_andnot_si256(isFeed, isControl), _mm256_cmpeq_epi8(x, backslash)), lane);
        }
        m.quotes[static_cast<size_t>(b)] = q;
        m.stops[static_cast<size_t>(b)] = s;
        m.brackets[static_cast<size_t>(b)] = br;
        m.blanks[static_cast<size_t>(b)] = bl;
        bool done = false;
        if (!closeBlock(m, b, feeds, bad, done)) return false;
        if (done) return true;
    }
    return false;
}

bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// The first set bit at or after `from`, or the line end when none comes
// before it.
int nextBit(const std::array<uint64_t, maxFastLineBlocks>& mask, int from, int end) {
    if (from >= end) return end;
    int b = from / fastLineBlockBytes;
    uint64_t bits = mask[static_cast<size_t>(b)] & (~uint64_t{0} << (from % fastLineBlockBytes));
    const int lastBlock = end / fastLineBlockBytes;
    while (bits == 0) {
        if (++b > lastBlock) return end;
        bits = mask[static_cast<size_t>(b)];
    }
    const int at = b * fastLineBlockBytes + std::countr_zero(bits);
    return at < end ? at : end;
}

bool allDigits(const uint8_t* from, const uint8_t* to) {
    if (from >= to) return false;
    for (const uint8_t* p = from; p < to; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// The walk over one line: L is the byte after the first token.
struct Walk {
    uint8_t* L;
    const LineMasks& m;
    LineTokens& out;
    int& shape;

    void add(int from, int to) { out.tokens[static_cast<size_t>(out.count++)] = TokenRange{L + from, L + to}; }

    // A quoted field at `at`: a string, or a string cut by '?' and the query
    // after it. Returns the offset after it, or -1.
    int quoted(int at, bool& query) {
        if (L[at] != '"') return -1;
        const int stop = nextBit(m.stops, at + 1, m.end);
        if (stop >= m.end) return -1;
        if (L[stop] == '"') {
            query = false;
            add(at, stop + 1);
            return stop + 1;
        }
        if (stop == at + 1) return -1;  // '"' then '?': no token the grammar takes
        const int close = nextBit(m.quotes, stop + 1, m.end);
        if (close >= m.end) return -1;
        query = true;
        add(at, stop);
        add(stop, close + 1);
        return close + 1;
    }

    bool run() {
        const int end = m.end;
        if (end < 3 || L[0] != ' ' || L[1] != '-' || L[2] != ' ') return false;
        add(1, 2);
        out.separator = L + 2;
        // The user field holds at least one byte: '[' right after the
        // separator would make a lone '[', which the grammar rejects.
        const int open = nextBit(m.brackets, 3, end);
        if (open >= end || L[open] != '[' || open < 4) return false;
        add(2, open);
        const int close = nextBit(m.brackets, open + 1, end);
        if (close >= end || L[close] != ']' || close < open + 2) return false;
        add(open, close + 1);
        int at = close + 1;
        if (L[at] != ' ') return false;
        bool query = false;
        at = quoted(at + 1, query);
        if (at < 0 || at >= end || L[at] != ' ') return false;
        if (query) shape |= shapeRequestQuery;
        const int codeEnd = nextBit(m.blanks, at + 1, end);
        if (codeEnd >= end || !allDigits(L + at + 1, L + codeEnd)) return false;
        add(at + 1, codeEnd);
        at = codeEnd + 1;
        int sizeEnd;
        if (L[at] == '-') {
            sizeEnd = at + 1;
            if (sizeEnd != end && L[sizeEnd] != ' ') return false;
            shape |= shapeSizeDash;
        } else {
            sizeEnd = nextBit(m.blanks, at, end);
            if (!allDigits(L + at, L + sizeEnd)) return false;
        }
        add(at, sizeEnd);
        if (sizeEnd < end) {
            shape |= shapeCombined;
            at = sizeEnd + 1;
            if (L[at] == '-') {
                if (L[at + 1] != ' ') return false;
                add(at, at + 1);
                shape |= referrerDash << shapeReferrerShift;
                at += 1;
            } else {
                at = quoted(at, query);
                if (at < 0 || at >= end || L[at] != ' ') return false;
                if (query) shape |= referrerQuery << shapeReferrerShift;
            }
            at = quoted(at + 1, query);
            if (at != end) return false;
            if (query) shape |= shapeAgentQuery;
        }
        add(end, end + 1);
        return true;
    }
};

}  // namespace

const LinePlans& linePlans() {
    static const LinePlans plans = makePlans();
    return plans;
}

bool findLineTokens(const LogInput& input, int16_t firstToken, LinePath path, LineTokens& line) {
#if ZEMBRAT_X86
    uint8_t* const L = input.lineScanner.scanPosition;
    LineMasks masks;
    const bool found = path == LinePath::avx2 ? buildMasksAvx2(L, input.reader.contentEnd, masks)
                                              : buildMasksSse2(L, input.reader.contentEnd, masks);
    if (!found) return false;
    line.count = 0;
    line.shape = firstToken == tokenWord ? shapeClientWord : 0;
    line.tokens[0] = TokenRange{input.lineScanner.tokenStart, L};
    line.count = 1;
    Walk walk{L, masks, line, line.shape};
    return walk.run();
#else
    (void)input;
    (void)firstToken;
    (void)path;
    (void)line;
    return false;
#endif
}

std::string_view linePathName(LinePath path) {
    switch (path) {
    case LinePath::automatic: return "automatic";
    case LinePath::reference: return "reference";
    case LinePath::sse2: return "sse2";
    case LinePath::avx2: return "avx2";
    }
    return "automatic";
}

bool resolveLinePath(LinePath requested, LinePath& path) {
    if (requested == LinePath::automatic) {
        requested = LinePath::avx2;
        if (const char* value = std::getenv(std::string(linePathVariable).c_str()); value != nullptr && *value != 0) {
            const std::string_view name(value);
            if (name == linePathName(LinePath::reference)) {
                requested = LinePath::reference;
            } else if (name == linePathName(LinePath::sse2)) {
                requested = LinePath::sse2;
            } else if (name != linePathName(LinePath::avx2)) {
                return false;
            }
        }
    }
#if ZEMBRAT_X86
    if (requested == LinePath::avx2 && !hasAvx2()) requested = LinePath::sse2;
#else
    requested = LinePath::reference;
#endif
    path = requested;
    return true;
}
