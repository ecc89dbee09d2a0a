// The cache of a user agent pattern file: its binary form, the identity
// check and the atomic write.
//
// The form: the magic word and the format version, the identity (path,
// size, modification time), then for each of the three lists its count and
// its entries (pattern, flags, the replacements present, the literals, the
// clauses), and the end word. Numbers are little-endian; a string is its length (32 bits)
// and its bytes.
#include "reports/agent_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr std::string_view magicWord = "zembrat agent pattern cache\n";
constexpr std::string_view endWord = "end\n";
// Raise it whenever the form, or what the literals mean, changes.
constexpr uint32_t formatVersion = 1;
constexpr std::string_view cacheFileSuffix = ".agents";
constexpr std::string_view defaultCacheSubfolder = ".cache";
constexpr std::string_view cacheFolderName = "zembrat";
constexpr uint64_t nanosecondsPerSecond = 1'000'000'000;

// Flag bits of an entry.
constexpr uint8_t foldedBit = 1, usableBit = 2, firstReplacementBit = 4;
constexpr unsigned bitsPerByte = 8;

// Neither widths nor field names are recorded in the bytes, so each call here needs a Reader call
// of the same width at the same place in decodeAgentCache().
class Writer {
public:
    void number(uint64_t value, size_t bytes) {
        // Lowest byte first: number(0x0102, 4) appends 02 01 00 00. Bits above the given width are
        // dropped.
        for (size_t i = 0; i < bytes; ++i) out_ += static_cast<char>((value >> (bitsPerByte * i)) & 0xFFu);
    }
    void text(std::string_view s) {
        number(s.size(), sizeof(uint32_t));
        out_ += s;
    }
    void raw(std::string_view s) { out_ += s; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads the form back; each read past the end, or of a length longer than
// what is left, fails the reader for good.
class Reader {
public:
    // The reader keeps only a view, so the bytes must outlive it; text() copies what it returns.
    explicit Reader(std::string_view in) : in_(in) {}
    // After a failure number() gives 0 and text() an empty string, so a caller may read several
    // fields and ask once afterwards.
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && at_ == in_.size(); }

    uint64_t number(size_t bytes) {
        if (!have(bytes)) return 0;
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            // Without the cast to unsigned char, a byte from 0x80 up could be negative and would
            // set all the higher bits of the value.
            value |= uint64_t{static_cast<unsigned char>(in_[at_ + i])} << (bitsPerByte * i);
        }
        at_ += bytes;
        return value;
    }
    std::string text() {
        const uint64_t size = number(sizeof(uint32_t));
        // When the length itself could not be read, size is 0, but have(0) still answers false
        // because the failure sticks.
        if (!have(size)) return {};
        std::string s(in_.substr(at_, size));
        at_ += size;
        return s;
    }
    bool expect(std::string_view word) {
        if (!have(word.size()) || in_.substr(at_, word.size()) != word) return ok_ = false;
        at_ += word.size();
        return true;
    }
    // A count of items each at least `smallest` bytes long.
    uint64_t count(size_t smallest) {
        // Bounding the count by the bytes left keeps a damaged count from making the caller's
        // resize() ask for huge memory: with 30 bytes left and a smallest item of 13, a count of 2
        // passes and 3 fails. Dividing, rather than multiplying n, rules out overflow; `smallest`
        // must not be 0.
        const uint64_t n = number(sizeof(uint32_t));
        if (ok_ && n > (in_.size() - at_) / smallest) ok_ = false;
        return ok_ ? n : 0;
    }

private:
    bool have(uint64_t bytes) {
        // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + bytes could with
        // a huge length.
        if (ok_ && bytes > in_.size() - at_) ok_ = false;
        return ok_;
    }
    std::string_view in_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The smallest entry: an empty pattern, its flags, no literals and no clauses.
constexpr size_t smallestEntry = sizeof(uint32_t) + 1 + sizeof(uint32_t) + sizeof(uint32_t);

}  // namespace

