// Shared set-up of the view-model tests: a temporary folder with a copy of a
// fixture log (the filter file is written beside it), a fake host and the
// view model, and short-hands for what a user does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "tests/view/fake_panes.h"

class ViewTest : public ::testing::Test {
public:
    // The tests' own address ranges, never the installed ones.
    ViewTest() : view(host) { view.engine().addressCountries.setFolder(fixturePath("geoip")); }

    // Copies tests/view/fixtures/<name> into the temporary folder; returns its path.
    std::string copyFixture(const std::string& name);
    std::string writeLog(std::string_view content) { return dir.write("access.log", content); }
    void open(const std::string& path) { view.initialUpdate(path, defaultFontSize); }
    void openSite() { open(copyFixture("site.log")); }

    FakePane& names() { return host.pane(PaneId::names); }
    FakePane& types() { return host.pane(PaneId::types); }
    FakePane& report() { return host.pane(PaneId::report); }

    void choose(int16_t number) {
        names().userSelects(number);
        view.chooseReport();
    }
    // Selects the types-pane entry that starts with `prefix`.
    void chooseType(std::string_view prefix) {
        const int32_t at = types().find(prefix);
        ASSERT_GE(at, 0) << "no type entry " << prefix;
        types().userSelects(at);
        view.chooseType();
    }
    // Selects the first report line that starts with `prefix`.
    void selectLine(std::string_view prefix) {
        const int32_t at = report().find(prefix);
        ASSERT_GE(at, 0) << "no report line " << prefix;
        report().userSelects(at);
        view.rememberPosition();
    }
    void doubleClickOn(std::string_view prefix) {
        selectLine(prefix);
        view.doubleClick();
    }
    void command(CommandId id) {
        ASSERT_TRUE(view.commandState(id).enabled) << "command " << static_cast<int>(id) << " disabled";
        view.execute(id);
    }

    TempDir dir;
    FakeHost host;
    ViewModel view;
};
