// The fast line reader: the plans made from the parse table, the structural
// pass over a line (SSE2 or AVX2, chosen at run time), the walk that cuts
// the line into the tokens the scanner would make, and the vector read of
// the next line's first token.
#include "logread/fast_lines.h"

#include <bit>
#include <cstdlib>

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
    void push(int16_t state) { parser_detail::push(parser, state); }
    void advance() {
        if (kinds[static_cast<size_t>(lookahead)] == tokenEol) {
            lookahead = count;
            emit(PlanStep::scanNext);
            lineDone = true;
        } else {
            ++lookahead;
        }
    }
    // The parser's own reduction, its field calls noted as plan steps.
    struct Recorder {
        Simulation& simulation;
        bool field(FieldAction action, int production) {
            simulation.emit(PlanStep::call, production, action);
            return true;
        }
        void lineRejected() {}
        bool logEnded(int) { return true; }
    };
    void reduce(int p) {
        Recorder recorder{*this};
        parser_detail::reduce(parser, recorder, p);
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
// Each field is crossed by one vector search for the bytes that end it, which
// also stops at every byte no taken line holds (a control byte, the line
// feed among them, or a backslash); the single bytes between fields (blanks,
// digits, '-') are checked one by one. So every byte of a taken line is
// looked at once.
constexpr uint8_t lastControl = 0x1F;
constexpr uint8_t backslash = '\\';

// The first byte at or after p that is A, B, a control byte or a backslash,
// or nullptr when there is none before `end`. Reads whole vectors: up to one
// vector past `end`.
#if ZEMBRAT_X86
template <uint8_t A, uint8_t B>
const uint8_t* firstStopSse2(const uint8_t* p, const uint8_t* end) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(A)), b = _mm_set1_epi8(static_cast<char>(B));
    const __m128i slash = _mm_set1_epi8(static_cast<char>(backslash));
    const __m128i control = _mm_set1_epi8(static_cast<char>(lastControl));
    constexpr int width = 16;
    for (; p < end; p += width) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)),
                                          _mm_or_si128(_mm_cmpeq_epi8(x, slash), _mm_cmpeq_epi8(_mm_min_epu8(x, control), x)));
        const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(stop));
        if (bits != 0) {
            const uint8_t* at = p + std::countr_zero(bits);
            return at < end ? at : nullptr;
        }
    }
    return nullptr;
}

template <uint8_t A, uint8_t B>
__attribute__((target("avx2"))) const uint8_t* firstStopAvx2(const uint8_t* p, const uint8_t* end) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(A)), b = _mm256_set1_epi8(static_cast<char>(B));
    const __m256i slash = _mm256_set1_epi8(static_cast<char>(backslash));
    const __m256i control = _mm256_set1_epi8(static_cast<char>(lastControl));
    constexpr int width = 32;
    for (; p < end; p += width) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i stop = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b)),
                                             _mm256_or_si256(_mm256_cmpeq_epi8(x, slash),
                                                             _mm256_cmpeq_epi8(_mm256_min_epu8(x, control), x)));
        const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(stop));
        if (bits != 0) {
            const uint8_t* at = p + std::countr_zero(bits);
            return at < end ? at : nullptr;
        }
    }
    return nullptr;
}

// The three searches a line needs: the end of a bracketed field, of a
// string ('"' or the '?' that cuts it) and of a query (its '"').
struct Sse2 {
    static const uint8_t* bracket(const uint8_t* p, const uint8_t* e) { return firstStopSse2<'[', ']'>(p, e); }
    static const uint8_t* stringEnd(const uint8_t* p, const uint8_t* e) { return firstStopSse2<'"', '?'>(p, e); }
    static const uint8_t* quote(const uint8_t* p, const uint8_t* e) { return firstStopSse2<'"', '"'>(p, e); }
};
struct Avx2 {
    __attribute__((target("avx2"))) static const uint8_t* bracket(const uint8_t* p, const uint8_t* e) {
        return firstStopAvx2<'[', ']'>(p, e);
    }
    __attribute__((target("avx2"))) static const uint8_t* stringEnd(const uint8_t* p, const uint8_t* e) {
        return firstStopAvx2<'"', '?'>(p, e);
    }
    __attribute__((target("avx2"))) static const uint8_t* quote(const uint8_t* p, const uint8_t* e) {
        return firstStopAvx2<'"', '"'>(p, e);
    }
};

bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The walk over one line from L, the byte after its first token; every
// field must end before `end` = L + maxFastLineBytes.
template <typename Isa>
struct Walk {
    uint8_t* L;
    uint8_t* end;
    LineTokens& out;

    void add(const uint8_t* from, const uint8_t* to) {
        out.tokens[static_cast<size_t>(out.count++)] = TokenRange{const_cast<uint8_t*>(from), const_cast<uint8_t*>(to)};
    }

    // A quoted field at `at`: a string, or a string cut by '?' and the query
    // after it. Returns the byte after it, or nullptr.
    const uint8_t* quoted(const uint8_t* at, bool& query) {
        if (*at != '"') return nullptr;
        const uint8_t* stop = Isa::stringEnd(at + 1, end);
        if (stop == nullptr) return nullptr;
        if (*stop == '"') {
            query = false;
            add(at, stop + 1);
            return stop + 1;
        }
        if (*stop != '?' || stop == at + 1) return nullptr;  // '"' then '?': no token the grammar takes
        const uint8_t* close = Isa::quote(stop + 1, end);
        if (close == nullptr || *close != '"') return nullptr;
        query = true;
        add(at, stop);
        add(stop, close + 1);
        return close + 1;
    }

    // Digits up to the first other byte; nullptr when there are none.
    const uint8_t* digits(const uint8_t* at) const {
        const uint8_t* p = at;
        while (p < end && isDigit(*p)) ++p;
        return p == at ? nullptr : p;
    }

    bool run(int& shape) {
        if (L[0] != ' ' || L[1] != '-' || L[2] != ' ') return false;
        add(L + 1, L + 2);
        out.separator = L + 2;
        // The user field holds at least one byte: '[' right after the
        // separator would make a lone '[', which the grammar rejects.
        const uint8_t* open = Isa::bracket(L + 3, end);
        if (open == nullptr || *open != '[' || open < L + 4) return false;
        add(L + 2, open);
        const uint8_t* close = Isa::bracket(open + 1, end);
        if (close == nullptr || *close != ']' || close < open + 2) return false;
        add(open, close + 1);
        if (close[1] != ' ') return false;
        bool query = false;
        const uint8_t* at = quoted(close + 2, query);
        if (at == nullptr || *at != ' ') return false;
        if (query) shape |= shapeRequestQuery;
        const uint8_t* codeEnd = digits(at + 1);
        if (codeEnd == nullptr || *codeEnd != ' ') return false;
        add(at + 1, codeEnd);
        at = codeEnd + 1;
        const uint8_t* sizeEnd = nullptr;
        if (*at == '-') {
            sizeEnd = at + 1;
            shape |= shapeSizeDash;
        } else {
            sizeEnd = digits(at);
            if (sizeEnd == nullptr) return false;
        }
        add(at, sizeEnd);
        if (*sizeEnd != '\n') {
            if (*sizeEnd != ' ') return false;
            shape |= shapeCombined;
            at = sizeEnd + 1;
            if (*at == '-') {
                if (at[1] != ' ') return false;
                add(at, at + 1);
                shape |= referrerDash << shapeReferrerShift;
                at += 1;
            } else {
                at = quoted(at, query);
                if (at == nullptr || *at != ' ') return false;
                if (query) shape |= referrerQuery << shapeReferrerShift;
            }
            at = quoted(at + 1, query);
            if (at == nullptr || *at != '\n') return false;
            if (query) shape |= shapeAgentQuery;
            add(at, at + 1);
        } else {
            add(sizeEnd, sizeEnd + 1);
        }
        return true;
    }
};

