// The one error path of every layer: the error text of the last failed step
// and the message channel that carries load messages and progress to the
// front end.
//
// Contract
// - Success is an empty error text. A step that fails sets the text (cut to
//   errorTextBytes - 1 bytes) and the steps after it are not carried out.
//   Nothing throws.
// - report() also adds the message to the report list; line() adds a line of
//   its own. Without a sink both go nowhere, and the text is still kept.
// - MessageSink is the lowest part of the front end's report sink: the load
//   writes through it only, and never reads anything back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t errorTextBytes = 2048;

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void addLine(std::string_view text) = 0;
    // Position on the scale 0..100; a last report may say 101, which the
    // display clamps.
    virtual void setProgress(int32_t position) = 0;
    // Progress of a stream of unknown length: the bytes read so far.
    virtual void setStreamProgress(int64_t) {}
};

class Diagnostics {
public:
    MessageSink* sink = nullptr;  // where messages go (none: dropped)

    bool failed() const { return text_[0] != '\0'; }
    std::string_view error() const { return text_.data(); }
    void set(std::string_view message);
    void clear() { text_[0] = '\0'; }
    // set() and add the message to the report list.
    void report(std::string_view message);
    void line(std::string_view text) const {
        if (sink != nullptr) sink->addLine(text);
    }
    void progress(int32_t position) const {
        if (sink != nullptr) sink->setProgress(position);
    }
    void streamProgress(int64_t bytesRead) const {
        if (sink != nullptr) sink->setStreamProgress(bytesRead);
    }

private:
    std::array<char, errorTextBytes> text_{};
};