std::optional<AgentPatternsIdentity> agentPatternsIdentity(const std::string& path) {
    struct stat info {};
    // stat() follows symbolic links: a link to a regular file is accepted, with the size and time
    // of its target but the path of the link.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return std::nullopt;
    AgentPatternsIdentity id;
    // Normalized by text alone, without following links, so that "/etc/x/../p.yaml" and
    // "/etc/p.yaml" share one cache file.
    id.path = absolute.lexically_normal().string();
    id.size = static_cast<uint64_t>(info.st_size);
    id.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * static_cast<int64_t>(nanosecondsPerSecond) +
                             static_cast<int64_t>(info.st_mtim.tv_nsec);
    return id;
}

std::string agentCacheFolder() {
    // Taken as it stands, even when empty or relative; an empty result makes readAgentCache() and
    // writeAgentCache() return at once. The std::string is there because getenv() needs a
    // terminated name, which a string_view does not promise.
    if (const char* named = std::getenv(std::string(agentCacheVariable).c_str())) return named;
    const std::filesystem::path sub(cacheFolderName);
    // An empty or relative value is passed over, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        return (std::filesystem::path(xdg) / sub).string();
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return (std::filesystem::path(home) / defaultCacheSubfolder / sub).string();
    }
    return {};
}

// Letters, digits, '-' and '.' stand for themselves, every other byte
// (the '/' first) for '_' and its two hex digits, so that two paths never
// share a name.
std::string agentCacheFile(const std::string& folder, const std::string& patternPath) {
    constexpr std::string_view hex = "0123456789abcdef";
    constexpr unsigned nibble = 4, lowNibble = 0xF;
    std::string name;
    for (const char ch : patternPath) {
        const auto byte = static_cast<unsigned char>(ch);
        // '_' is not plain, as it begins an escape: "/a_b" becomes "_2fa_5fb". Left as it is, a
        // path holding the text "_2f" could get the name of one holding '/'.
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '-' || ch == '.';
        if (plain) {
            name += ch;
        } else {
            name += '_';
            name += hex[byte >> nibble];
            name += hex[byte & lowNibble];
        }
    }
    name += cacheFileSuffix;
    return (std::filesystem::path(folder) / name).string();
}

// The order of the fields here is the form itself; a change to it must be made in
// decodeAgentCache() too and raises formatVersion.
std::string encodeAgentCache(const AgentCache& cache) {
    Writer w;
    w.raw(magicWord);
    w.number(formatVersion, sizeof(uint32_t));
    w.text(cache.identity.path);
    w.number(cache.identity.size, sizeof(uint64_t));
    w.number(static_cast<uint64_t>(cache.identity.modifiedNanoseconds), sizeof(uint64_t));
    for (const std::vector<AgentPattern>& list : cache.lists) {
        w.number(list.size(), sizeof(uint32_t));
        for (const AgentPattern& p : list) {
            w.text(p.pattern);
            // A folded, usable entry with the first and third replacements has flags 1 + 2 + 4 +
            // 16 = 23. The bits tell an absent replacement, which writes nothing more, from an
            // empty one, which writes a length of 0.
            uint8_t flags = (p.folded ? foldedBit : 0) | (p.usable ? usableBit : 0);
            for (size_t i = 0; i < p.replacements.size(); ++i) {
                if (p.replacements[i]) flags |= static_cast<uint8_t>(firstReplacementBit << i);
            }
            w.number(flags, 1);
            for (const std::optional<std::string>& r : p.replacements) {
                if (r) w.text(*r);
            }
            w.number(p.atoms.size(), sizeof(uint32_t));
            for (const std::string& atom : p.atoms) w.text(atom);
            w.number(p.clauses.size(), sizeof(uint32_t));
            for (const std::vector<uint32_t>& clause : p.clauses) {
                w.number(clause.size(), sizeof(uint32_t));
                for (const uint32_t atom : clause) w.number(atom, sizeof(uint32_t));
            }
        }
    }
    w.raw(endWord);
    return w.take();
}