#if ZEMBRAT_X86
// The walk on each instruction set, each flattened into one function: the
// searches are inlined into the walk only in a function compiled for their
// instructions, which the walk's own members are not (the 29 MB log's load
// 42.3 against 40.8 ms).
[[gnu::flatten]] bool walkSse2(uint8_t* L, LineTokens& line) {
    Walk<Sse2> walk{L, L + maxFastLineBytes, line};
    return walk.run(line.shape);
}
__attribute__((target("avx2"), flatten)) bool walkAvx2(uint8_t* L, LineTokens& line) {
    Walk<Avx2> walk{L, L + maxFastLineBytes, line};
    return walk.run(line.shape);
}
#endif

}  // namespace

const LinePlans& linePlans() {
    static const LinePlans plans = makePlans();
    return plans;
}

bool findLineTokens(const LogInput& input, int16_t firstToken, LinePath path, LineTokens& line) {
#if ZEMBRAT_X86
    uint8_t* const L = input.lineScanner.scanPosition;
    // Every read of the walk and its vectors stays below the content's end.
    if (input.reader.contentEnd - L < fastLineReadAhead) return false;
    line.shape = firstToken == tokenWord ? shapeClientWord : 0;
    line.tokens[0] = TokenRange{input.lineScanner.tokenStart, L};
    line.count = 1;
    return path == LinePath::avx2 ? walkAvx2(L, line) : walkSse2(L, line);
#else
    (void)input;
    (void)firstToken;
    (void)path;
    (void)line;
    return false;
#endif
}

int16_t lineStartToken(LogInput& input, LinePath path) {
#if ZEMBRAT_X86
    LineScanner& scanner = input.lineScanner;
    uint8_t* const p = scanner.scanPosition;
    if (path != LinePath::reference && input.reader.contentEnd - p >= firstTokenVectorBytes) {
        // Two halves of 16 bytes: SSE2 is all this needs.
        const auto masks = [](const uint8_t* at, uint32_t& stop, uint32_t& digit, uint32_t& dot) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const auto is = [&x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(lastControl))), x);
            __m128i ends = _mm_or_si128(is(' '), is('['));
            ends = _mm_or_si128(ends, _mm_or_si128(is(']'), is('"')));
            ends = _mm_or_si128(ends, _mm_or_si128(is('?'), control));
            const __m128i fromZero = _mm_sub_epi8(x, _mm_set1_epi8('0'));
            const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
            stop = static_cast<uint32_t>(_mm_movemask_epi8(ends));
            digit = static_cast<uint32_t>(_mm_movemask_epi8(digits));
            dot = static_cast<uint32_t>(_mm_movemask_epi8(is('.')));
        };
        uint32_t stop = 0, digit = 0, dot = 0, stopHigh = 0, digitHigh = 0, dotHigh = 0;
        masks(p, stop, digit, dot);
        masks(p + 16, stopHigh, digitHigh, dotHigh);
        stop |= stopHigh << 16;
        digit |= digitHigh << 16;
        dot |= dotHigh << 16;
        // A token from the first byte on, ended in the vector by a byte that
        // ends a word and a number alike ('?' ends a number but not a word:
        // such a token, like a '-' or '.' first, goes to the scanner).
        const int n = stop == 0 ? 0 : std::countr_zero(stop);
        if (n > 0 && p[n] != '?' && p[0] != '-' && p[0] != '.') {
            const uint32_t token = (uint32_t{1} << n) - 1;
            digit &= token;
            dot &= token;
            // A number: digits, each '.' between two of them.
            const bool number = (digit | dot) == token && (digit & 1) != 0 && (digit >> (n - 1) & 1) != 0 &&
                                (dot & (dot >> 1)) == 0;
            input.token.start = scanner.tokenStart;
            input.token.end = p;
            scanner.tokenStart = p;
            scanner.scanPosition = p + n;
            return number ? static_cast<int16_t>(tokenNumber) : static_cast<int16_t>(tokenWord);
        }
    }
#else
    (void)path;
#endif
    return nextToken(input);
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
