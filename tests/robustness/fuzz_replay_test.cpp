// Replays the fuzzers' seed corpora (fuzz/corpus) and every input the fuzzers
// found (tests/fixtures/robustness/<target>/) through the fuzz targets'
// entry points, with their checks, in the ordinary test build: so the
// sanitizer build of the tests covers them even where clang is absent. A
// broken check aborts with "zembrat fuzz: ..." and the input's name above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/fixtures.h"

// fuzz_log and fuzz_reads take one part of their checks per input when they
// fuzz; here every input goes through all of them.
extern "C" int fuzzLogEveryPass(const uint8_t* data, size_t size);
extern "C" int fuzzReadsEveryComparison(const uint8_t* data, size_t size);
extern "C" int fuzzQueryInput(const uint8_t* data, size_t size);
extern "C" int fuzzFilterInput(const uint8_t* data, size_t size);
extern "C" int fuzzLinesInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

using Entry = int (*)(const uint8_t*, size_t);

// The inputs of one target, in name order: its seeds and the findings of
// the targets named (fuzz_reads also reads what fuzz_log found before the
// two were split).
std::vector<fs::path> inputsOf(std::string_view seeds, std::initializer_list<std::string_view> findings) {
    std::vector<fs::path> folders = {fs::path(ZEMBRAT_FUZZ_CORPUS_DIR) / std::string(seeds)};
    for (const std::string_view target : findings) folders.push_back(fs::path(fixturePath("robustness")) / std::string(target));
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& item : fs::directory_iterator(folder)) {
            if (item.is_regular_file()) files.push_back(item.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void replay(Entry entry, std::string_view seeds, std::initializer_list<std::string_view> findings) {
    const std::vector<fs::path> files = inputsOf(seeds, findings);
    ASSERT_FALSE(files.empty()) << seeds;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::fprintf(stderr, "input %s\n", file.string().c_str());
        const std::string bytes = readFile(file);
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

TEST(FuzzReplay, Logs) { replay(fuzzLogEveryPass, "log", {"fuzz_log"}); }
TEST(FuzzReplay, LogReads) { replay(fuzzReadsEveryComparison, "log", {"fuzz_log", "fuzz_reads"}); }
TEST(FuzzReplay, Queries) { replay(fuzzQueryInput, "query", {"fuzz_query"}); }
TEST(FuzzReplay, FilterFiles) { replay(fuzzFilterInput, "filter", {"fuzz_filter"}); }
TEST(FuzzReplay, LinePaths) { replay(fuzzLinesInput, "log", {"fuzz_lines"}); }

}  // namespace