std::optional<AgentCache> decodeAgentCache(std::string_view bytes) {
    Reader r(bytes);
    AgentCache cache;
    // The version is checked before any field whose layout may depend on it. A version cut short
    // reads as 0 and is refused as well.
    if (!r.expect(magicWord) || r.number(sizeof(uint32_t)) != formatVersion) return std::nullopt;
    cache.identity.path = r.text();
    cache.identity.size = r.number(sizeof(uint64_t));
    cache.identity.modifiedNanoseconds = static_cast<int64_t>(r.number(sizeof(uint64_t)));
    // 1 | 2 | 4 * 7 = 31: the last factor has one bit for each of the three replacements, and must
    // grow with that array.
    constexpr uint8_t knownBits = foldedBit | usableBit | (firstReplacementBit * ((1u << 3) - 1));
    for (std::vector<AgentPattern>& list : cache.lists) {
        const uint64_t n = r.count(smallestEntry);
        list.resize(n);
        for (AgentPattern& p : list) {
            p.pattern = r.text();
            const auto flags = static_cast<uint8_t>(r.number(1));
            if ((flags & ~knownBits) != 0) return std::nullopt;
            p.folded = (flags & foldedBit) != 0;
            p.usable = (flags & usableBit) != 0;
            for (size_t i = 0; i < p.replacements.size(); ++i) {
                if ((flags & (firstReplacementBit << i)) != 0) p.replacements[i] = r.text();
            }
            // An atom takes at least the four bytes of its length, a clause at least those of its
            // count.
            p.atoms.resize(r.count(sizeof(uint32_t)));
            for (std::string& atom : p.atoms) atom = r.text();
            p.clauses.resize(r.count(sizeof(uint32_t)));
            for (std::vector<uint32_t>& clause : p.clauses) {
                clause.resize(r.count(sizeof(uint32_t)));
                for (uint32_t& atom : clause) atom = static_cast<uint32_t>(r.number(sizeof(uint32_t)));
                // prepareCandidates() uses these numbers as indices without checking them. An
                // empty clause could be held by no agent, so its pattern would never be tried.
                const bool named = std::all_of(clause.begin(), clause.end(), [&](uint32_t a) { return a < p.atoms.size(); });
                if (clause.empty() || !named) return std::nullopt;
            }
            // Checked once per entry, so a failed read ends the loop here instead of filling the
            // remaining entries with empty values.
            if (!r.ok() || p.atoms.empty() != p.clauses.empty()) return std::nullopt;
        }
    }
    // A failure in the identity or in a list's count, not tested above, is caught here, as are
    // bytes after the end word.
    if (!r.expect(endWord) || !r.atEnd()) return std::nullopt;
    return cache;
}

std::optional<AgentCache> readAgentCache(const std::string& folder, const AgentPatternsIdentity& identity) {
    if (folder.empty()) return std::nullopt;
    std::ifstream in(agentCacheFile(folder, identity.path), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    std::optional<AgentCache> cache = decodeAgentCache(bytes);
    // The file's name depends on the path alone, so a pattern file changed in size or time still
    // finds its old cache and is turned away here; the next write replaces it.
    if (!cache || !(cache->identity == identity)) return std::nullopt;
    return cache;
}

void writeAgentCache(const std::string& folder, const AgentCache& cache) {
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return;
    const std::string file = agentCacheFile(folder, cache.identity.path);
    // mkstemp() fills in the X's in place, hence a string that can be changed. Each writer gets a
    // file of its own, so processes writing at once do not mix their bytes; the last rename wins.
    std::string temporary = file + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    const std::string bytes = encodeAgentCache(cache);
    size_t written = 0;
    while (written < bytes.size()) {
        // write() may take fewer bytes than offered, so the loop goes on from what was taken. An
        // interrupted call is repeated; any other failure leaves `written` short, which the test
        // after the loop sees.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // Closed before the test, so that the descriptor is released after a short write too, and
    // because close() can still report a write error.
    const bool closed = ::close(fd) == 0;
    // The rename is reached only with every byte written and the file closed; otherwise an earlier
    // cache stays in place and the temporary file is removed.
    if (written != bytes.size() || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}
