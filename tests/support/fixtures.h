// Helpers for tests that need log files: temporary folders that clean up
// after themselves, writing a log, loading it into an engine context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "support/recording_sink.h"

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to a file of that name in the folder; returns its path.
    std::string write(std::string_view name, std::string_view content) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
// Path of a file under tests/fixtures.
std::string fixturePath(std::string_view name);

// Runs the engine on `logPath` with optional option words; the sink records.
void runEngine(EngineContext& ctx, const std::string& logPath,
               std::initializer_list<const char*> options = {});
// Writes `content` as access.log into `dir`, runs the engine on it.
std::string loadLog(EngineContext& ctx, const TempDir& dir, std::string_view content,
                    std::initializer_list<const char*> options = {});

// A combined-format log line of exactly `length` bytes (its LF included),
// lengthened by a padded request path; `serial` varies the client.
std::string lineOfLength(size_t length, int serial = 0);

// The history as text: one entry per item, "{Kind} name".
std::vector<std::string> historyText(const EngineContext& ctx);
// The symbol of a given name and kind name ("{File}"), or -1.
int32_t symbolOf(const EngineContext& ctx, std::string_view name, std::string_view kindName);
// Copies examples/<name> into `dir` (so that the filter file written beside
// it stays out of the source tree); returns the copy's path.
std::string copyExample(const TempDir& dir, std::string_view name);
