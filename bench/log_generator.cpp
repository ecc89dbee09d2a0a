// Generates a combined-format access log from a profile: visits of clients
// (a few requests each, some visits interleaved), files of several types,
// status codes, sizes, referrers from the site itself, from other sites and
// from search engines with their query words, some user names, several days.
// Names are derived from their index by a hash, draws come from one seeded
// generator, so the output depends on the profile alone. Lines are written
// straight into one large output block, with no allocation per line, so a
// log of several gigabytes takes seconds.
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "bench/generator_tables.h"
#include "bench/log_generator.h"

namespace bench {

namespace {

constexpr int32_t secondsPerDay = 86400;
constexpr int32_t startDay = 1;         // the log starts on 1 March 2024
constexpr int32_t startMonth = 2;       // index into monthNames
constexpr int32_t startYear = 2024;
constexpr int32_t activeVisits = 4;     // visits in progress at the same time
constexpr int32_t continuePercent = 70; // next line from the same visit
constexpr int32_t userPercent = 3;      // visits with a user name
constexpr int32_t maxVisitLength = 15;
constexpr int32_t homePagePercent = 10; // requests for "/", the busiest page
constexpr size_t lineBytes = 2048;      // the longest line written
constexpr size_t outputBlockBytes = size_t{1} << 20;
// Gaps between records are drawn in whole seconds, unless the largest gap
// would be shorter than this (a busy log), where truncating it to whole
// seconds would shorten the log's span: then they are drawn in milliseconds.
constexpr int64_t wholeSecondGapMin = 10;
constexpr int64_t millisecondsPerSecond = 1000;

// splitmix64: a small, fast generator with a fixed output for a seed.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < bound.
    int32_t below(int32_t bound) { return static_cast<int32_t>((next() >> 11) % static_cast<uint64_t>(bound)); }
    bool percent(int32_t p) { return below(100) < p; }
    // Skewed towards small indexes, the way a few pages and visitors dominate.
    int32_t popular(int32_t bound) {
        const int64_t a = below(bound);
        const int64_t b = below(bound);
        return static_cast<int32_t>(a * b / bound);
    }

private:
    uint64_t state_;
};

uint64_t hashOf(uint64_t value, uint64_t salt) {
    Random mix(value * 0x2545F4914F6CDD1DULL + salt);
    return mix.next();
}

template <size_t N>
std::string_view drawWeighted(const std::array<Weighted, N>& table, int32_t draw) {
    int32_t total = 0;
    for (const Weighted& w : table) total += w.weight;
    int32_t point = draw % total;
    for (const Weighted& w : table) {
        if (point < w.weight) return w.text;
        point -= w.weight;
    }
    return table.back().text;
}

template <size_t N>
const FileKind& fileKindFor(const std::array<FileKind, N>& table, uint64_t hash) {
    int32_t total = 0;
    for (const FileKind& k : table) total += k.weight;
    int32_t point = static_cast<int32_t>(hash % static_cast<uint64_t>(total));
    for (const FileKind& k : table) {
        if (point < k.weight) return k;
        point -= k.weight;
    }
    return table.back();
}

// Collects lines in a large block and writes the block when it is nearly
// full. A line is assembled in place: text, numbers and zero-padded fields
// are copied in, nothing is allocated.
class Output {
public:
    explicit Output(FILE* file) : file_(file), block_(outputBlockBytes) {}

    // Makes room for the longest line and notes where this one starts.
    void startLine() {
        if (block_.size() - used_ < lineBytes) flush();
        lineStart_ = used_;
    }
    // False when the line reached the longest allowed.
    bool endLine() {
        if (used_ - lineStart_ >= lineBytes) failed_ = true;
        return !failed_;
    }
    void text(std::string_view s) {
        if (s.size() > block_.size() - used_) {
            failed_ = true;
            return;
        }
        std::memcpy(block_.data() + used_, s.data(), s.size());
        used_ += s.size();
    }
    void character(char c) { text(std::string_view(&c, 1)); }
    void number(uint64_t value) {
        std::array<char, 20> digits{};
        size_t n = digits.size();
        do {
            digits[--n] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        text(std::string_view(digits.data() + n, digits.size() - n));
    }
    // `value` written with at least `width` digits, zeros in front.
    void padded(int32_t value, int width) {
        for (int32_t limit = 10; width > 1; --width, limit *= 10) {
            if (value < limit) character('0');
        }
        number(static_cast<uint64_t>(value));
    }
    // Writes what is collected; false when a write failed.
    bool flush() {
        if (!failed_ && used_ > 0 && std::fwrite(block_.data(), 1, used_, file_) != used_) failed_ = true;
        written_ += static_cast<int64_t>(used_);
        used_ = 0;
        lineStart_ = 0;
        return !failed_;
    }
    int64_t written() const { return written_; }

private:
    FILE* file_;
    std::vector<char> block_;
    size_t used_ = 0;
    size_t lineStart_ = 0;
    int64_t written_ = 0;
    bool failed_ = false;
};

void writeClient(Output& out, int32_t index, int32_t addressPercent) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 11);
    if (static_cast<int32_t>(h % 100) < addressPercent) {
        out.number(20 + h % 200);
        out.character('.');
        out.number((h >> 8) % 256);
        out.character('.');
        out.number((h >> 16) % 256);
        out.character('.');
        out.number(1 + (h >> 24) % 254);
        return;
    }
    out.text(hostPrefixes[(h >> 32) % hostPrefixes.size()]);
    out.number(static_cast<uint64_t>(index));
    out.character('.');
    out.text(providers[(h >> 40) % providers.size()]);
    out.character('.');
    out.text(drawWeighted(topLevelDomains, static_cast<int32_t>((h >> 48) % 10007)));
}

