// formatCount and its short form: digit groups, the 13-character frame, the
// short form's lost digits, counts beyond 32 bits and the wider text of
// values the frame cannot hold, negative input shown as its magnitude.
#include <gtest/gtest.h>

#include <string>

#include "reports/format.h"

namespace {

TEST(FormatCount, RendersAtLeastThirteenCharactersWithCommas) {
    struct Row {
        int64_t value;
        const char* full;
        const char* shortForm;
    };
    const Row rows[] = {
        {0, "            0", "        0"},
        {7, "            7", "        7"},
        {999, "          999", "      999"},
        {1000, "        1,000", "    1,000"},
        {1234567, "    1,234,567", "1,234,567"},
        {9999999, "    9,999,999", "9,999,999"},
        {12345678, "   12,345,678", "2,345,678"},
        {2147483647, "2,147,483,647", "7,483,647"},
        {2747282740, "2,747,282,740", "7,282,740"},
        {9999999999, "9,999,999,999", "9,999,999"},
        {10000000000, "10,000,000,000", "0,000,000"},
        {99999999999, "99,999,999,999", "9,999,999"},
        {100000000000, "100,000,000,000", "0,000,000"},
        {1000000000000, "1,000,000,000,000", "0,000,000"},
        {INT64_MAX, "9,223,372,036,854,775,807", "4,775,807"},
        {-12, "           12", "       12"},
        {INT32_MIN, "2,147,483,648", "7,483,648"},
        {INT64_MIN, "9,223,372,036,854,775,808", "4,775,808"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const auto text = formatCount(row.value);
        EXPECT_EQ(std::string(text.data()), row.full);
        EXPECT_EQ(shortCountText(text), row.shortForm);
    }
}

}  // namespace
