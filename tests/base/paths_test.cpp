// The absolute path a log is known by: relative paths from the current
// folder, "." segments and doubled separators dropped, ".." kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.h"

namespace {

TEST(AbsoluteLogPath, RelativeAndAbsoluteForms) {
    const std::string here = std::filesystem::current_path().string();
    struct Row {
        const char* given;
        std::string expected;
    };
    const Row rows[] = {
        {"x.log", here + "/x.log"},
        {"logs/x.log", here + "/logs/x.log"},
        {"./logs/./x.log", here + "/logs/x.log"},
        {"logs//x.log", here + "/logs/x.log"},
        {"logs/../x.log", here + "/logs/../x.log"},  // a link named logs may lead elsewhere
        {"/var/log/x.log", "/var/log/x.log"},
        {"/var/./log/x.log", "/var/log/x.log"},
        {"", ""},
        {"-", "-"},    // standard input
        {"./-", here + "/-"},  // a file named -
    };
    for (const Row& row : rows) {
        EXPECT_EQ(absoluteLogPath(row.given), row.expected) << row.given;
    }
}

}  // namespace
