// Vocabularies of the benchmark's log generator: the top-level domains,
// provider names, file kinds, status codes, search engines, search words and
// user agents from which the generated records are drawn. Each weighted
// table lists its entries with a relative weight; the generator draws an
// entry with probability weight / (sum of the weights).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace bench {

struct Weighted {
    std::string_view text;
    int32_t weight;
};

// Last labels of host names: generic domain types and country codes, with
// roughly the mix a European web site sees.
inline constexpr std::array<Weighted, 24> topLevelDomains{{
    {"com", 30}, {"net", 18}, {"org", 6},  {"edu", 4},  {"gov", 1},  {"mil", 1},
    {"de", 10},  {"uk", 6},   {"fr", 4},   {"nl", 3},   {"it", 3},   {"es", 2},
    {"se", 2},   {"ch", 2},   {"at", 2},   {"pl", 2},   {"jp", 3},   {"au", 2},
    {"ca", 2},   {"br", 2},   {"ru", 2},   {"in", 1},   {"fi", 1},   {"be", 1},
}};

// Second-level labels of the providers and organisations the visitors use.
inline constexpr std::array<std::string_view, 20> providers{{
    "telekom", "aol", "comcast", "uni-bonn", "btinternet", "orange", "kpn", "tiscali",
    "versatel", "verizon", "freenet", "arcor", "chello", "swisscom", "telia", "bigpond",
    "rogers", "ocn", "rambler", "proxad",
}};
// First labels of host names: a prefix and the host number after it.
inline constexpr std::array<std::string_view, 6> hostPrefixes{{
    "dsl", "pool", "dialin", "cache", "proxy", "host",
}};

// What the site serves: a folder, a file name stem, an extension, a typical
// size and whether requests for it often carry a query string.
struct FileKind {
    std::string_view folder;
    std::string_view stem;
    std::string_view extension;  // with its dot; empty for a folder page
    int32_t typicalSize;
    bool query;
    int32_t weight;
};
inline constexpr std::array<FileKind, 9> fileKinds{{
    {"/docs", "page", ".html", 9000, false, 30},
    {"/images", "pic", ".gif", 4000, false, 25},
    {"/images", "photo", ".jpg", 60000, false, 12},
    {"/css", "site", ".css", 3000, false, 6},
    {"/js", "app", ".js", 20000, false, 6},
    {"/files", "report", ".pdf", 300000, false, 4},
    {"/cgi-bin", "search", ".pl", 7000, true, 5},
    {"/shop", "item", ".php", 12000, true, 8},
    {"/news", "issue", "", 15000, false, 4},
}};

inline constexpr std::array<Weighted, 9> statusCodes{{
    {"200", 800}, {"304", 80}, {"404", 40}, {"301", 15}, {"302", 15},
    {"206", 10}, {"403", 5}, {"401", 5}, {"500", 3},
}};

// A search engine: the referrer before the query words, joined by '+'.
inline constexpr std::array<Weighted, 5> searchEngines{{
    {"http://www.google.com/search?q=", 60},
    {"https://www.google.de/search?hl=de&q=", 15},
    {"http://search.yahoo.com/search?p=", 10},
    {"http://www.bing.com/search?q=", 10},
    {"http://www.altavista.com/cgi-bin/query?pg=q&kl=XX&q=", 5},
}};

inline constexpr std::array<std::string_view, 40> searchWords{{
    "cheap", "widgets", "log", "analysis", "apache", "web", "server", "statistics",
    "free", "download", "manual", "bonn", "linux", "unix", "perl", "script",
    "tutorial", "price", "review", "best", "buy", "online", "help", "install",
    "config", "error", "report", "traffic", "visitor", "counter", "hosting", "domain",
    "Zembrat", "Widgets", "Linux", "Apache", "howto", "guide", "faq", "news",
}};

inline constexpr std::array<std::string_view, 8> userAgents{{
    "Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Safari/605.1.15",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
    "Googlebot/2.1 (+http://www.google.com/bot.html)",
    "Lynx/2.8.9rel.1 libwww-FM/2.14",
    "curl/7.88.1",
    "Wget/1.21.3",
}};

inline constexpr std::array<std::string_view, 12> monthNames{{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
}};
inline constexpr std::array<int32_t, 12> daysInMonth{{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The generated site's own address: referrers within the site use it, so the
// engine takes it as the site's address.
inline constexpr std::string_view ownSite = "http://www.zembrat-example.org";

}  // namespace bench
