// Temporary folders and log loading for the tests.
#include "support/fixtures.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// The process id keeps test programs running at the same time apart, the counter keeps folders
// within one program apart: process 4711 gets zembrat-test-4711-0, then zembrat-test-4711-1.
TempDir::TempDir() {
    static std::atomic<int> serial{0};
    path_ = fs::temp_directory_path() /
            ("zembrat-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    // An earlier process with the same id may have left this folder behind if it died before its
    // destructor ran; a missing folder is no error here.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Filter files are left read-only; make everything writable before removal.
    for (auto& item : fs::recursive_directory_iterator(path_, ec)) {
        fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iteration above yields only what lies below the folder, and without write permission on
    // the folder itself its entries could not be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
    const fs::path file = path_ / std::string(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.string();
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike to the caller.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string fixturePath(std::string_view name) {
    return std::string(ZEMBRAT_FIXTURES_DIR) + "/" + std::string(name);
}

void runEngine(EngineContext& ctx, const std::string& logPath,
               std::initializer_list<const char*> options, FILE* dumpStream) {
    // The pointers borrow from logPath and options and hold only during this call; without options
    // the count passed on is 2.
    std::vector<const char*> argv{"zembrat", logPath.c_str()};
    argv.insert(argv.end(), options.begin(), options.end());
    run(ctx, static_cast<int>(argv.size()), argv.data(), dumpStream);
}

// The name is fixed, so a second load into the same folder replaces the first log but leaves the
// folder's other files, such as a filter file, in place.
std::string loadLog(EngineContext& ctx, const TempDir& dir, std::string_view content,
                    std::initializer_list<const char*> options, FILE* dumpStream) {
    const std::string path = dir.write("access.log", content);
    runEngine(ctx, path, options, dumpStream);
    return path;
}

std::vector<std::string> historyText(const EngineContext& ctx) {
    std::vector<std::string> out;
    // Position 0 is unused and historyCount is one past the last item: ten items give a count of
    // 11 and positions 1 to 10.
    for (int32_t i = 1; i < ctx.history.historyCount; ++i) {
        const int32_t s = ctx.history.items[static_cast<size_t>(i)];
        out.push_back(std::string(nameOf(ctx.symbols, entry(ctx.symbols, s).kind)) + " " +
                      std::string(nameOf(ctx.symbols, s)));
    }
    return out;
}

// Scans by index and compares both names, since a name alone need not identify a symbol; the
// lowest matching index wins.
int32_t symbolOf(const EngineContext& ctx, std::string_view name, std::string_view kindName) {
    for (int32_t i = 0; i < ctx.symbols.symbolCount; ++i) {
        if (nameOf(ctx.symbols, i) == name && nameOf(ctx.symbols, entry(ctx.symbols, i).kind) == kindName) return i;
    }
    return -1;
}

std::string copyExample(const TempDir& dir, std::string_view name) {
    const fs::path from = fs::path(ZEMBRAT_EXAMPLES_DIR) / std::string(name);
    const fs::path to = dir.path() / std::string(name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
}

std::string lineOfLength(size_t length, int serial) {
    const std::string head = "10.0.0." + std::to_string(serial % 250) + " - - [10/Oct/1999:13:55:36 -0700] \"GET /";
    const std::string tail = " HTTP/1.0\" 200 2326\n";
    std::string line = head;
    // The length must cover head and tail, or the unsigned subtraction wraps and append throws.
    // With serial 0 they take 48 and 20 bytes, so a length of 100 adds 32 letters.
    line.append(length - head.size() - tail.size(), 'a');
    line += tail;
    return line;
}

std::string gzipped(const std::string& text) {
    // gzip framing: zlib's 15-bit window plus 16.
    constexpr int gzipWindowBits = 15 + 16;
    constexpr int memoryLevel = 8;
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY), Z_OK);
    // A buffer of deflateBound bytes lets the single Z_FINISH call below complete; total_out then
    // gives the length to keep.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string zstdCompressed(const std::string& text) {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    const size_t size = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 1);
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    return out;
}

// The logs the project carries: the examples, the test fixtures and the
// fuzz seeds.
std::vector<std::string> bundledLogs() {
    const fs::path examples(ZEMBRAT_EXAMPLES_DIR);
    std::vector<std::string> logs;
    for (const fs::path& folder : {examples, fs::path(fixturePath("")), examples.parent_path() / "fuzz" / "corpus" / "log"}) {
        for (const auto& file : fs::recursive_directory_iterator(folder)) {
            // Matches ".log" anywhere in the name, so a compressed "access.log.gz" is listed too.
            const std::string name = file.path().filename().string();
            if (file.is_regular_file() && name.find(".log") != std::string::npos) logs.push_back(file.path().string());
        }
    }
    // Directory iteration has no specified order; sorting makes the list repeatable.
    std::sort(logs.begin(), logs.end());
    return logs;
}
