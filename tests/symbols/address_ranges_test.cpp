// The address range files: the lookup of addresses at and beside the edges
// of adjacent ranges (IPv4, IPv6, IPv4-mapped IPv6) against a plain scan of
// the ranges, the lines a file may hold and the ones that make it unused,
// the files missing, and a smoke test of the installed files.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "symbols/address_ranges.h"

namespace {

// 1.0.0.0-1.0.0.255 AU, then the adjacent 1.0.1.0-1.0.3.255 CN, then
// 1.0.4.0-1.0.7.255 marked `??`; nothing from 1.0.8.0 on. Out of order, with
// a comment, an empty line and a CRLF line end.
const std::string ipv4Text =
    "# made for the test\n"
    "16777472,16778239,CN\r\n"
    "16777216,16777471,AU\n"
    "\n"
    "16778240,16779263,??\n";
const std::string ipv6Text =
    "# made for the test\n"
    "2001:db8::,2001:db8:0:ffff:ffff:ffff:ffff:ffff,JP\n"
    "2001:db8:1::,2001:db8:1:ffff:ffff:ffff:ffff:ffff,fr\n";

std::string codeText(CountryCode code) {
    if (code == noCountryCode) return "";
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

AddressRanges rangesOf(const std::string& v4, const std::string& v6) {
    TempDir dir;
    dir.write("geoip", v4);
    dir.write("geoip6", v6);
    return readAddressRanges(dir.path().string());
}

TEST(AddressRanges, LooksUpAtAndBesideTheEdgesOfAdjacentRanges) {
    const AddressRanges ranges = rangesOf(ipv4Text, ipv6Text);
    ASSERT_TRUE(ranges.problems.empty()) << ranges.problems.front();
    struct Case {
        const char* address;
        const char* country;  // "" for none
    };
    const Case cases[] = {
        {"0.255.255.255", ""},  // just before the first range
        {"1.0.0.0", "au"},      // first address of a range
        {"1.0.0.255", "au"},    // last address, the next range starts after it
        {"1.0.1.0", "cn"},
        {"1.0.3.255", "cn"},
        {"1.0.4.0", ""},        // a range marked ??
        {"1.0.7.255", ""},
        {"1.0.8.0", ""},        // past the last range
        {"255.255.255.255", ""},
        {"::ffff:1.0.0.7", "au"},  // IPv4-mapped: the IPv4 table
        {"::ffff:1.0.8.1", ""},
        {"::ffff:100:1", "au"},    // the same mapped address in hexadecimal
        {"2001:db7:ffff:ffff:ffff:ffff:ffff:ffff", ""},
        {"2001:db8::", "jp"},
        {"2001:db8:0:ffff:ffff:ffff:ffff:ffff", "jp"},
        {"2001:db8:1::", "fr"},
        {"2001:DB8:1::9", "fr"},
        {"2001:db8:2::", ""},
        {"2001:db8::1%eth0", "jp"},  // a zone index is not part of the address
        {"::1", ""},
        {"", ""},
        {"1.0.0", ""},
        {"1.0.0.256", ""},
        {"www.example.com", ""},
        {"2001:db8::g", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeText(countryOfAddress(ranges, c.address)), c.country) << c.address;
    }
}

// Every edge of every range, and the addresses beside it, found by the
// binary search as a plain scan over the ranges finds them.
TEST(AddressRanges, BinarySearchAgreesWithAPlainScan) {
    const AddressRanges ranges = rangesOf(ipv4Text, ipv6Text);
    ASSERT_EQ(ranges.v4.size(), 3u);
    ASSERT_EQ(ranges.v6.size(), 2u);
    const auto scan = [&](uint32_t address) {
        for (const Ipv4Range& r : ranges.v4) {
            if (r.first <= address && address <= r.last) return r.country;
        }
        return noCountryCode;
    };
    for (const Ipv4Range& r : ranges.v4) {
        for (const uint32_t address : {r.first - 1, r.first, r.first + 1, r.last - 1, r.last, r.last + 1}) {
            in_addr bytes{htonl(address)};
            char text[INET_ADDRSTRLEN];
            ASSERT_NE(inet_ntop(AF_INET, &bytes, text, sizeof text), nullptr);
            EXPECT_EQ(countryOfAddress(ranges, text), scan(address)) << text;
        }
    }
}

TEST(AddressRanges, ALineThatIsNoRangeLeavesTheFileUnused) {
    struct Case {
        const char* name;
        std::string v4;
        std::string v6;
        std::string problem;
    };
    const std::string bad4 = " of the address range file ";
    const Case cases[] = {
        {"two fields", "16777216,16777471\n", ipv6Text, "Line 1"},
        {"not a number", "# c\n1x,16777471,AU\n", ipv6Text, "Line 2"},
        {"beyond 32 bits", "16777216,4294967296,AU\n", ipv6Text, "Line 1"},
        {"last before first", "16777471,16777216,AU\n", ipv6Text, "Line 1"},
        {"three letters", "16777216,16777471,AUS\n", ipv6Text, "Line 1"},
        {"a digit in the code", "16777216,16777471,A1\n", ipv6Text, "Line 1"},
        {"IPv6 text that is none", ipv4Text, "2001:db8::,zz::,JP\n", "Line 1"},
        {"an IPv4 address in the IPv6 file", ipv4Text, "1.0.0.0,1.0.0.255,AU\n", "Line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AddressRanges ranges = rangesOf(c.v4, c.v6);
        ASSERT_EQ(ranges.problems.size(), 1u);
        EXPECT_EQ(ranges.problems[0].rfind(c.problem + bad4, 0), 0u) << ranges.problems[0];
        EXPECT_NE(ranges.problems[0].find("is not \"first,last,CC\"; the file is not used."), std::string::npos);
        const bool v4Bad = c.v6 == ipv6Text;
        EXPECT_EQ(ranges.v4.empty(), v4Bad);
        EXPECT_EQ(ranges.v6.empty(), !v4Bad);
    }
}

TEST(AddressRanges, MissingFilesAreToldAndTheOtherFileServes) {
    TempDir dir;
    AddressRanges none = readAddressRanges((dir.path() / "no such folder").string());
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(none.problems.size(), 2u);
    EXPECT_EQ(none.problems[0], "The address range file " + (dir.path() / "no such folder" / "geoip").string() +
                                    " could not be read: No such file or directory.");
    dir.write("geoip", ipv4Text);
    const AddressRanges v4Only = readAddressRanges(dir.path().string() + "/");
    ASSERT_EQ(v4Only.problems.size(), 1u);
    EXPECT_NE(v4Only.problems[0].find("geoip6 could not be read"), std::string::npos);
    EXPECT_EQ(codeText(countryOfAddress(v4Only, "1.0.1.9")), "cn");
    EXPECT_EQ(codeText(countryOfAddress(v4Only, "2001:db8::")), "");
}

// The installed files (Debian's tor-geoipdb), when there are any: they read
// without a problem into sorted tables. Their contents change with each
// release, so nothing is asked of any one range.
TEST(AddressRanges, InstalledFilesReadWhole) {
    const std::string folder(defaultAddressRangesFolder);
    if (!std::filesystem::exists(folder + "/geoip") || !std::filesystem::exists(folder + "/geoip6")) {
        GTEST_SKIP() << "no range files in " << folder;
    }
    const AddressRanges ranges = readAddressRanges(folder);
    EXPECT_TRUE(ranges.problems.empty()) << ranges.problems.front();
    EXPECT_FALSE(ranges.v4.empty());
    EXPECT_FALSE(ranges.v6.empty());
    EXPECT_TRUE(std::is_sorted(ranges.v4.begin(), ranges.v4.end(),
                               [](const Ipv4Range& a, const Ipv4Range& b) { return a.first < b.first; }));
    EXPECT_TRUE(std::is_sorted(ranges.v6.begin(), ranges.v6.end(),
                               [](const Ipv6Range& a, const Ipv6Range& b) { return a.first < b.first; }));
}

}  // namespace
