// Absolute log paths, through std::filesystem.
#include "base/paths.h"

#include <filesystem>
#include <system_error>

std::string absoluteLogPath(std::string_view path) {
    namespace fs = std::filesystem;
    if (path.empty() || path == "-") return std::string(path);
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) return std::string(path);
    bool climbs = false;
    for (const fs::path& part : absolute) climbs = climbs || part == "..";
    if (!climbs) absolute = absolute.lexically_normal();
    return absolute.string();
}
