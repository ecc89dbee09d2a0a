// Log reading through a log format: a byte source that reads another one
// line by line and hands each line that fits the format on as the line of
// Combined Log Format that holds the fields the engine reads (see
// logread/log_format.h), so the built-in grammar and field actions read it.
//
// Contract
// - A line that does not fit the format, a line holding a 0x1A byte, a last
//   line without its line end and a line longer than the source's line
//   buffer are handed on as they are (the grammar then judges them), so a
//   rejected line is shown as it was read.
// - Progress is the inner source's; the length is unknown before the end
//   (the lines change length); logBytes() is the inner source's bytes read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logread/byte_source.h"
#include "logread/log_format.h"

class MappedSource final : public ByteSource {
public:
    MappedSource(std::unique_ptr<ByteSource> inner, const LogFormat& format, ClientField client);

    int64_t knownLength() const override { return -1; }
    int64_t progressDone() const override { return inner_->progressDone(); }
    int64_t progressTotal() const override { return inner_->progressTotal(); }
    int64_t logBytes(int64_t) const override { return innerBytes_; }

private:
    int64_t readContent(uint8_t* to, int64_t length) override;
    // Hands on the next line: written at `to` when it is converted and
    // `room` holds it (returns its length), else left in pending_ (returns
    // 0); -1 on a read error.
    int64_t nextLine(uint8_t* to, int64_t room);

    std::unique_ptr<ByteSource> inner_;
    LogFormat format_;
    FieldMap map_;
    ClientField client_;
    std::vector<uint8_t> raw_;
    size_t rawStart_ = 0;
    size_t rawEnd_ = 0;
    bool innerEnded_ = false;
    bool passingLongLine_ = false;  // handing on a line longer than raw_ to its end
    std::vector<std::string_view> values_;
    std::string pending_;
    size_t pendingStart_ = 0;
    int64_t innerBytes_ = 0;
};
