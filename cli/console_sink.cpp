// The console's ReportSink and progress bar. The sink holds the lines of the
// report being produced, because the producers may still replace or clear
// earlier lines, and writes them when the report is done; type lines are
// printed in the order of the sorted types pane. After the first failed
// write the output is given up.
#include <algorithm>
#include <cerrno>
#include <string>

#include "cli/console.h"
#include "reports/drill_down.h"

namespace {

constexpr int32_t progressMaximum = 100;
constexpr int barCells = 40;
// The bar's line: the cells between brackets and " 100%".
constexpr int barLineWidth = barCells + 7;

}  // namespace

void ProgressBar::show(int32_t position) {
    if (!enabled_) return;
    position = std::clamp(position, int32_t{0}, progressMaximum);
    if (position == shown_) return;
    shown_ = position;
    const int filled = position * barCells / progressMaximum;
    std::fprintf(stream_, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(barCells - filled), ' ').c_str(),
                 static_cast<int>(position));
    std::fflush(stream_);
    drawn_ = true;
}

void ProgressBar::showBytes(int64_t bytesRead) {
    if (!enabled_) return;
    // The same width as the bar, so that finish() erases it.
    std::fprintf(stream_, "\r%-*s", barLineWidth, (std::to_string(bytesRead) + " bytes read").c_str());
    std::fflush(stream_);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!enabled_ || !drawn_) return;
    // Overwrite the bar with spaces and return to the start of the line.
    std::fprintf(stream_, "\r%s\r", std::string(barLineWidth, ' ').c_str());
    std::fflush(stream_);
    shown_ = -1;
    drawn_ = false;
}

void ConsoleSink::clearReport() { lines_.clear(); }
void ConsoleSink::addLine(std::string_view text) { lines_.emplace_back(text); }
void ConsoleSink::addTaggedLine(std::string_view text, int32_t) { lines_.emplace_back(text); }
void ConsoleSink::replaceLine(int32_t position, std::string_view text) {
    if (position >= 0 && static_cast<size_t>(position) < lines_.size()) {
        lines_[static_cast<size_t>(position)] = std::string(text);
    }
}
void ConsoleSink::clearTypes() { typeLines_.clear(); }
void ConsoleSink::addTypeLine(std::string_view text) { typeLines_.emplace_back(text); }
void ConsoleSink::setProgress(int32_t position) {
    if (progress_ != nullptr) progress_->show(position);
}
void ConsoleSink::setStreamProgress(int64_t bytesRead) {
    if (progress_ != nullptr) progress_->showBytes(bytesRead);
}

void ConsoleSink::write(std::string_view text) {
    if (outputError_ != 0) return;
    std::fwrite(text.data(), 1, text.size(), out_);
    // A failure that left no errno is still a failure.
    if (std::ferror(out_)) outputError_ = errno != 0 ? errno : EIO;
}

void ConsoleSink::writeLine(std::string_view line) {
    write(line);
    write("\n");
}

void ConsoleSink::flushReport() {
    for (const std::string& line : lines_) writeLine(line);
    lines_.clear();
}

std::vector<std::string> ConsoleSink::sortedTypeLines() const {
    std::vector<std::string> sorted = typeLines_;
    // The order of the desktop's types pane.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return typeEntryBefore(a, b); });
    return sorted;
}

void ConsoleSink::flushTypes() {
    for (const std::string& line : sortedTypeLines()) writeLine(line);
}
