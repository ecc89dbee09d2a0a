// Set-up helpers of the view-model tests.
#include "tests/view/view_support.h"

#include <filesystem>

std::string ViewTest::copyFixture(const std::string& name) {
    const std::filesystem::path source = std::filesystem::path(ZEMBRAT_VIEW_FIXTURES_DIR) / name;
    return dir.write(name, readFile(source));
}