// File 0 is the home page "/".
const FileKind* fileKindOf(int32_t index) {
    return index == 0 ? nullptr : &fileKindFor(fileKinds, hashOf(static_cast<uint64_t>(index), 23));
}

bool fileHasQuery(int32_t index) {
    const FileKind* kind = fileKindOf(index);
    return kind != nullptr && kind->query;
}

void writeFilePath(Output& out, int32_t index) {
    const FileKind* kind = fileKindOf(index);
    if (kind == nullptr) {
        out.character('/');
        return;
    }
    out.text(kind->folder);
    out.character('/');
    out.text(kind->stem);
    out.number(static_cast<uint64_t>(index));
    if (kind->extension.empty()) {
        out.character('/');
    } else {
        out.text(kind->extension);
    }
}

constexpr uint64_t smallestSize = 100;
constexpr uint64_t sizeRange = 250000;
void writeSize(Output& out, int32_t index) {
    out.number(smallestSize + hashOf(static_cast<uint64_t>(index), 37) % sizeRange);
}

void writeSearchPhrase(Output& out, int32_t index) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 41);
    const int words = 1 + static_cast<int>(h % 3);
    for (int w = 0; w < words; ++w) {
        if (w > 0) out.character('+');
        out.text(searchWords[(h >> (8 + 8 * w)) % searchWords.size()]);
    }
}

void writeExternalSite(Output& out, int32_t index) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 53);
    const std::string_view word = searchWords[h % searchWords.size()];
    out.text("http://www.");
    for (char c : word) out.character(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    out.number(static_cast<uint64_t>(index));
    out.character('.');
    out.text(drawWeighted(topLevelDomains, static_cast<int32_t>((h >> 16) % 10007)));
}

constexpr int32_t noUser = -1;
constexpr int32_t noQuery = -1;
constexpr int32_t noSize = -1;

struct Visit {
    int32_t client;
    int32_t user;  // noUser, or the number of the user name
    std::string_view agent;
    int32_t remaining;
    int32_t lastFile;
    bool started;
};

// Where a request came from; the draws are made when the record is chosen,
// the text is written after the fields before it.
struct Referrer {
    enum class Kind { none, previousPage, search, externalSite, news, homePage } kind = Kind::none;
    std::string_view text;  // the search engine, the newsgroup
    int32_t index = 0;      // the page, phrase, site or message
    int32_t page = 0;       // the links page of an external site
};

void writeReferrer(Output& out, const Referrer& r) {
    switch (r.kind) {
        case Referrer::Kind::none: out.character('-'); break;
        case Referrer::Kind::previousPage:
            out.text(ownSite);
            writeFilePath(out, r.index);
            break;
        case Referrer::Kind::search:
            out.text(r.text);
            writeSearchPhrase(out, r.index);
            break;
        case Referrer::Kind::externalSite:
            writeExternalSite(out, r.index);
            out.text("/links/page");
            out.number(static_cast<uint64_t>(r.page));
            out.text(".html");
            break;
        case Referrer::Kind::news:
            out.text("news:msg");
            out.number(static_cast<uint64_t>(r.index));
            out.text("@comp.infosystems.www.");
            out.text(r.text);
            break;
        case Referrer::Kind::homePage:
            out.text(ownSite);
            out.character('/');
            break;
    }
}

// Calendar position of a day counted from the first day of the log; the
// clock only moves forward, so the date is advanced a day at a time.
class Calendar {
public:
    void advanceTo(int32_t dayNumber) {
        for (; dayNumber_ < dayNumber; ++dayNumber_) {
            int32_t length = daysInMonth[static_cast<size_t>(month_)];
            if (month_ == 1 && year_ % 4 != 0) length = 28;
            if (++day_ > length) {
                day_ = 1;
                if (++month_ == 12) {
                    month_ = 0;
                    ++year_;
                }
            }
        }
    }
    int32_t day() const { return day_; }
    int32_t month() const { return month_; }
    int32_t year() const { return year_; }

private:
    int32_t dayNumber_ = 0;
    int32_t day_ = startDay;
    int32_t month_ = startMonth;
    int32_t year_ = startYear;
};

}  // namespace

