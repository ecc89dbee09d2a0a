// The checking sink, the scratch folder, the small tables and the small file
// helpers that the fuzz targets share (see fuzz_support.h).
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Only this beginning of a line is compared in pageWasCut, so whatever follows it may vary.
constexpr std::string_view lengthLimitLine = "* Length limit reached at ";

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        path = fs::temp_directory_path() / ("zembrat-fuzz-" + std::to_string(getpid()));
        // A run that ends in std::abort skips the destructor, so a folder left under the same
        // process number is emptied before it is used again.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // A folder comes up before its entries are listed, so the added owner rights already hold
        // when the walk goes down into it and when remove_all deletes its contents.
        for (auto& item : fs::recursive_directory_iterator(path, ec)) {
            fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path, ec);
    }
};

}  // namespace

void fuzzFailure(std::string_view what) {
    std::fprintf(stderr, "zembrat fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

const fs::path& scratchFolder() {
    // Built by the first call and destroyed at a normal exit; later calls return the same path
    // without emptying the folder again.
    static ScratchFolder folder;
    return folder.path;
}

void writeBytes(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffered bytes, so a write that fails only then still shows in the check
    // below.
    out.close();
    fuzzCheck(static_cast<bool>(out), "cannot write a scratch file");
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened gives an empty string, just as an empty file does; the caller
    // is not told which it was.
    content << in.rdbuf();
    return content.str();
}

void removeFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

EngineLimits smallLimits(bool fixed) {
    EngineLimits l;
    // With 349 symbols preloaded, 91 places remain for those of the log.
    l.maxSymbols = 440;  // 349 preloaded
    l.nameSpaceBytes = 2500;
    l.hashSlots = 880;
    l.historyItems = 100;
    l.windowBytes = 600;
    l.refillMargin = 100;
    l.reportListEntries = 30;
    l.dayListDays = 3;
    l.fixed = fixed;
    return l;
}

bool CheckingSink::pageWasCut() const {
    // Lines from used_ onwards are left over from a longer earlier report, and one of them may
    // hold the limit text.
    for (size_t i = 0; i < used_; ++i) {
        if (lines_[i].starts_with(lengthLimitLine)) return true;
    }
    return false;
}

void CheckingSink::addLine(std::string_view text) {
    fuzzCheck(text.find('\n') == std::string_view::npos, "a report line holds a line feed");
    // After a report of five lines and a begin(), the next five lines overwrite the old strings
    // and the sixth is appended; used_ never exceeds the vector's size.
    if (used_ < lines_.size()) {
        lines_[used_].assign(text);
    } else {
        lines_.emplace_back(text);
    }
    ++used_;
}

void CheckingSink::addTaggedLine(std::string_view text, int32_t tag) {
    fuzzCheck(tag >= 0 && tag < ctx_.symbols.symbolCount, "a line tag is no symbol index");
    addLine(text);
}

void CheckingSink::replaceLine(int32_t position, std::string_view text) {
    // The bound is used_, not the vector's size, as a leftover line would otherwise pass for one
    // of this report.
    fuzzCheck(position >= 0 && static_cast<size_t>(position) < used_,
              "replaceLine names a line the report does not have");
    fuzzCheck(text.find('\n') == std::string_view::npos, "a replaced line holds a line feed");
    lines_[static_cast<size_t>(position)].assign(text);
}

void CheckingSink::addTypeLine(std::string_view text) {
    fuzzCheck(text.find('\n') == std::string_view::npos, "a type line holds a line feed");
}

void CheckingSink::setProgress(int32_t position) {
    fuzzCheck(position >= 0, "negative progress");
}

std::vector<std::string> filterFileNames(std::string_view text) {
    std::vector<std::string> names;
    if (const size_t stop = text.find('\x1a'); stop != std::string_view::npos) text = text.substr(0, stop);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view name = text.substr(0, end);
        // A line feed at the very end leaves nothing to read and so adds no empty name, while an
        // empty line in between does: "a\r\n\nb\n" gives "a", "" and "b".
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        names.emplace_back(name);
    }
    return names;
}

std::string gzipBytes(const uint8_t* data, size_t size) {
    // gzip framing: zlib's 15-bit window plus 16.
    constexpr int gzipWindowBits = 15 + 16;
    constexpr int memoryLevel = 8;
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        fuzzFailure("zlib could not start");
    }
    // The bound holds for the settings just given to the stream, so it is asked for after
    // deflateInit2; with that much room a single Z_FINISH call completes the member.
    std::string out(deflateBound(&stream, static_cast<uLong>(size)), '\0');
    stream.next_in = const_cast<Bytef*>(data);
    // zlib counts its input in a uInt, so the size must fit in one.
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) fuzzFailure("zlib could not compress");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

bool startsCompressed(const uint8_t* data, size_t size) {
    constexpr uint8_t gzip[] = {0x1F, 0x8B};
    constexpr uint8_t zstd[] = {0x28, 0xB5, 0x2F, 0xFD};
    // The length is tested first, so memcmp never reads past a short input; a lone 0x1F counts as
    // not compressed.
    return (size >= sizeof gzip && std::memcmp(data, gzip, sizeof gzip) == 0) ||
           (size >= sizeof zstd && std::memcmp(data, zstd, sizeof zstd) == 0);
}
