// Reading the country range files in one pass over each file's text (no
// allocation per line: numbers by std::from_chars, IPv6 texts by inet_pton
// from a stack buffer) and the binary search of an address in them.
#include "symbols/address_ranges.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The IPv4-mapped IPv6 addresses: ::ffff:0:0/96.
constexpr uint64_t ipv4MappedPrefix = 0xffffULL << 32;
// Covers the whole upper half of the low word, so a match also requires the 16 zero bits in front
// of the ffff.
constexpr uint64_t ipv4MappedMask = 0xffffffffULL << 32;
constexpr uint64_t lowWordMask = 0xffffffffULL;
constexpr int bitsPerByte = 8;
constexpr size_t ipv6Bytes = 16;
constexpr size_t halfIpv6Bytes = ipv6Bytes / 2;
// What stands for "no country" in a range file.
constexpr std::string_view unknownCountryText = "??";
constexpr size_t countryTextLength = 2;

// unique_ptr calls this only for a pointer that is not null, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The next line of `text` from `position` (without its "\n" or "\r\n");
// moves `position` past it.
std::string_view nextLine(std::string_view text, size_t& position) {
    const char* start = text.data() + position;
    const size_t left = text.size() - position;
    const void* end = std::memchr(start, '\n', left);
    const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : left;
    // Without a "\n" the rest of the text is the last line and position lands on text.size(),
    // which ends the loop in parseRanges.
    position += end ? length + 1 : length;
    std::string_view line(start, length);
    // Removed before the line is judged, so a line holding just "\r" counts as empty and a country
    // field never carries the "\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool isRangeLine(std::string_view line) { return !line.empty() && line.front() != '#'; }

// Splits "first,last,CC" into its three fields; false when it has not three.
bool splitRange(std::string_view line, std::string_view& first, std::string_view& last, std::string_view& country) {
    const size_t a = line.find(',');
    if (a == std::string_view::npos) return false;
    const size_t b = line.find(',', a + 1);
    if (b == std::string_view::npos) return false;
    first = line.substr(0, a);
    last = line.substr(a + 1, b - a - 1);
    // Takes everything after the second comma, so a fourth field is not lost: "1,2,DE,x" leaves
    // "DE,x" here, which parseCountry rejects by its length.
    country = line.substr(b + 1);
    return true;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool parseCountry(std::string_view text, CountryCode& code) {
    if (text == unknownCountryText) {
        code = noCountryCode;
        return true;
    }
    if (text.size() != countryTextLength || !isLetter(text[0]) || !isLetter(text[1])) return false;
    code = countryCodeOf(lowerLetter(text[0]), lowerLetter(text[1]));
    return true;
}

bool parseIpv4Number(std::string_view text, uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must fill the whole field: from_chars takes no leading blank or sign for an
    // unsigned value, reports an error above 4294967295, and stops early on "12x", where stop
    // differs from end.
    return error == std::errc{} && stop == end && !text.empty();
}

// The bytes come in network order, most significant first, so shifting them in one by one gives
// numbers whose order is the order of the addresses on any machine. 2001:db8::1 becomes high
// 0x20010db800000000 and low 1. The sorting and the search compare high before low and rely on
// this.
Ipv6Address fromBytes(const in6_addr& address) {
    Ipv6Address result;
    for (size_t i = 0; i < halfIpv6Bytes; ++i) {
        result.high = (result.high << bitsPerByte) | address.s6_addr[i];
        result.low = (result.low << bitsPerByte) | address.s6_addr[i + halfIpv6Bytes];
    }
    return result;
}

// inet_pton of a text that is not NUL-terminated, through a stack buffer.
bool parseIpv6Text(std::string_view text, Ipv6Address& value) {
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    // The strict bound leaves at least one zero of the zero-filled buffer after the copied text,
    // which is the terminator inet_pton needs.
    if (text.empty() || text.size() >= buffer.size()) return false;
    std::memcpy(buffer.data(), text.data(), text.size());
    in6_addr address{};
    if (::inet_pton(AF_INET6, buffer.data(), &address) != 1) return false;
    value = fromBytes(address);
    return true;
}

bool parseIpv4Text(std::string_view text, uint32_t& value) {
    std::array<char, INET_ADDRSTRLEN> buffer{};
    if (text.empty() || text.size() >= buffer.size()) return false;
    std::memcpy(buffer.data(), text.data(), text.size());
    in_addr address{};
    if (::inet_pton(AF_INET, buffer.data(), &address) != 1) return false;
    value = ntohl(address.s_addr);
    return true;
}

void describeBadLine(std::string& problem, std::string_view fileName, int64_t lineNumber) {
    problem = "Line " + std::to_string(lineNumber) + " of the address range file " + std::string(fileName) +
              " is not \"first,last,CC\"; the file is not used.";
}

// An upper bound of the ranges a text holds: its lines.
size_t linesIn(std::string_view text) {
    // Starts at one for a last line without "\n". Comments, empty lines and the end after a final
    // "\n" are counted too, so the result may be too high but never too low, and the reserve in
    // parseRanges spares any reallocation.
    size_t lines = 1;
    size_t position = 0;
    while (position < text.size()) {
        const void* end = std::memchr(text.data() + position, '\n', text.size() - position);
        if (end == nullptr) break;
        ++lines;
        position = static_cast<size_t>(static_cast<const char*>(end) - text.data()) + 1;
    }
    return lines;
}

// One pass over `text`: every range line through `parse` into `ranges`.
template <typename Range, typename Parse>
bool parseRanges(std::string_view text, std::string_view fileName, std::vector<Range>& ranges, std::string& problem,
                 Parse parse) {
    ranges.clear();
    ranges.reserve(linesIn(text));
    size_t position = 0;
    int64_t lineNumber = 0;
    while (position < text.size()) {
        const std::string_view line = nextLine(text, position);
        // Counted before comments and empty lines are passed over, so the message gives the line's
        // real place in the file.
        ++lineNumber;
        if (!isRangeLine(line)) continue;
        std::string_view first, last, country;
        Range range{};
        // The order matters: the bounds are compared only once both have been parsed. A range of
        // one address, with first equal to last, is accepted.
        if (!splitRange(line, first, last, country) || !parse(first, last, range) ||
            !parseCountry(country, range.country) || range.last < range.first) {
            describeBadLine(problem, fileName, lineNumber);
            ranges.clear();
            return false;
        }
        ranges.push_back(range);
    }
    const auto byFirst = [](const Range& a, const Range& b) { return a.first < b.first; };
    // A file already in order costs one pass and no sort. The stable sort keeps ranges with the
    // same first address in file order, so rangeHolding picks the one that stands later in the
    // file.
    if (!std::is_sorted(ranges.begin(), ranges.end(), byFirst)) std::stable_sort(ranges.begin(), ranges.end(), byFirst);
    return true;
}

// The whole file as text, in a buffer of its size; false with `problem`
// set when it cannot be read.
bool readWholeFile(const std::string& path, std::string& text, std::string& problem) {
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    const auto fail = [&] {
        problem = "The address range file " + path + " could not be read: " + std::strerror(errno) + ".";
        return false;
    };
    if (!file) return fail();
    struct stat status{};
    const bool sized = ::fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
    // A file that is not regular (or grew) is read on by chunks.
    constexpr size_t chunkBytes = size_t{1} << 20;
    // The extra byte lets one fread both take the file and notice its end: 100 bytes read into a
    // room of 101 come up short and stop the loop. A file that grew fills the room and is read on.
    size_t room = sized ? static_cast<size_t>(status.st_size) + 1 : chunkBytes;
    // The caller passes the same string for both files; the old buffer is given up here before the
    // next one is allocated.
    text.clear();
    text.shrink_to_fit();
    size_t used = 0;
    for (;;) {
        text.resize(used + room);
        const size_t got = std::fread(text.data() + used, 1, room, file.get());
        used += got;
        // A short read means either the end of the file or an error; ferror tells them apart after
        // the loop.
        if (got < room) break;
        room = chunkBytes;
    }
    // Cuts off the zero bytes resize added beyond what was read, which parseRanges would otherwise
    // take for a bad last line.
    text.resize(used);
    if (std::ferror(file.get())) return fail();
    return true;
}

// Needs ranges sorted by first address. With 10-19 and 30-39, address 25 finds 30-39 as the first
// range starting above it, steps back to 10-19 and gives null because 25 is past 19; address 30
// steps back to 30-39 and is held.
template <typename Range>
const Range* rangeHolding(const std::vector<Range>& ranges, const decltype(Range::first)& address) {
    auto after = std::upper_bound(ranges.begin(), ranges.end(), address,
                                  [](const auto& a, const Range& r) { return a < r.first; });
    // The address lies below every range or the table is empty, so there is no range to step back
    // to.
    if (after == ranges.begin()) return nullptr;
    const Range& candidate = *(after - 1);
    return address <= candidate.last ? &candidate : nullptr;
}

CountryCode lookupIpv4(const AddressRanges& ranges, uint32_t address) {
    const Ipv4Range* range = rangeHolding(ranges.v4, address);
    return range ? range->country : noCountryCode;
}

}  // namespace

bool parseIpv4Ranges(std::string_view text, std::string_view fileName, std::vector<Ipv4Range>& ranges,
                     std::string& problem) {
    // The lambda fills the two bounds; parseRanges adds the country and checks their order.
    return parseRanges(text, fileName, ranges, problem, [](std::string_view first, std::string_view last, Ipv4Range& r) {
        return parseIpv4Number(first, r.first) && parseIpv4Number(last, r.last);
    });
}

bool parseIpv6Ranges(std::string_view text, std::string_view fileName, std::vector<Ipv6Range>& ranges,
                     std::string& problem) {
    return parseRanges(text, fileName, ranges, problem, [](std::string_view first, std::string_view last, Ipv6Range& r) {
        return parseIpv6Text(first, r.first) && parseIpv6Text(last, r.last);
    });
}

AddressRanges readAddressRanges(std::string_view folder) {
    AddressRanges ranges;
    std::string text;
    std::string problem;
    // "/x" and "/x/" both lead to "/x/geoip"; an empty folder leaves the bare file name, relative
    // to the working directory.
    const std::string base = folder.empty() || folder.back() == '/' ? std::string(folder) : std::string(folder) + "/";
    const std::string v4Path = base + std::string(ipv4RangesFileName);
    // Parsing is skipped when reading failed, so problem holds the sentence of the step that
    // failed. The IPv6 file is tried either way, and one bad file leaves the other table usable.
    if (!readWholeFile(v4Path, text, problem) || !parseIpv4Ranges(text, v4Path, ranges.v4, problem)) {
        ranges.problems.push_back(problem);
    }
    const std::string v6Path = base + std::string(ipv6RangesFileName);
    if (!readWholeFile(v6Path, text, problem) || !parseIpv6Ranges(text, v6Path, ranges.v6, problem)) {
        ranges.problems.push_back(problem);
    }
    return ranges;
}

CountryCode countryOfAddress(const AddressRanges& ranges, std::string_view text) {
    if (text.empty()) return noCountryCode;
    // A colon decides the family, since every IPv6 text has one and a dotted quad has none. A host
    // name without a colon goes to parseIpv4Text, fails there and gets noCountryCode.
    if (std::memchr(text.data(), ':', text.size()) == nullptr) {
        uint32_t address = 0;
        return parseIpv4Text(text, address) ? lookupIpv4(ranges, address) : noCountryCode;
    }
    // Without a '%' find returns npos and substr keeps the whole text; "fe80::1%eth0" becomes
    // "fe80::1".
    const std::string_view withoutZone = text.substr(0, text.find('%'));
    Ipv6Address address;
    if (!parseIpv6Text(withoutZone, address)) return noCountryCode;
    if (address.high == 0 && (address.low & ipv4MappedMask) == ipv4MappedPrefix) {
        return lookupIpv4(ranges, static_cast<uint32_t>(address.low & lowWordMask));
    }
    const Ipv6Range* range = rangeHolding(ranges.v6, address);
    return range ? range->country : noCountryCode;
}
