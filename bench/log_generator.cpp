// Generates a combined-format access log from a profile: visits of clients
// (a few requests each, some visits interleaved), files of several types,
// status codes, sizes, referrers from the site itself, from other sites and
// from search engines with their query words, some user names, several days.
// Names are derived from their index by a hash, draws come from one seeded
// generator, so the output depends on the profile alone.
#include <array>
#include <string>
#include <utility>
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
constexpr int32_t addressPercent = 30;  // clients known only by their address
constexpr int32_t userPercent = 3;      // visits with a user name
constexpr int32_t maxVisitLength = 15;
constexpr int32_t homePagePercent = 10; // requests for "/", the busiest page
constexpr size_t lineBytes = 2048;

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

std::string clientName(int32_t index) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 11);
    if (static_cast<int32_t>(h % 100) < addressPercent) {
        return std::to_string(20 + h % 200) + "." + std::to_string((h >> 8) % 256) + "." +
               std::to_string((h >> 16) % 256) + "." + std::to_string(1 + (h >> 24) % 254);
    }
    const std::string_view prefix = hostPrefixes[(h >> 32) % hostPrefixes.size()];
    const std::string_view provider = providers[(h >> 40) % providers.size()];
    const std::string_view tld = drawWeighted(topLevelDomains, static_cast<int32_t>((h >> 48) % 10007));
    return std::string(prefix) + std::to_string(index) + "." + std::string(provider) + "." + std::string(tld);
}

struct FileInfo {
    std::string path;
    bool query;
};

FileInfo fileInfo(int32_t index) {
    if (index == 0) return {"/", false};
    const FileKind& kind = fileKindFor(fileKinds, hashOf(static_cast<uint64_t>(index), 23));
    std::string path = std::string(kind.folder) + "/" + std::string(kind.stem) + std::to_string(index);
    path += kind.extension.empty() ? "/" : std::string(kind.extension);
    return {path, kind.query};
}

std::string sizeText(int32_t index) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 37);
    return std::to_string(100 + h % 250000);
}

std::string searchPhrase(int32_t index) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 41);
    const int words = 1 + static_cast<int>(h % 3);
    std::string phrase;
    for (int w = 0; w < words; ++w) {
        if (w > 0) phrase += '+';
        phrase += searchWords[(h >> (8 + 8 * w)) % searchWords.size()];
    }
    return phrase;
}

std::string externalSite(int32_t index) {
    const uint64_t h = hashOf(static_cast<uint64_t>(index), 53);
    const std::string_view word = searchWords[h % searchWords.size()];
    const std::string_view tld = drawWeighted(topLevelDomains, static_cast<int32_t>((h >> 16) % 10007));
    std::string site = "http://www.";
    for (char c : word) site += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return site + std::to_string(index) + "." + std::string(tld);
}

struct Visit {
    int32_t client;
    std::string user;
    std::string_view agent;
    int32_t remaining;
    int32_t lastFile;
    bool started;
};

// Calendar position of a day counted from the first day of the log.
void dateOf(int32_t dayNumber, int32_t& day, int32_t& month, int32_t& year) {
    day = startDay;
    month = startMonth;
    year = startYear;
    for (int32_t i = 0; i < dayNumber; ++i) {
        int32_t length = daysInMonth[static_cast<size_t>(month)];
        if (month == 1 && year % 4 != 0) length = 28;
        if (++day > length) {
            day = 1;
            if (++month == 12) {
                month = 0;
                ++year;
            }
        }
    }
}

}  // namespace

