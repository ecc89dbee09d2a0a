// Telling a log's layout from its first lines: where the bracketed time
// stamp falls among the blank-separated fields of each sampled line.
#include "logread/log_layout.h"

#include <array>

namespace {

constexpr char lineFeed = '\n';
constexpr char endOfText = 0x1A;
// The time stamp's place among the fields: after client, identity and user
// in Common and Combined Log Format, one later behind a virtual host, where
// the identity (nearly always '-') is the third field. A user name with a
// blank also puts the time stamp fifth, but after a '-' second field.
constexpr int timeFieldOfCommon = 3;
constexpr int timeFieldBehindHost = 4;
constexpr int identityBehindHost = 2;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The fields of a line up to its time stamp: the index of the first field
// that starts with '[' (-1: none) and whether field `identity` is a lone '-'.
struct LineStart {
    int timeField = -1;
    bool dashAt[timeFieldBehindHost] = {};
};

LineStart lineStartOf(std::string_view line) {
    LineStart start;
    int field = -1;
    size_t fieldStart = 0;
    bool inField = false;
    for (size_t i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || isBlank(line[i]);
        if (blank) {
            if (inField && field < timeFieldBehindHost) {
                start.dashAt[field] = i - fieldStart == 1 && line[fieldStart] == '-';
            }
            inField = false;
            continue;
        }
        if (!inField) {
            inField = true;
            fieldStart = i;
            ++field;
            if (line[i] == '[') {
                start.timeField = field;
                return start;
            }
        }
    }
    return start;
}

}  // namespace

LineLayout detectLayout(std::string_view bytes) {
    if (const size_t end = bytes.find(endOfText); end != std::string_view::npos) bytes = bytes.substr(0, end);
    int common = 0;
    int behindHost = 0;
    int sampled = 0;
    size_t start = 0;
    while (sampled < layoutSampleLines) {
        const size_t end = bytes.find(lineFeed, start);
        if (end == std::string_view::npos) break;  // a cut line tells nothing
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        ++sampled;
        const LineStart fields = lineStartOf(line);
        if (fields.timeField == timeFieldOfCommon) ++common;
        if (fields.timeField == timeFieldBehindHost && fields.dashAt[identityBehindHost]) ++behindHost;
    }
    LineLayout layout;
    if (behindHost > common) layout.prefixFields = 1;
    return layout;
}