int64_t generateLog(const LogProfile& p, FILE* file) {
    Random random(p.seed);
    Output out(file);
    Calendar calendar;
    std::vector<Visit> visits;
    visits.reserve(activeVisits);
    int32_t visitsStarted = 0;
    int32_t requests = 0;
    int32_t current = -1;
    const int64_t spanSeconds = int64_t{p.days} * secondsPerDay;
    const int64_t ticksPerSecond = 2 * spanSeconds / p.lines < wholeSecondGapMin ? millisecondsPerSecond : 1;
    const int64_t span = spanSeconds * ticksPerSecond;
    const int64_t maxGap = 2 * span / p.lines;
    int64_t clock = 0;

    for (int32_t n = 0; n < p.lines; ++n) {
        // Choose the visit this line belongs to.
        const bool keep = current >= 0 && random.percent(continuePercent);
        if (!keep) {
            if (static_cast<int32_t>(visits.size()) < activeVisits && (visits.empty() || random.percent(50))) {
                Visit v{};
                v.client = visitsStarted < p.clients ? visitsStarted : random.popular(p.clients);
                ++visitsStarted;
                v.user = random.percent(userPercent) ? random.below(p.userNames) : noUser;
                v.agent = userAgents[hashOf(static_cast<uint64_t>(v.client), 61) % userAgents.size()];
                v.remaining = 1;
                while (v.remaining < maxVisitLength && random.percent(70)) ++v.remaining;
                v.lastFile = -1;
                v.started = false;
                visits.push_back(v);
                current = static_cast<int32_t>(visits.size()) - 1;
            } else {
                current = random.below(static_cast<int32_t>(visits.size()));
            }
        }
        Visit& visit = visits[static_cast<size_t>(current)];

        // The request: every file once first, then the home page and the
        // popular files more often than the rest.
        int32_t fileIndex = requests;
        if (requests >= p.files) fileIndex = random.percent(homePagePercent) ? 0 : random.popular(p.files);
        ++requests;
        const int32_t query = fileHasQuery(fileIndex) ? random.below(50) : noQuery;

        const std::string_view code = drawWeighted(statusCodes, random.below(1 << 20));
        int32_t size = noSize;
        if (code != "304") {
            const int32_t variant = code == "200" ? 0 : (code == "206" ? 1 : 2);
            size = (fileIndex * 3 + variant) % p.sizes;
        }

        Referrer referrer;
        if (visit.started && visit.lastFile >= 0) {
            referrer.kind = Referrer::Kind::previousPage;
            referrer.index = visit.lastFile;
        } else {
            const int32_t kind = random.below(100);
            if (kind < 35) {
                referrer.kind = Referrer::Kind::none;
            } else if (kind < 65) {
                referrer.kind = Referrer::Kind::search;
                referrer.text = drawWeighted(searchEngines, random.below(1 << 20));
                referrer.index = random.popular(p.searchPhrases);
            } else if (kind < 90) {
                referrer.kind = Referrer::Kind::externalSite;
                referrer.page = random.below(20);
                referrer.index = random.popular(p.referringSites);
            } else if (kind < 91) {
                referrer.kind = Referrer::Kind::news;
                referrer.text = random.percent(50) ? "servers" : "authoring";
                referrer.index = random.below(1000);
            } else {
                referrer.kind = Referrer::Kind::homePage;
            }
        }
        visit.started = true;
        visit.lastFile = fileIndex;

        clock += random.below(static_cast<int32_t>(maxGap) + 1);
        if (clock >= span) clock = span - 1;
        const int64_t seconds = clock / ticksPerSecond;
        calendar.advanceTo(static_cast<int32_t>(seconds / secondsPerDay));
        const auto second = static_cast<int32_t>(seconds % secondsPerDay);

        // host - user [dd/Mon/yyyy:hh:mm:ss +0000] "GET request HTTP/1.1" code size "referrer" "agent"
        out.startLine();
        writeClient(out, visit.client, p.addressPercent);
        out.text(" - ");
        if (visit.user == noUser) {
            out.character('-');
        } else {
            out.text("user");
            out.number(static_cast<uint64_t>(visit.user));
        }
        out.text(" [");
        out.padded(calendar.day(), 2);
        out.character('/');
        out.text(monthNames[static_cast<size_t>(calendar.month())]);
        out.character('/');
        out.padded(calendar.year(), 4);
        out.character(':');
        out.padded(second / 3600, 2);
        out.character(':');
        out.padded(second / 60 % 60, 2);
        out.character(':');
        out.padded(second % 60, 2);
        out.text(" +0000] \"GET ");
        writeFilePath(out, fileIndex);
        if (query != noQuery) {
            out.text("?id=");
            out.number(static_cast<uint64_t>(query));
        }
        out.text(" HTTP/1.1\" ");
        out.text(code);
        out.character(' ');
        if (size == noSize) {
            out.character('-');
        } else {
            writeSize(out, size);
        }
        out.text(" \"");
        writeReferrer(out, referrer);
        out.text("\" \"");
        out.text(visit.agent);
        out.text("\"\n");
        if (!out.endLine()) return -1;

        if (--visit.remaining == 0) {
            visits.erase(visits.begin() + current);
            current = -1;
        }
    }
    if (!out.flush()) return -1;
    return out.written();
}

}  // namespace bench
