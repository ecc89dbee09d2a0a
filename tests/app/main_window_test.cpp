// The main window on the offscreen platform with a private profile: stored
// placement (the outer rectangle) and font size, the menu bar and its
// actions, check marks applied when a menu opens, the pop-up menu, the status
// bar's panes and lock keys, the recent-file list, dropped files, Ctrl+S,
// Close and the About box.
#include <QApplication>
#include <QDateEdit>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "app/main_window.h"

namespace {

// Drives a real MainWindow through its actions, menus, input events and report view, then reads
// back what it shows and what it leaves in the profile and on disk. The profile stays in one
// temporary folder for the whole run and is emptied before each test, while the log folder is
// replaced each time. Tests of kept settings let the first window go out of scope and build
// another, which can then learn the settings from the profile alone. Where no menu is opened, a
// test calls applyCommandStates itself before it relies on an action being enabled, because Qt
// ignores trigger() on a disabled action.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Gives a menu as a user reads it, for comparison with a plain list: a separator becomes "-" and a
// hidden action is left out. Separators are tested first, so their visibility plays no part.
QStringList textsOf(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        if (action->isSeparator()) {
            texts << QStringLiteral("-");
        } else if (action->isVisible()) {
            texts << action->text();
        }
    }
    return texts;
}

// Compares the whole text with its ampersand, so "&Top" finds the menu and "Top" gives null. An
// action that sits on the bar without a menu gives null as well.
QMenu* menuTitled(MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title) return action->menu();
    }
    return nullptr;
}

// Reads through a QSettings object of its own, so the value comes from the stored profile and not
// from a window's fields. It depends on the names set in initTestCase. A missing key gives an
// invalid QVariant.
QVariant profileValue(std::string_view key) {
    QSettings settings;
    return settings.value(qs(settingsGroup) + QLatin1Char('/') + qs(key));
}

}  // namespace

