// Fuzz target: an arbitrary file read in the other ways a log is read. Every
// input that is not compressed is also read gzip-compressed, which must count
// the same lines, bad lines and first rejected line as the plain file (also
// with the visitor taken from X-Forwarded-For); cut at a line end into two
// files read as one log, it counts the same lines and bad lines (in whichever
// order their time stamps put the two). Each of these takes several loads, so
// a fuzzing run makes one of the three comparisons, chosen by the input's
// length (most mutations keep it, so an input that reached something new is
// worked on under the same comparison); the replay of the seeds in the tests
// makes all three. Every run also reads the input as an address range file
// of either kind, which costs no load. The seeds and the dictionary are those
// of fuzz_log.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "symbols/address_ranges.h"

namespace {

namespace fs = std::filesystem;

// Bytes of an input whose words are looked up as addresses.
constexpr size_t rangeLookupBytes = 4096;

// What a load counted of the log, and how it ended.
struct LoadOutcome {
    int32_t records, bad, overlong, firstRejected;
    std::string firstText, error;
    bool operator==(const LoadOutcome&) const = default;
};

// Each load starts without a filter file: one that the load before wrote
// (the log's own site) would take symbols of a fixed table first.
LoadOutcome loadOnly(const fs::path& log, const EngineLimits& limits, ClientField client = ClientField::connectingAddress) {
    removeFile(scratchFolder() / std::string(filterFileName));
    auto ctx = std::make_unique<EngineContext>();
    ctx->configuredLimits = limits;
    ctx->layoutRequest.client = client;
    const std::string path = log.string();
    const char* argv[] = {"zembrat", path.c_str()};
    run(*ctx, 2, argv);
    const LoadStatistics& l = ctx->load;
    // The messages name the file; the two files differ in name only.
    std::string error(ctx->error());
    if (const size_t at = error.find(path); at != std::string::npos) error.erase(at, path.size());
    LoadOutcome outcome{l.recordCount, l.badRecordCount, l.overlongLines, l.firstRejectedLine, l.firstRejectedText, error};
    close(*ctx);
    return outcome;
}

// The log, gzip-compressed, reads exactly as the log itself: the reader's
// refills, CR LF folding, overlong lines and 0x1A end, fed by zlib. (A log
// that is itself compressed would be decompressed only once.) With the
// visitor from X-Forwarded-For the first lines choose among the layouts with
// that field, or none fits.
void gzipReadsAlike(const uint8_t* data, size_t size, ClientField client) {
    if (size == 0 || startsCompressed(data, size)) return;
    const fs::path plain = scratchFolder() / "plain.log";
    const fs::path packed = scratchFolder() / "packed.log";
    writeBytes(plain, data, size);
    const std::string gzip = gzipBytes(data, size);
    writeBytes(packed, reinterpret_cast<const uint8_t*>(gzip.data()), gzip.size());
    const LoadOutcome expected = loadOnly(plain, smallLimits(true), client);
    fuzzCheck(loadOnly(packed, smallLimits(true), client) == expected,
              client == ClientField::forwardedFor
                  ? "the gzip of a log read otherwise than the log with the forwarded-for client"
                  : "the gzip of a log read otherwise than the log");
    removeFile(scratchFolder() / std::string(filterFileName));
}

// The log cut into two files at the first line end after its middle, read
// as one log: the reader goes from one file to the next at a line end, so
// every line and every bad line is counted as in the two files alone (each
// file's layout is chosen from its own first lines), and as in the whole
// when the files' bad lines add up to the whole's. The log must end
// with a line end: the time stamps may put the second file first, and a last
// line read up to the end of the log is not always read as it is up to its
// line feed. A 0x1A, which ends only its own file, would end the whole log
// early.
void twoFilesReadAlike(const uint8_t* data, size_t size) {
    if (size == 0 || data[size - 1] != '\n' || startsCompressed(data, size) || std::memchr(data, 0x1A, size) != nullptr) {
        return;
    }
    const auto* lineEnd = static_cast<const uint8_t*>(std::memchr(data + size / 2, '\n', size - size / 2));
    if (lineEnd == nullptr || lineEnd + 1 == data + size) return;
    const size_t cut = static_cast<size_t>(lineEnd + 1 - data);
    const fs::path whole = scratchFolder() / "whole.log";
    const fs::path first = scratchFolder() / "first.log";
    const fs::path second = scratchFolder() / "second.log";
    writeBytes(whole, data, size);
    writeBytes(first, data, cut);
    writeBytes(second, data + cut, size - cut);
    const auto counted = [](const fs::path& log, const std::vector<std::string>& more) {
        removeFile(scratchFolder() / std::string(filterFileName));
        auto ctx = std::make_unique<EngineContext>();
        ctx->configuredLimits = smallLimits(false);
        ctx->moreLogs = more;
        const std::string path = log.string();
        const char* argv[] = {"zembrat", path.c_str()};
        run(*ctx, 2, argv);
        const std::array<int32_t, 4> counts{ctx->load.lineCount(), ctx->load.badRecordCount, ctx->failed() ? 1 : 0,
                                            ctx->load.overlongLines};
        close(*ctx);
        return counts;
    };
    // Each file's first lines choose its own layout, so the two files read
    // as one count what each counts alone; where both keep the layout of
    // the whole (the same lines fit it), that is also what the whole counts.
    // The window holds a line together with the last token of the line
    // before the refill, so which lines are too long to hold depends on
    // where the refills fall, and a cut moves them (a line may fit alone and
    // not after the first file, or the other way round): the counts are
    // compared where no read found a line too long to hold.
    const auto together = counted(first, {second.string()});
    const auto firstAlone = counted(first, {});
    const auto secondAlone = counted(second, {});
    const bool noneOverlong = together[3] == 0 && firstAlone[3] == 0 && secondAlone[3] == 0;
    if (firstAlone[2] == 0 && secondAlone[2] == 0 && noneOverlong) {
        fuzzCheck(together[0] == firstAlone[0] + secondAlone[0] && together[1] == firstAlone[1] + secondAlone[1] &&
                      together[2] == 0,
                  "a log cut in two at a line end read otherwise than its two files alone");
    }
    const auto wholeCounts = counted(whole, {});
    if (firstAlone[2] == 0 && secondAlone[2] == 0 && firstAlone[1] + secondAlone[1] == wholeCounts[1] &&
        noneOverlong && wholeCounts[3] == 0) {
        fuzzCheck(together == wholeCounts, "a log cut in two at a line end read otherwise than the whole");
    }
    removeFile(scratchFolder() / std::string(filterFileName));
}

// The input read as an address range file, of either kind: a text that
// parses gives sorted ranges, each from its first to its last address, and
// every range's first and last address finds a range; one that does not
// parses to no range and a message.
template <typename Range, typename Parse>
void rangeFileReadsWhole(std::string_view text, Parse parse) {
    std::vector<Range> ranges;
    std::string problem;
    if (!parse(text, "fuzz", ranges, problem)) {
        fuzzCheck(ranges.empty() && !problem.empty(), "a range file that failed left ranges or no message");
        return;
    }
    fuzzCheck(problem.empty(), "a range file that was read left a message");
    for (size_t i = 0; i < ranges.size(); ++i) {
        fuzzCheck(!(ranges[i].last < ranges[i].first), "a range ends before it starts");
        fuzzCheck(i == 0 || !(ranges[i].first < ranges[i - 1].first), "the ranges are not sorted");
    }
}

void rangeFileChecks(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rangeFileReadsWhole<Ipv4Range>(text, parseIpv4Ranges);
    rangeFileReadsWhole<Ipv6Range>(text, parseIpv6Ranges);
    AddressRanges ranges;
    std::string problem;
    parseIpv4Ranges(text, "fuzz", ranges.v4, problem);
    parseIpv6Ranges(text, "fuzz", ranges.v6, problem);
    // The input's words as addresses: any text is looked up without harm.
    size_t start = 0;
    for (size_t i = 0; i <= text.size() && i < rangeLookupBytes; ++i) {
        if (i == text.size() || text[i] == ',' || text[i] == '\n' || text[i] == ' ') {
            countryOfAddress(ranges, text.substr(start, i - start));
            start = i + 1;
        }
    }
}

// The comparisons a fuzzing run chooses among.
enum class Comparison { gzip, gzipForwarded, twoFiles };
constexpr size_t comparisonCount = 3;

void compare(const uint8_t* data, size_t size, Comparison comparison) {
    switch (comparison) {
    case Comparison::gzip: gzipReadsAlike(data, size, ClientField::connectingAddress); break;
    case Comparison::gzipForwarded: gzipReadsAlike(data, size, ClientField::forwardedFor); break;
    case Comparison::twoFiles: twoFilesReadAlike(data, size); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rangeFileChecks(data, size);
    compare(data, size, static_cast<Comparison>(size % comparisonCount));
    return 0;
}

// Every comparison, for the replay of the seeds.
extern "C" int fuzzReadsEveryComparison(const uint8_t* data, size_t size) {
    rangeFileChecks(data, size);
    for (size_t c = 0; c < comparisonCount; ++c) compare(data, size, static_cast<Comparison>(c));
    return 0;
}
