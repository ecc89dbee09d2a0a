// The error text's bounded copy.
#include "base/diagnostics.h"

#include <algorithm>
#include <cstring>

// Copies a message into the fixed text_ buffer, which report() then reads back for the sink.
void Diagnostics::set(std::string_view message) {
    const size_t n = std::min(message.size(), text_.size() - 1);
    std::memcpy(text_.data(), message.data(), n);
    text_[n] = '\0';
}

void Diagnostics::report(std::string_view message) {
    set(message);
    // Sends the stored copy, so a 3000-byte message reaches the sink as 2047 bytes.
    line(error());
}
