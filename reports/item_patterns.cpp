// Reading item patterns and finding the items they match: fnmatch(3) for the
// wildcards, inet_pton(3) and a prefix compare for the address ranges.
#include "reports/item_patterns.h"

#include <arpa/inet.h>
#include <fnmatch.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

#include "reports/catalog.h"

namespace {

// Turns an item text into a pattern, then scans the symbol table for the items it names.
// parseItemPattern settles the kind once and, for a range, stores family, address bytes and prefix
// length; itemsMatching passes the name of each candidate symbol to matches, which switches on
// that kind. Both sides of a range comparison go through addressOf, so they meet as binary bytes
// and not as text. Check the parse's error before using its pattern: a rejected range still
// carries the plain kind.
constexpr std::string_view wildcards = "*?";
constexpr std::string_view addressCharacters = "0123456789abcdefABCDEF.:";
constexpr char prefixSeparator = '/';
constexpr char zoneSeparator = '%';
constexpr int ipv4Bits = 32;
constexpr int ipv6Bits = 128;
constexpr int bitsPerByte = 8;
// Longest text inet_pton is given: an IPv6 address with an IPv4 tail.
constexpr size_t addressTextMax = INET6_ADDRSTRLEN;

bool isAddressReport(int16_t report) {
    return report == reportVisitorsNumber || report == reportIpVisitorsNumber || report == reportFilterListNumber;
}

// Something before the '/' that can only have been meant as an address.
bool looksLikeAddress(std::string_view text) {
    // Hex digits alone are not enough: in "cafe/24" the part before the slash has no dot or colon,
    // so the text stays a plain item instead of becoming an error.
    return !text.empty() && text.find_first_not_of(addressCharacters) == std::string_view::npos &&
           text.find_first_of(".:") != std::string_view::npos;
}

// The bytes of an address text; 0 when it is none (the family otherwise).
int addressOf(std::string_view text, std::array<uint8_t, addressBytesMax>& bytes) {
    // inet_pton needs a terminated string and a view has no terminator. The strict bound leaves at
    // least one zero of the cleared array behind the copied text.
    if (text.size() >= addressTextMax) return 0;
    std::array<char, addressTextMax> cText{};
    std::memcpy(cText.data(), text.data(), text.size());
    if (inet_pton(AF_INET, cText.data(), bytes.data()) == 1) return AF_INET;
    if (inet_pton(AF_INET6, cText.data(), bytes.data()) == 1) return AF_INET6;
    return 0;
}

// Both addresses must be of the same family. For /20, whole is 2 and rest is 4: two bytes must be
// equal, then mask 0xF0 lets a third byte of 0x1F match 0x10 but not 0x20.
bool prefixMatches(const ItemPattern& range, const std::array<uint8_t, addressBytesMax>& address) {
    const int whole = range.bits / bitsPerByte;
    if (std::memcmp(range.address.data(), address.data(), static_cast<size_t>(whole)) != 0) return false;
    const int rest = range.bits % bitsPerByte;
    // Also keeps a /128 range from reading byte 16, one past the end of both arrays.
    if (rest == 0) return true;
    const auto mask = static_cast<uint8_t>(0xFF << (bitsPerByte - rest));
    return (range.address[static_cast<size_t>(whole)] & mask) == (address[static_cast<size_t>(whole)] & mask);
}

bool matches(const ItemPattern& pattern, std::string_view name, const char* cName) {
    switch (pattern.kind) {
    case PatternKind::plain: return name == pattern.text;
    case PatternKind::wildcard: return fnmatch(pattern.text.c_str(), cName, 0) == 0;
    case PatternKind::addressRange: {
        std::array<uint8_t, addressBytesMax> address{};
        const std::string_view bare = name.substr(0, name.find(zoneSeparator));
        // A name that is no address gives 0, which is no range's family. The family test comes
        // first because the bytes alone could agree between an IPv4 and an IPv6 address.
        return addressOf(bare, address) == pattern.family && prefixMatches(pattern, address);
    }
    }
    return false;
}

}  // namespace

PatternParse parseItemPattern(int16_t report, std::string_view text) {
    PatternParse result;
    ItemPattern& p = result.pattern;
    p.text = std::string(text);
    if (text.find_first_of(wildcards) != std::string_view::npos) {
        p.kind = PatternKind::wildcard;
        return result;
    }
    const size_t slash = text.rfind(prefixSeparator);
    if (!isAddressReport(report) || slash == std::string_view::npos || !looksLikeAddress(text.substr(0, slash))) {
        return result;
    }
    const std::string_view bitsText = text.substr(slash + 1);
    const int family = addressOf(text.substr(0, slash), p.address);
    int bits = -1;
    const char* end = bitsText.data() + bitsText.size();
    const auto [stop, code] = std::from_chars(bitsText.data(), end, bits);
    // The number must fill the whole text after the slash: "24x" stops early, and a value too
    // large for int sets the error code. A minus sign is read, hence the test for negative bits
    // below.
    const bool bitsRead = !bitsText.empty() && code == std::errc() && stop == end;
    const int widest = family == AF_INET ? ipv4Bits : ipv6Bits;
    if (family == 0 || !bitsRead || bits < 0 || bits > widest) {
        result.error = "'" + std::string(text) +
                       "' is not an address range (ADDRESS/BITS: an IPv4 address and 0..32, or an IPv6 address and 0..128)";
        return result;
    }
    p.kind = PatternKind::addressRange;
    p.family = family;
    p.bits = bits;
    // Bits past the prefix do not count: 20.171.207.9/24 is 20.171.207.0/24.
    return result;
}

std::vector<int32_t> itemsMatching(const EngineContext& log, int16_t report, const ItemPattern& pattern) {
    std::vector<int32_t> found;
    // The report number is checked before reportRow uses it.
    if (!log.symbols.present() || report < 0 || report >= reportCount) return found;
    const ReportDescription& row = reportRow(report);
    const KindNumbers& kinds = log.kindTables.kinds;
    for (int32_t s = grammarSymbolCount; s < log.symbols.symbolCount; ++s) {
        const SymbolEntry& e = entry(log.symbols, s);
        if (e.kind == 0) continue;
        if (row.kind != nullptr) {
            const bool ofReport = e.kind == kinds.*row.kind || (row.alsoKind != nullptr && e.kind == kinds.*row.alsoKind);
            if (!ofReport) continue;
            // The kind is range-checked first because it indexes dashSymbol.
            if (e.kind >= 1 && e.kind <= dashSymbolCount && log.kindTables.dashSymbol[static_cast<size_t>(e.kind)] == s) {
                continue;
            }
        } else if (e.count >= 0) {
            continue;  // the filter list: filtered items only
        }
        if (matches(pattern, nameOf(log.symbols, s), e.name)) found.push_back(s);
    }
    return found;
}
