// The sentence on a load's rejected lines, and the escaping that keeps a
// quoted log line on one line.
#include "reports/load_outcome.h"

#include <array>
#include <cstdio>

#include "logread/log_input.h"

namespace {

constexpr unsigned char firstPrintable = 0x20;
constexpr unsigned char deleteByte = 0x7F;

// Line `line` of the load as the user finds it: its number, and in a load
// of several files the number in its file and the file.
std::string lineOfFile(const LoadStatistics& load, int32_t line) {
    if (load.filePaths.size() <= 1) return std::to_string(line);
    const size_t file = fileOfLine(load.fileFirstLines, line);
    return std::to_string(line - load.fileFirstLines[file] + 1) + " of " + load.filePaths[file];
}

}  // namespace

std::string escapedLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < firstPrintable || byte == deleteByte) {
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", static_cast<unsigned>(byte));
            out += hex.data();
        } else {
            out += c;
        }
    }
    return out;
}

std::string rejectedLinesMessage(const LoadStatistics& load) {
    if (load.badRecordCount <= 0 || load.firstRejectedLine <= 0) return {};
    return std::to_string(load.badRecordCount) + " of " + std::to_string(load.lineCount()) +
           (load.mapped ? " lines were not in the log's format; the first is line "
                        : " lines were not in Common or Combined Log Format; the first is line ") +
           lineOfFile(load, load.firstRejectedLine) + ": " + escapedLine(load.firstRejectedText);
}

std::string moreFilesNote(const LoadStatistics& load) {
    if (load.filePaths.size() <= 1) return {};
    const size_t more = load.filePaths.size() - 1;
    return " (and " + std::to_string(more) + (more == 1 ? " more file)" : " more files)");
}
