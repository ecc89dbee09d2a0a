// Golden report fixtures: a fixture log under tests/fixtures/reports is
// copied into a temporary folder (its filter file is written there, never
// into the source tree), loaded and accumulated; a report's lines are then
// compared with a text file that holds them exactly, one per line, a tagged
// line written as "[tag] text". Set ZEMBRAT_UPDATE_GOLDEN=1 to rewrite the
// expected files from the current output (then read the diff).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "support/fixtures.h"

// A fixture log loaded into a session of its own.
struct LoadedLog : TestSession {
    TempDir dir;
    std::string logPath;
};

inline void resetSink(RecordingSink& sink) {
    sink.lines.clear();
    sink.typeLines.clear();
    sink.progress.clear();
    sink.repaints = 0;
    sink.clears = 0;
}

// Loads tests/fixtures/reports/<logName> with the settings `prepare` sets,
// accumulates, and empties the sink.
template <typename Prepare>
std::unique_ptr<LoadedLog> loadReportFixture(std::string_view logName, Prepare prepare) {
    auto loaded = std::make_unique<LoadedLog>();
    loaded->logPath = loaded->dir.write(logName, readFile(fixturePath("reports/" + std::string(logName))));
    runEngine(loaded->log, loaded->logPath);
    EXPECT_EQ(loaded->log.error(), "") << logName;
    // The test's own address ranges, never the installed ones.
    loaded->log.addressCountries.setFolder(fixturePath("geoip"));
    prepare(loaded->settings);
    loaded->accumulate();
    resetSink(loaded->sink);
    return loaded;
}

inline std::unique_ptr<LoadedLog> loadReportFixture(std::string_view logName) {
    return loadReportFixture(logName, [](ReportSettings&) {});
}

// Replaces every "{log}" of the expected text by the loaded log's path.
inline std::string withLogPath(std::string text, const std::string& logPath) {
    const std::string marker = "{log}";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + logPath.size())) {
        text.replace(at, marker.size(), logPath);
    }
    return text;
}

// Compares the recorded report with tests/fixtures/reports/<expectedName>.
inline void expectGolden(const LoadedLog& loaded, const std::string& expectedName) {
    const std::string path = fixturePath("reports/" + expectedName);
    const std::string actual = loaded.sink.taggedText();
    const std::string& logPath = loaded.logPath;
    if (std::getenv("ZEMBRAT_UPDATE_GOLDEN")) {
        std::string stored = actual;
        for (size_t at = stored.find(logPath); at != std::string::npos; at = stored.find(logPath, at)) {
            stored.replace(at, logPath.size(), "{log}");
        }
        std::ofstream(path, std::ios::binary) << stored;
        return;
    }
    EXPECT_EQ(actual, withLogPath(readFile(path), logPath)) << "expected lines: " << path;
}

// The type lines as one text, one per line.
inline std::string typeLinesText(const RecordingSink& sink) {
    std::string text;
    for (const auto& line : sink.typeLines) text += line + "\n";
    return text;
}
