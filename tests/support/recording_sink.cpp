// Recording sink used by the engine and report tests.
#include "support/recording_sink.h"

// Empties the report lines alone: type lines, progress and the repaint count stay. The counter
// lets a test see a clear even when there was nothing to remove.
void RecordingSink::clearReport() {
    lines.clear();
    ++clears;
}
void RecordingSink::addLine(std::string_view text) { lines.push_back({std::string(text), 0}); }
void RecordingSink::addTaggedLine(std::string_view text, int32_t tag) {
    lines.push_back({std::string(text), tag});
}
// A position below 0 or past the last line is ignored and leaves no trace. The line keeps its tag:
// {"a", 7} replaced by "b" becomes {"b", 7}.
void RecordingSink::replaceLine(int32_t position, std::string_view text) {
    if (position >= 0 && static_cast<size_t>(position) < lines.size()) {
        lines[static_cast<size_t>(position)].text = std::string(text);
    }
}
void RecordingSink::repaintReport() { ++repaints; }
void RecordingSink::clearTypes() { typeLines.clear(); }
void RecordingSink::addTypeLine(std::string_view text) { typeLines.emplace_back(text); }
void RecordingSink::setProgress(int32_t position) { progress.push_back(position); }

std::string RecordingSink::text() const {
    std::string out;
    for (const auto& line : lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

std::string RecordingSink::taggedText() const {
    std::string out;
    for (const auto& line : lines) {
        // Tag 0 is what addLine() stores, so those lines look as they do in text(); {"x", 3} gives
        // "[3] x".
        if (line.tag != 0) out += "[" + std::to_string(line.tag) + "] ";
        out += line.text;
        out += '\n';
    }
    return out;
}

std::vector<std::string> RecordingSink::texts() const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}