int64_t generateLog(const LogProfile& p, FILE* out) {
    Random random(p.seed);
    std::vector<Visit> visits;
    int32_t visitsStarted = 0;
    int32_t requests = 0;
    int32_t current = -1;
    const int64_t span = int64_t{p.days} * secondsPerDay;
    const int64_t maxGap = 2 * span / p.lines;
    int64_t clock = 0;
    int64_t written = 0;
    std::array<char, lineBytes> line{};

    for (int32_t n = 0; n < p.lines; ++n) {
        // Choose the visit this line belongs to.
        const bool keep = current >= 0 && random.percent(continuePercent);
        if (!keep) {
            if (static_cast<int32_t>(visits.size()) < activeVisits && (visits.empty() || random.percent(50))) {
                Visit v;
                v.client = visitsStarted < p.clients ? visitsStarted : random.popular(p.clients);
                ++visitsStarted;
                v.user = random.percent(userPercent)
                             ? "user" + std::to_string(random.below(p.userNames))
                             : std::string("-");
                v.agent = userAgents[hashOf(static_cast<uint64_t>(v.client), 61) % userAgents.size()];
                v.remaining = 1;
                while (v.remaining < maxVisitLength && random.percent(70)) ++v.remaining;
                v.lastFile = -1;
                v.started = false;
                visits.push_back(std::move(v));
                current = static_cast<int32_t>(visits.size()) - 1;
            } else {
                current = random.below(static_cast<int32_t>(visits.size()));
            }
        }
        Visit& visit = visits[static_cast<size_t>(current)];

        // The request: every file once first, then the home page and the
        // popular files more often than the rest.
        int32_t file = requests;
        if (requests >= p.files) file = random.percent(homePagePercent) ? 0 : random.popular(p.files);
        ++requests;
        const FileInfo info = fileInfo(file);
        std::string request = info.path;
        if (info.query) request += "?id=" + std::to_string(random.below(50));

        const std::string_view code = drawWeighted(statusCodes, random.below(1 << 20));
        std::string size = "-";
        if (code != "304") {
            const int32_t variant = code == "200" ? 0 : (code == "206" ? 1 : 2);
            size = sizeText((file * 3 + variant) % p.sizes);
        }

        std::string referrer = "-";
        if (visit.started && visit.lastFile >= 0) {
            referrer = std::string(ownSite) + fileInfo(visit.lastFile).path;
        } else {
            const int32_t kind = random.below(100);
            if (kind < 35) {
                referrer = "-";
            } else if (kind < 65) {
                const std::string_view engine = drawWeighted(searchEngines, random.below(1 << 20));
                referrer = std::string(engine) + searchPhrase(random.popular(p.searchPhrases));
            } else if (kind < 90) {
                referrer = externalSite(random.popular(p.referringSites)) + "/links/page" +
                           std::to_string(random.below(20)) + ".html";
            } else if (kind < 91) {
                referrer = "news:msg" + std::to_string(random.below(1000)) + "@comp.infosystems.www." +
                           (random.percent(50) ? "servers" : "authoring");
            } else {
                referrer = std::string(ownSite) + "/";
            }
        }
        visit.started = true;
        visit.lastFile = file;

        clock += random.below(static_cast<int32_t>(maxGap) + 1);
        if (clock >= span) clock = span - 1;
        int32_t day = 0, month = 0, year = 0;
        dateOf(static_cast<int32_t>(clock / secondsPerDay), day, month, year);
        const auto second = static_cast<int32_t>(clock % secondsPerDay);

        const int length = std::snprintf(
            line.data(), line.size(),
            "%s - %s [%02d/%s/%04d:%02d:%02d:%02d +0000] \"GET %s HTTP/1.1\" %.*s %s \"%s\" \"%.*s\"\n",
            clientName(visit.client).c_str(), visit.user.c_str(), static_cast<int>(day),
            monthNames[static_cast<size_t>(month)].data(), static_cast<int>(year),
            static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
            static_cast<int>(second % 60), request.c_str(), static_cast<int>(code.size()), code.data(),
            size.c_str(), referrer.c_str(), static_cast<int>(visit.agent.size()), visit.agent.data());
        if (length < 0 || static_cast<size_t>(length) >= line.size()) return -1;
        if (std::fwrite(line.data(), 1, static_cast<size_t>(length), out) != static_cast<size_t>(length)) return -1;
        written += length;

        if (--visit.remaining == 0) {
            visits.erase(visits.begin() + current);
            current = -1;
        }
    }
    return written;
}

}  // namespace bench
