// Country ranges of IP addresses: the two range files of a folder (`geoip`
// for IPv4, `geoip6` for IPv6), read into sorted tables, and the lookup of
// one address text in them.
//
// Contract
// - A range file is text: lines `first,last,CC`, where first and last are
//   the range's first and last address (IPv4 as a decimal integer, IPv6 in
//   its text form) and CC is a two-letter country code or `??` for none.
//   Lines that start with '#' and empty lines are passed over; a line end
//   may be "\r\n". Any other line is an error naming the file and the line,
//   and the file is then not used (its table is left empty).
// - The tables are sorted by first address; a file that is out of order is
//   sorted after the read. Where ranges overlap, the lookup finds the one
//   with the greatest first address not above the address.
// - readAddressRanges never throws for a missing or unreadable file: each
//   file that could not be used leaves one sentence in `problems`.
// - The lookup reads the text of an IPv4 address (dotted quad), of an IPv6
//   address (any text form inet_pton takes, a zone index after '%' ignored)
//   and of an IPv4-mapped IPv6 address (::ffff:a.b.c.d, looked up in the
//   IPv4 table). It returns noCountryCode for a text that is no address,
//   an address in no range and a range marked `??`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A country code as its two lower-case letters, the first in the high byte.
using CountryCode = uint16_t;
inline constexpr CountryCode noCountryCode = 0;

// "de" for 'd' << 8 | 'e'.
constexpr CountryCode countryCodeOf(char first, char second) {
    return static_cast<CountryCode>((static_cast<unsigned char>(first) << 8) | static_cast<unsigned char>(second));
}

struct Ipv6Address {
    uint64_t high = 0;
    uint64_t low = 0;
    auto operator<=>(const Ipv6Address&) const = default;
};

struct Ipv4Range {
    uint32_t first;
    uint32_t last;
    CountryCode country;
};

struct Ipv6Range {
    Ipv6Address first;
    Ipv6Address last;
    CountryCode country;
};

struct AddressRanges {
    std::vector<Ipv4Range> v4;
    std::vector<Ipv6Range> v6;
    std::vector<std::string> problems;  // one sentence per file not used
    bool empty() const { return v4.empty() && v6.empty(); }
};

// Where the range files are read from unless the user names another folder.
inline constexpr std::string_view defaultAddressRangesFolder = "/usr/share/tor";
inline constexpr std::string_view ipv4RangesFileName = "geoip";
inline constexpr std::string_view ipv6RangesFileName = "geoip6";

// Reads `folder`/geoip and `folder`/geoip6.
AddressRanges readAddressRanges(std::string_view folder);

// The ranges of one file's text; `fileName` only names the file in the
// message. False (and `problem` set, `ranges` emptied) on a line that is not
// a range.
bool parseIpv4Ranges(std::string_view text, std::string_view fileName, std::vector<Ipv4Range>& ranges,
                     std::string& problem);
bool parseIpv6Ranges(std::string_view text, std::string_view fileName, std::vector<Ipv6Range>& ranges,
                     std::string& problem);

// The country of the address `text` (see the contract).
CountryCode countryOfAddress(const AddressRanges& ranges, std::string_view text);
