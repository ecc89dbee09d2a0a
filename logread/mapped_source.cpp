// The byte source that reads a log through its format: raw lines from the
// inner source, each one that fits written again as a line of Combined Log
// Format.
#include "logread/mapped_source.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t carriageReturn = 0x0D;
constexpr uint8_t endOfText = 0x1A;
// Raw bytes held at once: longer lines are handed on as they are.
constexpr size_t rawBufferBytes = 256 * 1024;
// A converted line is a little longer than its fields; reserved once.
constexpr size_t lineReserve = 4096;

}  // namespace

MappedSource::MappedSource(std::unique_ptr<ByteSource> inner, const LogFormat& format, ClientField client)
    : ByteSource(-1, false, inner->kind(), inner->progressTotal()), inner_(std::move(inner)), format_(format),
      map_(fieldMapOf(format_)), client_(client), raw_(rawBufferBytes) {
    compression_ = inner_->compression();
    pending_.reserve(lineReserve);
    values_.reserve(format_.fields.size());
}

int64_t MappedSource::readContent(uint8_t* to, int64_t length) {
    int64_t delivered = 0;
    while (delivered < length) {
        if (pendingStart_ < pending_.size()) {
            const size_t take = std::min(pending_.size() - pendingStart_, static_cast<size_t>(length - delivered));
            std::memcpy(to + delivered, pending_.data() + pendingStart_, take);
            pendingStart_ += take;
            delivered += static_cast<int64_t>(take);
            continue;
        }
        if (innerEnded_ && rawStart_ == rawEnd_) break;
        const int64_t written = nextLine(to + delivered, length - delivered);
        if (written < 0) return -1;
        delivered += written;
    }
    return delivered;
}

int64_t MappedSource::nextLine(uint8_t* to, int64_t room) {
    pending_.clear();
    pendingStart_ = 0;
    for (;;) {
        const uint8_t* const begin = raw_.data() + rawStart_;
        const auto* lf = static_cast<const uint8_t*>(std::memchr(begin, lineFeed, rawEnd_ - rawStart_));
        if (lf != nullptr) {
            const size_t lineBytes = static_cast<size_t>(lf - begin) + 1;
            std::string_view line(reinterpret_cast<const char*>(begin), lineBytes - 1);
            rawStart_ += lineBytes;
            innerBytes_ += static_cast<int64_t>(lineBytes);
            if (!line.empty() && static_cast<uint8_t>(line.back()) == carriageReturn) line.remove_suffix(1);
            const bool asItIs = passingLongLine_ || line.find(static_cast<char>(endOfText)) != std::string_view::npos ||
                                !splitLine(format_, line, values_);
            passingLongLine_ = false;
            if (asItIs) {
                pending_.assign(reinterpret_cast<const char*>(begin), lineBytes);
            } else if (static_cast<int64_t>(combinedLineBound(values_)) <= room) {
                char* const start = reinterpret_cast<char*>(to);
                return writeCombinedLine(map_, values_, client_, start) - start;
            } else {
                writeCombinedLine(map_, values_, client_, pending_);
            }
            return 0;
        }
        if (innerEnded_) {
            // The last line without its line end goes on as it is.
            pending_.assign(reinterpret_cast<const char*>(begin), rawEnd_ - rawStart_);
            innerBytes_ += static_cast<int64_t>(rawEnd_ - rawStart_);
            rawStart_ = rawEnd_;
            return 0;
        }
        if (rawStart_ > 0) {
            std::memmove(raw_.data(), begin, rawEnd_ - rawStart_);
            rawEnd_ -= rawStart_;
            rawStart_ = 0;
        }
        if (rawEnd_ == raw_.size()) {
            // A line longer than the buffer: handed on as it is, to its end.
            pending_.assign(reinterpret_cast<const char*>(raw_.data()), rawEnd_);
            innerBytes_ += static_cast<int64_t>(rawEnd_);
            rawStart_ = rawEnd_ = 0;
            passingLongLine_ = true;
            return 0;
        }
        const int64_t want = static_cast<int64_t>(raw_.size() - rawEnd_);
        const int64_t got = inner_->read(raw_.data() + rawEnd_, want);
        if (got < 0) {
            error_ = inner_->error();
            return -1;
        }
        rawEnd_ += static_cast<size_t>(got);
        if (got < want) innerEnded_ = true;
    }
}