// Qt Test calls the private slots by itself: initTestCase once, init before each test, then the
// tests in the order of their declaration. A helper therefore belongs in the plain private section
// below, or it would be run as a test.
class MainWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The names and the path must be in place before the first QSettings is built, since a
    // default-constructed one takes its location from them at that moment. Later changes would not
    // reach it.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(qs(organisationName));
        QCoreApplication::setApplicationName(qs(applicationName));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir_.path());
    }

    // Makes each test begin like a first start. Replacing the folder deletes the previous one with
    // its files, so a path from one test means nothing in the next.
    void init() {
        QSettings().clear();
        logs_ = std::make_unique<QTemporaryDir>();
    }

    void firstStartUsesTheDefaults() {
        MainWindow window;
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const WindowPlacement expected = defaultPlacement(screen.width(), screen.height());
        QCOMPARE(window.pos(), QPoint(expected.left, expected.top));
        QCOMPARE(window.size(), QSize(expected.width, expected.height));
        // Font sizes are held in tenths of a point: 80 is 8 points, and the font12 action gives
        // 120.
        QCOMPARE(window.fontSize(), 80);
        QCOMPARE(window.windowTitle(), QStringLiteral("Untitled - Zembrat"));
        QVERIFY(window.reportView()->pane(PaneId::report) == nullptr);
        QVERIFY(!window.action(CommandId::fileClose)->isEnabled());
        QVERIFY(!window.action(CommandId::countHits)->isEnabled());
        // The mark shows the current setting even while the action is disabled. Enabled tells only
        // whether the setting can be changed now.
        QVERIFY(window.action(CommandId::countHits)->isChecked());
    }

    void menuBarHoldsEveryMenuItemAndPrompt() {
        MainWindow window;
        // "<- &Back" is an action on the bar itself, the untitled "(bar)" entry of the layout
        // table.
        QCOMPARE(textsOf(window.menuBar()->actions()),
                 (QStringList{"&File", "&View", "F&ont", "&Width", "&Length", "&Top", "&Count", "&Sort",
                              "F&ilter", "<- &Back", "&Help"}));
        // With an empty profile the recent-file section holds the single entry "Recent File";
        // recentFilesKeepTheSixNewest finds the paths in its place.
        QCOMPARE(textsOf(menuTitled(window, "&File")->actions()),
                 (QStringList{"&Open ...", "&Close ...", "Log &Format ...", "-", "&Export ...", "Save C&hart As ...", "-",
                              "Recent File", "-", "E&xit "}));
        QCOMPARE(textsOf(menuTitled(window, "&View")->actions()), (QStringList{"&Chart", "&Agents in History"}));
        QCOMPARE(textsOf(menuTitled(window, "F&ilter")->actions()),
                 (QStringList{"&Off", "O&n", "-", "&Date Range...", "&Add to Filter...", "Filter All &Robots"}));
        QVERIFY(window.action(CommandId::historyAgents)->isCheckable());
        QCOMPARE(textsOf(menuTitled(window, "&Width")->actions()),
                 (QStringList{"Variable", "-", "30 char", "40 char", "50 char", "60 char", "70 char", "80 char"}));
        QCOMPARE(textsOf(menuTitled(window, "&Top")->actions()),
                 (QStringList{"20  items", "30  items", "40  items", "50  items", "100  items", "200  items", "-",
                              "All items"}));
        QCOMPARE(textsOf(menuTitled(window, "&Length")->actions()),
                 (QStringList{"1,000  lines", "2,000  lines", "5,000  lines", "10,000  lines", "20,000  lines",
                              "30,000  lines"}));
        QCOMPARE(textsOf(menuTitled(window, "&Help")->actions()), (QStringList{"&About Zembrat"}));
        QCOMPARE(textsOf(window.popupMenu()->actions()),
                 (QStringList{"History (Left Dbl Clk)", "Subset ", "Tracking", "-", "Add Item to Filter",
                              "Remove from Filter", "-", "Reports for this Item", "-", "Refresh ..."}));
        // The tip is the command's prompt up to its line break, so the trailing "Open" of the
        // table's text must not show here.
        QCOMPARE(window.action(AppCommand::fileOpen)->statusTip(), QStringLiteral("Open an existing Log File."));
        QCOMPARE(window.action(CommandId::fileClose)->statusTip(), QStringLiteral("Close the active Log File."));
        QCOMPARE(window.action(AppCommand::appExit)->statusTip(), QStringLiteral("Quit the Zembrat program."));
        QCOMPARE(window.action(CommandId::widthVariable)->statusTip(),
                 QStringLiteral("Adjust the width of the first column to fit the item, using the fixed value as a maximum."));
        QCOMPARE(window.action(CommandId::back)->statusTip(), QStringLiteral("Go Back to previous report. "));
        QCOMPARE(window.action(CommandId::refresh)->statusTip(),
                 QStringLiteral("Refresh the Report after resizing the window. "));
        QCOMPARE(window.messagePane()->text(), QStringLiteral("Ready"));
        // The message pane and the three lock key panes. findChildren also counts hidden labels,
        // so the number does not depend on whether the platform tells the lock states.
        QCOMPARE(window.statusBar()->findChildren<QLabel*>().size(), 4);
    }

    void settingsFromTheMenusChangeTheReportAndTheirMarks() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openDocument(copyFixture()));
        QCOMPARE(window.windowTitle(), window.documentPath());
        ViewModel& view = window.reportView()->view();
        // Fetched after the log is opened, because pane() gives null for the report while no log
        // is open.
        QtListPane* report = window.reportView()->pane(PaneId::report);
        // Top is off in General Statistics: the state is taken when the menu opens.
        QMenu* top = menuTitled(window, "&Top");
        // popup() returns at once, unlike exec(), so the test can look at the actions while the
        // menu is still open.
        top->popup(window.geometry().center());
        QVERIFY(!window.action(CommandId::top20)->isEnabled());
        top->close();
        // chooseReport works on the line selected in the names pane, so the selection has to come
        // first.
        window.reportView()->pane(PaneId::names)->setSelection(3);
        view.chooseReport();
        // No menu is opened from here on, so the states that an opening menu would take are
        // applied by hand.
        window.applyCommandStates();
        QVERIFY(window.action(CommandId::top20)->isEnabled());
        window.action(CommandId::countBytes)->trigger();
        QVERIFY(window.action(CommandId::countBytes)->isChecked());
        QVERIFY(!window.action(CommandId::countHits)->isChecked());
        bool bytesFooter = false;
        // The footer is looked for in all lines, so the check does not depend on how many items
        // stand above it.
        for (int i = 0; i < report->lineCount(); ++i) {
            bytesFooter = bytesFooter || report->lineText(i) == " 6 items,        97,300 bytes, filter is on.";
        }
        QVERIFY(bytesFooter);
        window.action(CommandId::filterOn)->trigger();  // already on: nothing changes
        QVERIFY(window.action(CommandId::filterOn)->isChecked());
        window.action(CommandId::filterOff)->trigger();
        // Lines count from 0. The filter's state is part of the names pane's own text, so
        // switching the filter must rewrite this line as well as the marks.
        QCOMPARE(window.reportView()->pane(PaneId::names)->lineText(16), std::string("Filter (OFF)"));
        QVERIFY(window.action(CommandId::filterOff)->isChecked());
        QVERIFY(!window.action(CommandId::filterOn)->isChecked());
    }

    // Reaches the history of an item the way a user does, by a right click on its line and a
    // choice from the pop-up menu, and then returns with Back.
    void popUpMenuOpensOverAnItemAndItsHistoryRuns() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openDocument(copyFixture()));
        window.reportView()->pane(PaneId::names)->setSelection(12);
        window.reportView()->view().chooseReport();
        QtListPane* report = window.reportView()->pane(PaneId::report);
        QListWidget* list = report->list();
        // visualItemRect is in viewport coordinates, which is also where the event below is sent.
        // The event needs the same point on the screen as well, hence mapToGlobal.
        const QPoint at = list->visualItemRect(list->item(2)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        // The menu may open only after the event loop has turned, so the check is repeated until
        // it holds or times out.
        QTRY_VERIFY(window.popupMenu()->isVisible());
        QVERIFY(window.action(CommandId::history)->isEnabled());
        QVERIFY(!window.action(CommandId::subset)->isEnabled());
        QVERIFY(!window.action(CommandId::removeFromFilter)->isEnabled());
        QVERIFY(!window.action(CommandId::refresh)->isEnabled());
        // The test never selects a line in the report. The right click over the item is what makes
        // History apply to it.
        window.action(CommandId::history)->trigger();
        // Triggering an action from code leaves the menu open, so it is closed by hand.
        window.popupMenu()->close();
        QCOMPARE(report->captionBar()->text(), QStringLiteral("History for ... https://friend.org "));
        QVERIFY(window.action(CommandId::back)->isEnabled());
        QVERIFY(window.action(CommandId::length1000)->isEnabled());
        window.action(CommandId::back)->trigger();
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Referring Websites"));
        // One step was taken, so a single Back leads to the plain report and leaves nothing to go
        // back to.
        QVERIFY(!window.action(CommandId::back)->isEnabled());
    }

    // The Date Range dialog opens bounded by the log's days; its answer and
    // the pop-up's Reports for this Item reach every caption until Back.
    void dateRangeAndReportsForThisItemFromTheMenus() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openDocument(copyFixture()));
        // The named constant is used as the line to select: a report's number is also its line in
        // the names pane.
        window.reportView()->pane(PaneId::names)->setSelection(reportDaysNumber);
        window.reportView()->view().chooseReport();
        QtListPane* report = window.reportView()->pane(PaneId::report);
        bool dialogSeen = false;
        // The dialog holds up trigger() until it is answered, so the answer has to be queued
        // beforehand. The zero timer fires once the dialog's own event loop runs.
        QTimer::singleShot(0, [&] {
            auto* dialog = window.findChild<QDialog*>(QStringLiteral("dateRangeDialog"));
            QVERIFY(dialog);
            auto* from = dialog->findChild<QDateEdit*>(QStringLiteral("from"));
            auto* until = dialog->findChild<QDateEdit*>(QStringLiteral("until"));
            QVERIFY(from && until);
            // The fixture's records run from 2 to 4 January 2000, and these dates become the
            // limits of the two fields.
            QCOMPARE(from->minimumDate(), QDate(2000, 1, 2));
            QCOMPARE(until->maximumDate(), QDate(2000, 1, 4));
            // The same day at both ends is a valid range of one day; the caption then names that
            // day twice.
            from->setDate(QDate(2000, 1, 3));
            until->setDate(QDate(2000, 1, 3));
            // A failed QVERIFY in here leaves only the lambda. The flag tells the test itself that
            // the dialog was found and its limits were right.
            dialogSeen = true;
            dialog->accept();
        });
        window.applyCommandStates();
        window.action(CommandId::dateRange)->trigger();
        QVERIFY(dialogSeen);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Daily Access  [03/Jan/2000 to 03/Jan/2000]"));

        // Choosing another report keeps the date range, so the caption checked below carries both
        // the dates and the codes.
        window.reportView()->pane(PaneId::names)->setSelection(reportFileCodesNumber);
        window.reportView()->view().chooseReport();
        QListWidget* list = report->list();
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QTRY_VERIFY(window.popupMenu()->isVisible());
        QVERIFY(window.action(CommandId::reportsForItem)->isEnabled());
        window.action(CommandId::reportsForItem)->trigger();
        window.popupMenu()->close();
        // Only the start is compared, because the code of the clicked item follows it.
        QVERIFY(report->captionBar()->text().startsWith(QStringLiteral("Web File Access Code  [03/Jan/2000 to 03/Jan/2000, codes:")));
        window.applyCommandStates();
        // Two narrowing steps were taken, the dates and then the item's codes, so it takes two
        // Backs until the caption is bare and Back is disabled again.
        window.action(CommandId::back)->trigger();
        window.action(CommandId::back)->trigger();
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Web File Access Code"));
        window.applyCommandStates();
        QVERIFY(!window.action(CommandId::back)->isEnabled());
    }

    void statusPromptsAndTheProgressBarResizeNothing() {
        MainWindow window;
        // All three locks are known and off. With the offscreen platform's own answer the panes
        // would stay hidden, and the visibility check at the end could not hold.
        window.setLockKeySource([] { return LockKeyStates{false, false, false}; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openDocument(copyFixture()));
        // Lets pending layout work finish, so that the size taken next is the settled one.
        QTest::qWait(20);
        const QSize before = window.reportView()->size();
        // This tip is a full sentence. A status bar that grew to fit its text would take room from
        // the report view.
        window.statusBar()->showMessage(window.action(CommandId::widthVariable)->statusTip());
        QTest::qWait(20);
        window.statusBar()->clearMessage();
        window.reportView()->pane(PaneId::names)->setSelection(3);
        window.reportView()->view().chooseReport();
        window.reportView()->pane(PaneId::report)->setSelection(1);
        // Opens the item's history, the work during which the progress bar comes and goes.
        window.reportView()->view().doubleClick();
        QTest::qWait(20);
        QCOMPARE(window.reportView()->size(), before);
        // The view's own mark is checked besides the size: a view that shrank and grew back would
        // pass the comparison above.
        QVERIFY(!window.reportView()->view().resized());
        QVERIFY(window.reportView()->view().historyShown());
        // After the progress bar came and went, every indicator is still shown.
        for (const QString& text : {QStringLiteral("CAP"), QStringLiteral("NUM"), QStringLiteral("SCRL")}) {
            // Stays false when no label has this text, so a missing indicator fails just like a
            // hidden one.
            bool shown = false;
            for (const QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
                if (label->text() == text) shown = label->isVisible();
            }
            QVERIFY2(shown, qPrintable(text));
        }
    }

    void closingWritesPlacementAndFontAndTheNextStartReadsThem() {
        // Declared outside the block because the window must be gone before the profile is read,
        // while its rectangle is still needed for the comparison.
        QRect outer;
        {
            MainWindow window;
            window.move(50, 60);
            window.resize(700, 500);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The offscreen platform gives windows a frame, as a window
            // manager does: the placement is the rectangle around it.
            outer = window.frameGeometry();
            // Without a frame the inner and outer sizes would be equal, and the test could not
            // tell which of them was stored.
            QVERIFY(outer.size() != window.size());
            QVERIFY(window.openDocument(copyFixture()));
            window.action(CommandId::font12)->trigger();
            // Closing is the step that writes the profile; the values are read only after it.
            QVERIFY(window.close());
        }
        QCOMPARE(profileValue(keyLeft).toInt(), outer.x());
        QCOMPARE(profileValue(keyTop).toInt(), outer.y());
        QCOMPARE(profileValue(keyWidth).toInt(), outer.width());
        QCOMPARE(profileValue(keyHeight).toInt(), outer.height());
        // Twelve points, stored in tenths.
        QCOMPARE(profileValue(keyFont).toInt(), 120);
        // The next start, and the one after, show the same outer rectangle.
        for (int start = 0; start < 2; ++start) {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.frameGeometry(), outer);
            QVERIFY(window.close());
        }
        MainWindow again;
        QCOMPARE(again.fontSize(), 120);
        QVERIFY(again.openDocument(copyFixture()));
        // The list's font takes the size in points: 120 / 10 = 12.0.
        QCOMPARE(again.reportView()->pane(PaneId::report)->list()->font().pointSizeF(), 12.0);
        QVERIFY(again.action(CommandId::font12)->isChecked());
    }

    // A maximised window fills the screen, so storing its rectangle would lose the place it should
    // have when it is not maximised. The earlier placement therefore stays in the profile.
    void exitWhileMaximisedKeepsThePlacementButWritesTheFont() {
        {
            QSettings settings;
            settings.beginGroup(qs(settingsGroup));
            // Written before the window exists, since it reads them when it is built. The values
            // are uneven on purpose: a placement written by mistake would hardly repeat them.
            settings.setValue(qs(keyLeft), 11);
            settings.setValue(qs(keyTop), 12);
            settings.setValue(qs(keyWidth), 613);
            settings.setValue(qs(keyHeight), 414);
            settings.setValue(qs(keyFont), 90);
        }
        {
            MainWindow window;
            window.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.isMaximized());
            window.action(AppCommand::appExit)->trigger();
        }
        QCOMPARE(profileValue(keyLeft).toInt(), 11);
        QCOMPARE(profileValue(keyTop).toInt(), 12);
        QCOMPARE(profileValue(keyWidth).toInt(), 613);
        QCOMPARE(profileValue(keyHeight).toInt(), 414);
        // Differs from the default of 80, so a window that ignored the stored size and wrote its
        // own would fail here.
        QCOMPARE(profileValue(keyFont).toInt(), 90);
    }

    void backLeavesTheStatusBarReady() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openDocument(copyFixture()));
        window.reportView()->pane(PaneId::names)->setSelection(12);
        window.reportView()->view().chooseReport();
        window.reportView()->pane(PaneId::report)->setSelection(2);
        window.reportView()->view().doubleClick();
        // Back sits on the bar itself and has no menu of its own whose opening would refresh it,
        // so the states are applied here.
        window.applyCommandStates();
        QVERIFY(window.action(CommandId::back)->isEnabled());
        // The mouse over "<- Back" on the menu bar shows its prompt; the click
        // runs it and the status bar is ready again.
        QMenuBar* bar = window.menuBar();
        const QPoint back = bar->actionGeometry(window.action(CommandId::back)).center();
        // A move without any button is a hover, which is what makes the bar show the action's
        // status tip. actionGeometry is in the bar's coordinates, so the point serves for this
        // event and for the click.
        QMouseEvent move(QEvent::MouseMove, back, bar->mapToGlobal(back), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(bar, &move);
        QTRY_COMPARE(window.statusBar()->currentMessage(), QStringLiteral("Go Back to previous report. "));
        // QStatusBar hides its normal widgets while a temporary message is shown, so the pane must
        // be out of sight now and back after the click.
        QVERIFY(!window.messagePane()->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton, {}, back);
        QVERIFY(!window.reportView()->view().historyShown());
        // An empty temporary message is what lets the pane with "Ready" come back.
        QCOMPARE(window.statusBar()->currentMessage(), QString());
        QVERIFY(window.messagePane()->isVisible());
        QCOMPARE(window.messagePane()->text(), QStringLiteral("Ready"));
    }

    // Follows the lock key panes through three sources of state: the platform, which knows none, a
    // first set of values, and a second set that is noticed only when a lock key is pressed.
    void statusPanesAreFramedAlikeAndLockKeysShowTheirState() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QLabel*> panes{window.messagePane()};
        for (QLabel* pane : window.lockKeyPanes()) panes << pane;
        for (const QLabel* pane : panes) {
            QVERIFY2(pane->frameShape() == QFrame::Panel && pane->frameShadow() == QFrame::Sunken,
                     qPrintable(pane->text()));
        }
        // The offscreen platform tells no lock's state: no dead labels.
        for (const QLabel* pane : window.lockKeyPanes()) QVERIFY2(pane->isHidden(), qPrintable(pane->text()));
        // Where a state is told, the pane shows it, lit while the lock is on;
        // a lock key pressed reads the state again.
        LockKeyStates states{true, false, std::nullopt};
        // The source captures the variable by reference, so a later assignment changes what the
        // window is told the next time it asks, without setting a new source.
        window.setLockKeySource([&states] { return states; });
        const auto& [cap, num, scroll] = window.lockKeyPanes();
        QCOMPARE(cap->text(), QStringLiteral("CAP"));
        QVERIFY(cap->isVisible() && cap->isEnabled());
        // Visible means that the state is known, enabled that the lock is on. Num Lock is known
        // and off, so its pane is shown but not lit.
        QVERIFY(num->isVisible() && !num->isEnabled());
        // An empty optional means unknown, and the pane is then hidden rather than shown as off.
        QVERIFY(scroll->isHidden());
        states = {false, true, true};
        QTest::keyClick(&window, Qt::Key_A);
        // The source already says that Caps Lock is off, but an ordinary key does not cause a new
        // reading, so the pane still shows the old state.
        QVERIFY(cap->isEnabled());
        // One lock key refreshes all three panes: CAP goes out, NUM lights up and SCRL, unknown
        // until now, appears.
        QTest::keyClick(&window, Qt::Key_CapsLock);
        QVERIFY(!cap->isEnabled());
        QVERIFY(num->isEnabled());
        QVERIFY(scroll->isVisible() && scroll->isEnabled());
    }

    void ctrlSLeavesTheLogUnchanged() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString path = copyFixture();
        // QFile::copy also copies the permissions. On a read-only copy the bytes would stay the
        // same whatever Ctrl+S did, so the file is made writable first.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(window.openDocument(path));
        const QFileInfo before(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // Saving is tried by the keystroke and by the action itself, so the check on the bytes
        // covers both ways in.
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        window.action(AppCommand::fileSave)->trigger();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(QFileInfo(path).lastModified(), before.lastModified());
    }

    void recentFilesKeepTheSixNewest() {
        QStringList paths;
        {
            MainWindow window;
            // Opens log0 to log6. The list then reads 6, 5, 4, 3, 2, 1, and log0 has dropped out.
            for (int i = 0; i < 7; ++i) {
                paths << copyFixture(QStringLiteral("log%1.log").arg(i));
                QVERIFY(window.openDocument(paths.back()));
            }
            QCOMPARE(window.recentFiles().size(), size_t{6});
            QCOMPARE(QString::fromStdString(window.recentFiles().front()), paths.at(6));
            QCOMPARE(QString::fromStdString(window.recentFiles().back()), paths.at(1));
            // Already in the list, so it moves to the front and the count stays at six: 3, 6, 5,
            // 4, 2, 1.
            QVERIFY(window.openDocument(paths.at(3)));
            QCOMPARE(QString::fromStdString(window.recentFiles().front()), paths.at(3));
        }
        QSettings settings;
        // The stored keys count from 1, newest first, so File6 is the last one there can be.
        QCOMPARE(settings.value(qs(recentFilesGroup) + "/File1").toString(), paths.at(3));
        QCOMPARE(settings.value(qs(recentFilesGroup) + "/File2").toString(), paths.at(6));
        QVERIFY(!settings.contains(qs(recentFilesGroup) + "/File7"));
        MainWindow again;
        QCOMPARE(again.recentFiles().size(), size_t{6});
        QMenu* file = menuTitled(again, "&File");
        // Sends the signal that an opening menu sends, which brings the recent files into the menu
        // without showing it.
        Q_EMIT file->aboutToShow();
        const QStringList texts = textsOf(file->actions());
        // Three log commands, a separator, two save commands, a separator, six files, a separator
        // and Exit make 15. The first file follows 3 + 1 + 2 + 1 = 7 entries and so has index 7.
        QCOMPARE(texts.size(), 3 + 1 + 2 + 1 + 6 + 1 + 1);
        // The digit after the ampersand is the file's mnemonic, so the newest file is reached with
        // 1.
        QCOMPARE(texts.at(7), QStringLiteral("&1 %1").arg(paths.at(3)));
    }

    void aDroppedFileOpens() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString path = copyFixture();
        // The drag and drop events keep a plain pointer and do not own the data, so it must
        // outlive both of them and is deleted at the end.
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        // sendEvent would deliver the drop in any case. A real drag reaches that point only if the
        // window accepts its entry, so this is checked separately.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QCOMPARE(window.documentPath(), path);
        QVERIFY(window.reportView()->view().logOpen());
        delete mime;
    }

    void severalFilesOpenedOrDroppedAreReadAsOneLog() {
        // The newer day gets three records and the older two, so the total of 5 shows that both
        // files were read.
        const QString newer = writeLog(QStringLiteral("access.log"), "02/Mar/2021");
        const QString older = writeLog(QStringLiteral("access.log.1"), "01/Mar/2021");
        const std::vector<std::string> timeOrder{older.toStdString(), newer.toStdString()};
        // The title names the file that is earliest in time and counts the others, whichever file
        // was given first.
        const QString title = older + QStringLiteral(" (and 1 more file)");
        {
            // What the Open dialog's choice of several files does.
            MainWindow window;
            // Passed newest first on purpose: the expected order comes from the times in the logs
            // and not from the arguments.
            QVERIFY(window.openDocuments({newer, older}));
            QCOMPARE(window.windowTitle(), title);
            QCOMPARE(window.reportView()->view().engine().load.filePaths, timeOrder);
            QCOMPARE(window.reportView()->view().engine().load.recordCount, 5);
            // Several files read as one log leave no entry in the recent-file list.
            QVERIFY(window.recentFiles().empty());
            // One file after them is a log of its own again.
            QVERIFY(window.openDocument(newer));
            // The path list is replaced and not extended: the older file must no longer be part of
            // the log.
            QCOMPARE(window.reportView()->view().engine().load.filePaths, std::vector<std::string>{newer.toStdString()});
            QCOMPARE(window.windowTitle(), newer);
        }
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto mime = std::make_unique<QMimeData>();
            mime->setUrls({QUrl::fromLocalFile(newer), QUrl::fromLocalFile(older)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
            QCOMPARE(window.windowTitle(), title);
            QCOMPARE(window.reportView()->view().engine().load.filePaths, timeOrder);
        }
        {
            // One file that cannot be read stops them all.
            MainWindow window;
            QStringList messages;
            window.setMessageHandler([&messages](const QString& text) { messages << text; });
            // The first file is readable, yet nothing of it may be kept: the call fails as a
            // whole, with one message and no log open.
            QVERIFY(!window.openDocuments({newer, logs_->filePath(QStringLiteral("absent.log"))}));
            QCOMPARE(messages.size(), 1);
            QVERIFY(!window.reportView()->view().logOpen());
        }
    }

    void aFileThatCannotBeOpenedRunsNoEngine() {
        MainWindow window;
        QStringList messages;
        // Collects the messages, so the test can count them.
        window.setMessageHandler([&messages](const QString& text) { messages << text; });
        QVERIFY(!window.openDocument(logs_->filePath(QStringLiteral("absent.log"))));
        QCOMPARE(messages.size(), 1);
        QVERIFY(!window.reportView()->view().logOpen());
        // A path enters the recent-file list only when its log has opened.
        QVERIFY(window.recentFiles().empty());
    }

    void theMessagePaneTellsOfTheFirstRejectedLineUntilTheLogIsClosed() {
        MainWindow window;
        const QString path = logs_->filePath(QStringLiteral("mixed.log"));
        QFile log(path);
        QVERIFY(log.open(QIODevice::WriteOnly));
        // One good line and two rejected ones. The second line holds a tab and the control byte
        // 0x01, which the message must write out as \t and \x01. The hexadecimal escape in this
        // literal ends before the "l" of "line", which is not a hexadecimal digit.
        log.write("a.example.com - - [01/Mar/2021:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n"
                  "not\ta log \x01line\n"
                  "also not\n");
        log.close();
        QVERIFY(window.openDocument(path));
        QCOMPARE(window.messagePane()->text(),
                 QStringLiteral("2 of 3 lines were not in Common or Combined Log Format; the first is line 2: "
                                "not\\ta log \\x01line"));
        // Closing takes the message away, and a log whose lines are all accepted leaves the pane
        // at "Ready" when it opens.
        window.action(CommandId::fileClose)->trigger();
        QCOMPARE(window.messagePane()->text(), QStringLiteral("Ready"));
        QVERIFY(window.openDocument(copyFixture()));
        QCOMPARE(window.messagePane()->text(), QStringLiteral("Ready"));
    }

    // File > Log Format ...: the choice reads the log again, is kept for that
    // log alone and is read back when the log opens in a later window; a
    // format that does not compile is told and keeps nothing.
    void theLogFormatChoiceIsKeptPerLogAndReadsItsLines() {
        const QString proxied = logs_->filePath(QStringLiteral("proxied.log"));
        QFile log(proxied);
        QVERIFY(log.open(QIODevice::WriteOnly));
        // The first column is the proxy, the same on both lines. The visitor stands in the last
        // quoted field: on the first line as the leading one of two addresses, on the second as an
        // IPv6 address.
        log.write("10.0.0.1 - - [01/Mar/2021:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10 \"-\" \"A\" \"203.0.113.9, 10.0.0.2\"\n"
                  "10.0.0.1 - - [01/Mar/2021:10:00:01 +0000] \"GET /b HTTP/1.0\" 200 10 \"-\" \"A\" \"2001:db8::7\"\n");
        log.close();
        const QString other = copyFixture();
        // An address counts as a visitor only if it has a symbol and that symbol's count is not
        // zero; finding the text in the table is not enough.
        const auto visitor = [](MainWindow& window, std::string_view address) {
            const EngineContext& engine = window.reportView()->view().engine();
            const int32_t symbol = lookup(engine.symbols, address);
            return symbol > 0 && entry(engine.symbols, symbol).count != 0;
        };
        {
            MainWindow window;
            QStringList messages;
            window.setMessageHandler([&messages](const QString& text) { messages << text; });
            QVERIFY(window.openDocument(proxied));
            // With no format chosen the first column is taken as the visitor, so the proxy is
            // counted.
            QVERIFY(visitor(window, "10.0.0.1"));
            // The dialog is built but not run, so the test can fill in its fields and click OK
            // without an event loop in between.
            QDialog* dialog = window.makeLogFormatDialog();
            auto* format = dialog->findChild<QComboBox*>(QStringLiteral("format"));
            auto* client = dialog->findChild<QComboBox*>(QStringLiteral("client"));
            QVERIFY(format != nullptr && client != nullptr);
            // An empty text stands for a log that has no chosen format.
            QCOMPARE(format->currentText(), QString());
            QVERIFY(format->findText(QStringLiteral("combined_xff")) >= 0);
            format->setCurrentText(QStringLiteral("%h %l %u %t \"%r\" %>s %b %Q"));
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            ok->click();
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages.front().contains(QStringLiteral("unknown directive \"%Q\"")));
            // OK with a bad format reports the error and leaves the dialog unaccepted. A dialog's
            // result is Rejected until it is accepted, so the same dialog can be corrected and
            // confirmed below.
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QVERIFY(!QSettings().childGroups().contains(qs(logFormatsGroup)));
            format->setCurrentText(QStringLiteral("combined_xff"));
            // The second choice takes the visitor from the forwarded address. The later window
            // must show this same index again.
            client->setCurrentIndex(1);
            ok->click();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            delete dialog;
            // Still the one message from the failed attempt: the good format is accepted without
            // another.
            QCOMPARE(messages.size(), 1);
            QVERIFY(window.reportView()->view().engine().load.mapped);
            QVERIFY(visitor(window, "203.0.113.9"));
            QVERIFY(visitor(window, "2001:db8::7"));
            // The new reading replaces the old counts. If it added to them, the proxy would still
            // be found here.
            QVERIFY(!visitor(window, "10.0.0.1"));
            QVERIFY(window.openDocument(other));
            // The other log must start without a format, although the same window has just used
            // one.
            QCOMPARE(window.reportView()->view().engine().layoutRequest.format, std::string());
        }
        MainWindow again;
        QVERIFY(again.openDocument(proxied));
        // No dialog has been opened in this window yet, so the format was applied from the profile
        // while the log was opening.
        QVERIFY(visitor(again, "203.0.113.9"));
        QDialog* dialog = again.makeLogFormatDialog();
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("format"))->currentText(), QStringLiteral("combined_xff"));
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("client"))->currentIndex(), 1);
        delete dialog;
    }

    void closeEmptiesTheWindow() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openDocument(copyFixture()));
        QVERIFY(window.action(CommandId::fileClose)->isEnabled());
        window.action(CommandId::fileClose)->trigger();
        // Nothing stands before the dash once a log has been closed, while a window that never had
        // one says "Untitled".
        QCOMPARE(window.windowTitle(), QStringLiteral(" - Zembrat"));
        QVERIFY(window.documentPath().isEmpty());
        QVERIFY(window.reportView()->pane(PaneId::report) == nullptr);
        QVERIFY(!window.action(CommandId::fileClose)->isEnabled());
        // Zembrat.dat lies in the same folder as the log and is still there after the log is
        // closed.
        QVERIFY(QFileInfo::exists(logs_->filePath(QStringLiteral("Zembrat.dat"))));
    }

    void aboutBoxShowsItsLines() {
        MainWindow window;
        // The caller owns the box. Declared after the window, it is destroyed before it, so the
        // window never deletes it a second time as a child.
        std::unique_ptr<QDialog> about(window.makeAboutBox());
        QCOMPARE(about->windowTitle(), QStringLiteral("About Zembrat"));
        auto* lines = about->findChild<QListWidget*>(QStringLiteral("aboutLines"));
        QVERIFY(lines);
        QCOMPARE(lines->count(), 14);
        QCOMPARE(lines->selectionMode(), QAbstractItemView::NoSelection);
        int blank = 0;
        // The blank lines consist of spaces, so they are trimmed before the test for emptiness.
        for (int i = 0; i < lines->count(); ++i) blank += lines->item(i)->text().trimmed().isEmpty() ? 1 : 0;
        QCOMPARE(blank, 3);
        QCOMPARE(lines->item(1)->text().trimmed(),
                 QStringLiteral("Zembrat is a log analyzer and data mine for your web site."));
        auto* version = about->findChild<QLabel*>(QStringLiteral("version"));
        QVERIFY(version);
        QVERIFY(version->text().startsWith(QStringLiteral("Zembrat Version ")));
        // A plain modal box of fixed size, without minimise or maximise.
        QVERIFY(about->isModal());
        const Qt::WindowFlags flags = about->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // Positions and scroll ranges are reliable only once the box has been shown and laid out,
        // so the geometry checks come after this.
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        // Equal limits in both directions are what keep the box from being resized.
        QCOMPARE(about->minimumSize(), about->maximumSize());
        // Every line is in sight, whole, with nothing to scroll.
        QCOMPARE(lines->verticalScrollBar()->maximum(), 0);
        QCOMPARE(lines->horizontalScrollBar()->maximum(), 0);
        for (int i = 0; i < lines->count(); ++i) {
            const QRect line = lines->visualItemRect(lines->item(i));
            QVERIFY2(lines->viewport()->rect().contains(line), qPrintable(QString::number(i)));
            // The text's width is measured too, because a line can lie inside the viewport and
            // still have its text cut short. Trimming leaves out the padding, which need not fit.
            QVERIFY2(QFontMetrics(lines->font()).horizontalAdvance(lines->item(i)->text().trimmed()) <= line.width(),
                     qPrintable(QString::number(i)));
        }
    }

    // View > Chart hides the pane, Save Chart As ... is offered only with a
    // chart on view, and both the choice and the splitter's place outlive the
    // window; a chart is saved through the window, a failure told.
    void theChartPaneChoiceAndSplitterAreKept() {
        // Kept outside the block, so the sizes of the first window can be compared with the
        // profile and with the second window.
        QList<int> sizes;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.openDocument(copyFixture()));
            // Right after opening, the view shows a report without a chart, so there is nothing to
            // save although the pane is switched on.
            QVERIFY(!window.action(AppCommand::chartSave)->isEnabled());
            QVERIFY(window.action(AppCommand::viewChart)->isChecked());
            window.reportView()->pane(PaneId::names)->setSelection(reportDaysNumber);
            window.reportView()->view().chooseReport();
            window.applyCommandStates();
            QVERIFY(window.action(AppCommand::chartSave)->isEnabled());
            QSplitter* split = window.reportView()->reportSplitter();
            // The sum of both panes is divided again below. Taking the lower part as total - total
            // / 4 keeps the sum exact when it is not a multiple of four.
            const int total = split->sizes().at(0) + split->sizes().at(1);
            // As a user drags the handle: the splitter tells where it went.
            split->setSizes({total / 4, total - total / 4});
            // setSizes does not send splitterMoved, so the test sends it; the window could not
            // otherwise learn of a move by the user.
            Q_EMIT split->splitterMoved(total / 4, 1);
            // Read back from the splitter, which may adjust the requested sizes to the limits of
            // its panes.
            sizes = split->sizes();
            const QString png = logs_->filePath(QStringLiteral("days.png"));
            QVERIFY(window.saveChartAs(png));
            QVERIFY(!QImage(png).isNull());
            QString told;
            window.setMessageHandler([&told](const QString& text) { told = text; });
            // The folder "none" does not exist, so the file cannot be created and the call has to
            // fail with a message.
            QVERIFY(!window.saveChartAs(logs_->filePath(QStringLiteral("none/days.svg"))));
            QVERIFY(told.startsWith(QStringLiteral("Cannot write the chart to ")));
            window.action(AppCommand::viewChart)->trigger();
            QVERIFY(!window.reportView()->chartPane()->isVisible());
            // The command is disabled at once when the pane is hidden, with no applyCommandStates
            // in between.
            QVERIFY(!window.action(AppCommand::chartSave)->isEnabled());
            window.close();
        }
        QCOMPARE(profileValue(keyChart).toBool(), false);
        // Only the height of the lower pane is stored; the upper one gets what is left of the
        // window.
        QCOMPARE(profileValue(keyChartHeight).toInt(), sizes.at(1));
        MainWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(!again.action(AppCommand::viewChart)->isChecked());
        // The stored choice was hidden, so the pane is switched on again before its size can be
        // compared.
        again.action(AppCommand::viewChart)->trigger();
        QVERIFY(again.openDocument(copyFixture()));
        again.reportView()->pane(PaneId::names)->setSelection(reportDaysNumber);
        again.reportView()->view().chooseReport();
        QVERIFY(again.reportView()->chartPane()->isVisible());
        QCOMPARE(again.reportView()->reportSplitter()->sizes(), sizes);
    }

    // File > Export writes the report on view, and a history opened from
    // it, with the bytes zembrat-report writes for the same request; a
    // file that cannot be written is named in the message.
    void theReportOnViewIsExportedAsTheConsoleWritesIt() {
        MainWindow window;
        QVERIFY(!window.action(AppCommand::fileExport)->isEnabled());
        const QString log = copyFixture();
        QVERIFY(window.openDocument(log));
        // The export command was disabled for lack of a log, and no menu has opened since, so its
        // state is taken again.
        window.applyCommandStates();
        QVERIFY(window.action(AppCommand::fileExport)->isEnabled());
        window.reportView()->pane(PaneId::names)->setSelection(reportWebFilesNumber);
        window.reportView()->view().chooseReport();

        const QString csv = logs_->filePath(QStringLiteral("files.csv"));
        const QString json = logs_->filePath(QStringLiteral("files.json"));
        QVERIFY(window.exportReportAs(csv));
        QVERIFY(window.exportReportAs(json));
        // Both sides read the same log, and the comparison is byte for byte, so any difference in
        // order, rounding or line ends shows.
        QCOMPARE(readAll(csv), console({"--report", "files", "--format", "csv", log}));
        QCOMPARE(readAll(json), console({"--report", "files", "--format", "json", log}));
        // Fixes the start of the header as well, which a comparison of two programs that changed
        // together would not notice.
        QVERIFY(readAll(csv).startsWith("rank,name,description,count,share,"));

        // The history of the first file.
        const QString first =
            QJsonDocument::fromJson(readAll(json)).object().value("items").toArray().at(0).toObject().value("name").toString();
        QVERIFY(!first.isEmpty());
        window.reportView()->pane(PaneId::report)->setSelection(1);
        window.reportView()->view().doubleClick();
        QCOMPARE(window.reportView()->view().display(), ViewDisplay::history);
        const QString history = logs_->filePath(QStringLiteral("history.json"));
        QVERIFY(window.exportReportAs(history));
        QCOMPARE(readAll(history), console({"--history", "files:" + first, "--format", "json", log}));

        QString told;
        window.setMessageHandler([&told](const QString& text) { told = text; });
        // The message must name the full path, so the missing folder can be recognised from it.
        const QString nowhere = logs_->filePath(QStringLiteral("none/files.csv"));
        QVERIFY(!window.exportReportAs(nowhere));
        QVERIFY2(told.startsWith(QStringLiteral("Cannot write the report to ") + nowhere), qPrintable(told));
    }

