// The drill-down rules the desktop view and the console program share: the
// filter goes off only for an item of the filter list with the filter on,
// only a line that starts with the mark continues a history, and the types
// list sorts without regard to case but in a fixed order.
#include <gtest/gtest.h>

#include "reports/drill_down.h"

namespace {

TEST(drillDown, OnlyTheFilterListWithTheFilterOnTurnsItOff) {
    struct Row {
        int16_t report;
        int16_t filterOn;
        bool turnsOff;
    };
    const Row rows[] = {
        {reportFilterListNumber, 1, true},
        {reportFilterListNumber, 0, false},
        {reportKeywordsNumber, 1, false},
        {reportWebFilesNumber, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "report " << row.report << " filter " << row.filterOn);
        ReportSettings settings;
        settings.filterOn = row.filterOn;
        EXPECT_EQ(filterOffForFilterList(row.report, settings), row.turnsOff);
        EXPECT_EQ(settings.filterOn, row.turnsOff ? 0 : row.filterOn);
    }
}

TEST(drillDown, OnlyTheMarkAtTheStartContinuesAHistory) {
    EXPECT_TRUE(continuesHistory("* Length limit reached at 1000 lines, double click here to see more ..."));
    EXPECT_TRUE(continuesHistory("*"));
    EXPECT_FALSE(continuesHistory(" * Length limit"));
    EXPECT_FALSE(continuesHistory("/*----------------- End of History Report -----------------*/ "));
    EXPECT_FALSE(continuesHistory(""));
}

TEST(drillDown, TypesSortIgnoringCase) {
    EXPECT_TRUE(typeEntryBefore("*\t(all)", ".gif\t1"));
    EXPECT_TRUE(typeEntryBefore(".GIF\t1", ".html\t2"));
    EXPECT_TRUE(typeEntryBefore(".gif\t1", ".HTML\t2"));
    EXPECT_TRUE(typeEntryBefore("de", "de\t1"));
    EXPECT_TRUE(typeEntryBefore("DE\t1", "de\t1"));
    EXPECT_FALSE(typeEntryBefore("de\t1", "DE\t1"));
    EXPECT_FALSE(typeEntryBefore("uk\t1", "uk\t1"));
    // Letters fold before they are compared with the bytes between the
    // cases: '_' (0x5F) sorts after 'z' folded to 'Z' (0x5A).
    EXPECT_TRUE(typeEntryBefore("z", "_"));
    EXPECT_TRUE(typeEntryBefore("Z", "_"));
}

}  // namespace
