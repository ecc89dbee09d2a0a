// Reports 0 to 16 of the bundled logs, pinned by a checksum of their text:
// the values were taken from the program as it was before the user agents
// came in, whose outputs of both logs were compared with these byte for
// byte. Any change to what those reports print shows here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <string>

#include "reports/catalog.h"
#include "reports/golden.h"

namespace {

constexpr int pinnedReports = reportFilterListNumber + 1;

struct BundledLog {
    const char* name;
    std::array<uint32_t, pinnedReports> checksums;
};

// CRC-32 of each report's lines (hits, sorted by count, filter on), the load
// time fixed at 1.23 s and the log's folder left out.
const BundledLog bundledLogs[] = {
    {"elastic_apache_logs.log",
     {
      0x5baad61d, 0x3ebac4d3, 0xeafb7aa5, 0xd264a4dc, 0x97e45bdc, 0x0e25b419,
      0xefe3fe7d, 0xefe3fe7d, 0xefe3fe7d, 0xefe3fe7d, 0x5f60bd56, 0xefe3fe7d,
      0x1a8c391b, 0xefe3fe7d, 0x5a5007e6, 0xe7443d02, 0x9a2ece83,
     }},
    {"basjes_hackers-access.log",
     {
      0x5716f23a, 0x662562a9, 0x430ae289, 0xd08029fa, 0x556c651d, 0x1840a54c,
      0xefe3fe7d, 0xefe3fe7d, 0xefe3fe7d, 0xefe3fe7d, 0x90a1635d, 0xefe3fe7d,
      0xb0aec9d7, 0xefe3fe7d, 0xfd919f01, 0x3aa79b32, 0x80049174,
     }},
};

uint32_t checksumOf(const std::string& text) {
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

TEST(BundledLogs, ReportsZeroToSixteenPrintWhatTheyAlwaysPrinted) {
    for (const BundledLog& bundled : bundledLogs) {
        TestSession session;
        TempDir dir;
        runEngine(session.log, copyExample(dir, bundled.name));
        ASSERT_EQ(session.log.error(), "") << bundled.name;
        session.log.load.loadSeconds = 1;
        session.log.load.loadHundredths = 23;
        session.log.load.fileName = bundled.name;
        session.accumulate();
        for (int16_t number = 0; number < pinnedReports; ++number) {
            SCOPED_TRACE(std::string(bundled.name) + " report " + std::to_string(number));
            session.sink.lines.clear();
            runReport(session.request(), number, sortByCount, "*");
            const uint32_t got = checksumOf(session.sink.taggedText());
            if (std::getenv("ZEMBRAT_PRINT_CHECKSUMS")) std::printf("%s %d 0x%08x\n", bundled.name, number, got);
            EXPECT_EQ(got, bundled.checksums[static_cast<size_t>(number)]);
        }
    }
}

}  // namespace