private:
    // A log of a few records of one day ("01/Mar/2021").
    QString writeLog(const QString& name, const char* day) {
        QFile log(logs_->filePath(name));
        if (!log.open(QIODevice::WriteOnly)) return {};
        // The number of records depends on the day, so a total tells which files were read: 2 for
        // the first of March, 3 for another day.
        const int records = std::string_view(day) == "01/Mar/2021" ? 2 : 3;
        for (int i = 0; i < records; ++i) {
            // The record's index is the last digit of the seconds, which gives each record its own
            // time; it has to stay below 10.
            log.write(QStringLiteral("a.example.com - - [%1:10:00:0%2 +0000] \"GET /a HTTP/1.0\" 200 10\n")
                          .arg(QLatin1String(day))
                          .arg(i)
                          .toUtf8());
        }
        return log.fileName();
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What zembrat-report writes for `arguments` (the filter file unsaved).
    static QByteArray console(QStringList arguments) {
        QProcess process;
        arguments.prepend(QStringLiteral("--no-save"));
        process.start(QStringLiteral(ZEMBRAT_REPORT_EXE), arguments);
        // waitForFinished also fails when the program does not start. The text returned then is
        // never a valid export, so a failed run cannot match a file that could not be read.
        if (!process.waitForFinished() || process.exitCode() != 0) return "console failed";
        return process.readAllStandardOutput();
    }

    // Works on a copy, so that files written beside the log go to the test's own folder. An
    // earlier copy is removed first, because QFile::copy does not overwrite; a second call
    // therefore returns the same path with fresh contents.
    QString copyFixture(const QString& name = QStringLiteral("site.log")) {
        const QString target = logs_->filePath(name);
        QFile::remove(target);
        QFile::copy(QStringLiteral(ZEMBRAT_VIEW_FIXTURES_DIR "/site.log"), target);
        return target;
    }

    // Lives as long as the test object, so windows built one after another in a test share one
    // profile.
    QTemporaryDir profileDir_;
    // Held by pointer because a QTemporaryDir cannot be assigned anew; init replaces the whole
    // object.
    std::unique_ptr<QTemporaryDir> logs_;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
