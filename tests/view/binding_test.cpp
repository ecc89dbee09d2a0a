// The Qt binding of the report view on the offscreen platform: a fixture log
// is opened, reports are chosen by clicking the names pane, the panes' lines,
// captions, fonts, tab stops and shown texts are read back, and the double
// click, the right button, the End key and a resize reach the view model.
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QSvgRenderer>
#include <QToolTip>
#include <QFontDatabase>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "reports/reports.h"
#include "symbols/filter_file.h"
#include "view/qt/report_font.h"
#include "view/qt/report_view_widget.h"

namespace {

// Each test opens a copy in its own temporary folder. The returned path is also what the window
// title is compared with.
QString fixtureCopy(const QTemporaryDir& dir) {
    const QString target = dir.filePath(QStringLiteral("site.log"));
    QFile::copy(QStringLiteral(ZEMBRAT_VIEW_FIXTURES_DIR "/site.log"), target);
    return target;
}

// Reads the text stored in the items, which can be longer than what the pane paints; shownText
// gives the painted form.
QStringList linesOf(const QtListPane* pane) {
    QStringList lines;
    for (int i = 0; i < pane->list()->count(); ++i) lines << pane->list()->item(i)->text();
    return lines;
}

// A click on a line as a user makes it.
void clickLine(QtListPane* pane, int row) {
    QListWidget* list = pane->list();
    // visualItemRect is in viewport coordinates, so a row scrolled out of view would have its
    // centre outside the viewport and the click would miss it.
    list->scrollToItem(list->item(row));
    QSignalSpy chosen(pane, &QtListPane::userSelected);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // One click must give one userSelected, even on the line already chosen; tests that click the
    // same report twice depend on that.
    QCOMPARE(chosen.count(), 1);
}

// Does not scroll, so the caller brings a distant row into view first. The point is taken once,
// before the first click, because the double click can replace the pane's lines and with them the
// item it was computed from.
void doubleClickLine(QtListPane* pane, int row) {
    QListWidget* list = pane->list();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// Where a pane is in the view's coordinates (the report pane sits in the
// splitter over the chart).
QRect placeIn(const QWidget* pane, const QWidget* view) { return {pane->mapTo(view, QPoint(0, 0)), pane->size()}; }

// The label and count of every line with a bar: its first word and the
// number before the bar ("1,234" read as 1234).
QList<QPair<QString, double>> countsOfLines(const QStringList& lines) {
    QList<QPair<QString, double>> counts;
    for (const QString& line : lines) {
        // Headings and other lines without a bar are skipped. A line such as " 02/Jan/2000  1,234
        // |" gives the label 02/Jan/2000 and the value 1234. Only the first word is kept as the
        // label, which suits days and hours.
        const qsizetype bar = line.indexOf(QStringLiteral("  |"));
        if (bar < 0) continue;
        const QStringList words = line.left(bar).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        counts.append({words.front(), QString(words.back()).remove(QLatin1Char(',')).toDouble()});
    }
    return counts;
}

// Pairs category i of the horizontal axis with bar i, in axis order. The result has the same form
// as that of countsOfLines, so one QCOMPARE checks labels, values, order and length together.
QList<QPair<QString, double>> countsOfChart(const ChartPane* chart) {
    QList<QPair<QString, double>> counts;
    const auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chartView()->chart()->axes(Qt::Horizontal).front());
    for (int i = 0; i < chart->barCount(); ++i) counts.append({axis->at(i), chart->barValue(i)});
    return counts;
}

// The middle of bar `index` of `set` in the chart view's coordinates.
QPoint barCentre(ChartPane* chart, QBarSet* set, int index) {
    QChart* c = chart->chartView()->chart();
    QAbstractSeries* series = c->series().front();
    // Categories lie at whole numbers on the axis, so index is the middle of the category, and
    // half the value is the middle of the bar's height. The point then goes from chart to scene to
    // viewport. The set has to be the one holding the day's value: in the other set the value is 0
    // and the point falls on the axis.
    const QPointF inChart = c->mapToPosition(QPointF(index, set->at(index) / 2), series);
    return chart->chartView()->mapFromScene(c->mapToScene(inChart));
}

// A click in the middle of a bar, where a user would make it.
void clickBar(ChartPane* chart, QBarSet* set, int index) {
    QTest::mouseClick(chart->chartView()->viewport(), Qt::LeftButton, {}, barCentre(chart, set, index));
}

int rowStartingWith(const QtListPane* pane, const QString& prefix) {
    for (int i = 0; i < pane->list()->count(); ++i) {
        if (pane->list()->item(i)->text().startsWith(prefix)) return i;
    }
    return -1;
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around every test slot, so each test starts
// with a new window, a new view and an empty folder, and none depends on what another one opened
// or selected.
class BindingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends QStandardPaths to its test locations, so the user's own settings and data are neither
    // read nor written through it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Owned by the window through Qt's parent link, like the status bar and its label; the
        // members are plain pointers for the tests' use.
        view_ = new ReportViewWidget(window_.get());
        // The tests' own address ranges, never the installed ones.
        view_->view().engine().addressCountries.setFolder(ZEMBRAT_FIXTURES_DIR "/geoip");
        layout->addWidget(view_, 1);
        statusBar_ = new QStatusBar(window_.get());
        message_ = new QLabel(QStringLiteral("Ready"), statusBar_);
        statusBar_->addWidget(message_, 1);
        layout->addWidget(statusBar_);
        // The view works with the status bar and its message label from here on, so this comes
        // before a test loads a log.
        view_->setStatusBar(statusBar_, message_);
        window_->resize(900, 640);
        window_->show();
        // Clicks and geometry checks need a window that is laid out and on the screen, so no test
        // starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        // The window goes first: it deletes the view, the status bar and the label as its
        // children, while the log's folder still exists. Resetting dir_ then removes the folder
        // with its files.
        window_.reset();
        dir_.reset();
    }

    void openingShowsThePanesWithTheirCaptions() {
        const QString path = fixtureCopy(*dir_);
        view_->view().initialUpdate(path.toStdString(), 80);
        QtListPane* names = view_->pane(PaneId::names);
        QtListPane* types = view_->pane(PaneId::types);
        QtListPane* report = view_->pane(PaneId::report);
        QVERIFY(names && types && report);
        QCOMPARE(window_->windowTitle(), path);
        QCOMPARE(names->captionBar()->text(), QStringLiteral("Report"));
        QCOMPARE(types->captionBar()->text(), QStringLiteral("Types"));
        QCOMPARE(report->captionBar()->text(), QStringLiteral("General Statistics."));
        // The names pane has one line per report, in report order, so a row number there is also
        // the report's number. The other tests use the two interchangeably.
        QCOMPARE(linesOf(names).size(), reportCount);
        QCOMPARE(linesOf(names).at(1), QStringLiteral("Days\t3"));
        QCOMPARE(linesOf(names).at(reportFilterListNumber), QStringLiteral("Filter (ON)"));
        // The geometry rules: 18 lines plus 11 pixels, a 130-pixel left column,
        // the report pane from 131 to the right edge.
        QCOMPARE(names->geometry().height(), 18 * names->firstLineBottom() + 11);
        QCOMPARE(names->geometry().width(), 130);
        // QRect::bottom() is the last row inside the rectangle, so + 2 leaves one pixel row free
        // between the panes. Likewise the names pane covers columns 0 to 129 and column 130 is the
        // gap before the report at 131.
        QCOMPARE(types->geometry().top(), names->geometry().bottom() + 2);
        QCOMPARE(placeIn(report, view_).left(), 131);
        // right() is the last column inside, so a pane reaching the edge of a 900-pixel view has
        // right() = 899.
        QCOMPARE(placeIn(report, view_).right() + 1, view_->width());
        QCOMPARE(placeIn(report, view_).bottom() + 1, view_->height());
        // Tab stops in dialog units of the pane's own font.
        const qreal average = dialogBaseWidth(names->list()->font());
        QCOMPARE(names->delegate()->tabDistance(), 43 * average / 4);
        QCOMPARE(types->delegate()->tabDistance(), 35 * average / 4);
        // The report font is fixed-pitch at the chosen size.
        const QFont font = report->list()->font();
        QCOMPARE(font.pointSizeF(), 8.0);
        // QFontInfo describes the font really found on the system, whereas QFont would only repeat
        // what was asked for.
        QVERIFY(QFontInfo(font).fixedPitch());
        // Every entry's name ends before the tab stop, so the counts form a column.
        for (int i = 0; i < names->list()->count(); ++i) {
            // Takes the part before the first tab; for the filter line, which has none, that is
            // the whole text.
            const QString name = names->list()->item(i)->text().section(QLatin1Char('\t'), 0, 0);
            QVERIFY2(QFontMetricsF(names->list()->font()).horizontalAdvance(name) < names->delegate()->tabDistance(),
                     qPrintable(name));
        }
        // Loading is over when initialUpdate returns: the progress bar is gone and the message
        // label is visible.
        QVERIFY(view_->progressBar() == nullptr);
        QVERIFY(message_->isVisible());
    }

    void clickingAReportNameShowsItAndTheSortedTypes() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        clickLine(view_->pane(PaneId::names), 3);
        QtListPane* report = view_->pane(PaneId::report);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Web File Access for file type of ... *"));
        // The line for all types comes first and the rest follow in byte order, where '.' (0x2E)
        // sorts before '/' (0x2F); hence "/?" stands last.
        QCOMPARE(linesOf(view_->pane(PaneId::types)),
                 (QStringList{"*\t(all)", ".gif\t1", ".html\t4", "/?\t1"}));
        clickLine(view_->pane(PaneId::types), 1);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Web File Access for file type of ... .gif"));
        QVERIFY(rowStartingWith(report, QStringLiteral(" /img/logo.gif")) > 0);
        QCOMPARE(rowStartingWith(report, QStringLiteral(" /index.html")), -1);
        // Clicking the chosen report again shows it again.
        clickLine(view_->pane(PaneId::names), 3);
        QCOMPARE(view_->view().currentReport(), int16_t{3});
    }

    void positionsComeBackWhenAReportIsShownAgain() {
        // A log long enough to scroll: 300 web files.
        QString log;
        for (int i = 0; i < 300; ++i) {
            // The numbers run from 1000 to 1299, so the names all have the same length and text
            // order equals numeric order.
            log += QStringLiteral("a.example.com - - [01/Jan/2000:10:00:00 +0000] \"GET /f%1.html HTTP/1.0\" "
                                  "200 10 \"-\" \"A\"\n")
                       .arg(1000 + i);
        }
        QFile file(dir_->filePath(QStringLiteral("long.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(log.toLatin1());
        file.close();
        view_->view().initialUpdate(file.fileName().toStdString(), 80);
        clickLine(view_->pane(PaneId::names), 3);
        QtListPane* report = view_->pane(PaneId::report);
        report->setTopLine(30);
        QCOMPARE(report->topLine(), 30);
        clickLine(report, 40);
        QCOMPARE(report->selection(), 40);
        clickLine(view_->pane(PaneId::names), 4);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Web File Type Access"));
        // Coming back to the report must restore both values, the selected line and the first
        // visible line, although another report filled the same pane in between.
        clickLine(view_->pane(PaneId::names), 3);
        QCOMPARE(report->selection(), 40);
        QCOMPARE(report->topLine(), 30);
    }

    void theProgressBarIsPaintedOnlyWhenItsStepChanges() {
        // A load tells its position every 100 lines: a bar painted at each
        // call took most of a large log's loading time.
        struct PaintCounter : QObject {
            int paints = 0;
            // Only counts. Returning false lets the event go on to the bar, so it is painted as
            // usual.
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++paints;
                return false;
            }
        } counter;
        view_->showProgress();
        QProgressBar* bar = view_->progressBar();
        QVERIFY(bar != nullptr);
        bar->installEventFilter(&counter);
        view_->setProgress(7);
        // Read straight after setProgress, with no event loop run in between, so the call itself
        // has to paint. A repaint left to a later event would give 0 here.
        const int onePosition = counter.paints;
        QVERIFY(onePosition > 0);
        for (int i = 0; i < 50; ++i) view_->setProgress(7);
        QCOMPARE(counter.paints, onePosition);
        QCOMPARE(bar->value(), 7);
        view_->setProgress(8);
        const int twoPositions = counter.paints;
        QVERIFY(twoPositions > onePosition);
        view_->setProgress(8);
        QCOMPARE(counter.paints, twoPositions);
        QCOMPARE(bar->value(), 8);
        // A stream's busy bar: painted when it turns busy, then not at every call.
        for (int i = 0; i < 50; ++i) view_->setProgressActivity(100 * i);
        // In Qt a bar with minimum and maximum both 0 is the busy form, without a percentage.
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(counter.paints > twoPositions);
        QVERIFY(counter.paints < twoPositions + 10);
        // The filter is taken off before the bar goes away, so counter sees nothing of its
        // removal.
        bar->removeEventFilter(&counter);
        view_->hideProgress();
        QVERIFY(view_->progressBar() == nullptr);
    }

    void doubleClickAndRightButtonReachTheViewModel() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        clickLine(view_->pane(PaneId::names), 12);
        QtListPane* report = view_->pane(PaneId::report);
        const int friendRow = rowStartingWith(report, QStringLiteral(" https://friend.org"));
        QVERIFY(friendRow > 0);
        // On a report line a double click opens the history of its item; the back command then
        // returns to the report it came from.
        doubleClickLine(report, friendRow);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("History for ... https://friend.org "));
        QVERIFY(view_->view().historyShown());

        view_->view().execute(CommandId::back);
        // Showing and removing the progress bar resized nothing.
        QCOMPARE(view_->pane(PaneId::report), report);
        QVERIFY(!view_->view().resized());
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Referring Websites"));
        QSignalSpy menus(view_, &ReportViewWidget::contextMenuWanted);
        // Over the first line: no menu.
        QListWidget* list = report->list();
        const QPoint first = list->visualItemRect(list->item(0)).center();
        QContextMenuEvent onFirst(QContextMenuEvent::Mouse, first, list->viewport()->mapToGlobal(first));
        // sendEvent delivers at once, so the spy can be read on the next line without waiting.
        QApplication::sendEvent(list->viewport(), &onFirst);
        QCOMPARE(menus.count(), 0);
        const QRect line = list->visualItemRect(list->item(friendRow));
        QContextMenuEvent onItem(QContextMenuEvent::Mouse, line.center(), list->viewport()->mapToGlobal(line.center()));
        QApplication::sendEvent(list->viewport(), &onItem);
        QCOMPARE(menus.count(), 1);
        // A context menu request over an item also selects its line, so that the menu's commands
        // act on the line under the mouse.
        QCOMPARE(report->selection(), friendRow);
        const QPoint at = menus.at(0).at(0).toPoint();
        // The menu opens 15 pixels left of the mouse and at the lower edge of the line, which
        // therefore stays readable. Both are in global coordinates, as the signal carries them.
        QCOMPARE(at.x(), list->viewport()->mapToGlobal(line.center()).x() - 15);
        QCOMPARE(at.y(), list->viewport()->mapToGlobal(line.bottomLeft()).y());
    }

    // The history of code 200 runs over three pages of 1,000 lines; host0
    // visits on the first day and again on the third, so its records are on
    // the first page and on the second. A double click on host0 on the second
    // page shows host0's whole history, not a page continued from the last.
    void aDoubleClickOnAContinuedPageStartsANewHistory() {
        QString log;
        for (int i = 0; i < 900; ++i) {
            if (i == 600) {
                log += QStringLiteral("host0.example.com - - [03/Feb/2001:12:00:00 +0000] "
                                      "\"GET /late.html HTTP/1.0\" 200 100 \"-\" \"Agent\"\n");
            }
            // Every 200 lines make a day, one line per second: i = 461 has second 61 and becomes
            // 03/Feb/2001 10:01:01.
            const int second = i % 200;
            log += QStringLiteral("host%1.example.com - - [%2/Feb/2001:10:%3:%4 +0000] "
                                  "\"GET /page.html HTTP/1.0\" 200 100 \"-\" \"Agent\"\n")
                       .arg(i)
                       .arg(1 + i / 200, 2, 10, QLatin1Char('0'))
                       .arg(second / 60, 2, 10, QLatin1Char('0'))
                       .arg(second % 60, 2, 10, QLatin1Char('0'));
        }
        QFile file(dir_->filePath(QStringLiteral("pages.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(log.toLatin1());
        file.close();
        view_->view().initialUpdate(file.fileName().toStdString(), 80);
        clickLine(view_->pane(PaneId::names), reportFileCodesNumber);
        QtListPane* report = view_->pane(PaneId::report);
        const int code = rowStartingWith(report, QStringLiteral(" 200"));
        QVERIFY(code > 0);
        doubleClickLine(report, code);
        view_->view().execute(CommandId::length1000);
        // The length command is given while a history is on show. Going back and opening the
        // history again builds it with the limit of 1,000 lines, which the star line below
        // confirms.
        view_->view().execute(CommandId::back);
        doubleClickLine(report, code);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("History for ... 200 "));
        const int star = rowStartingWith(report, QStringLiteral("* Length limit reached at 1000 lines"));
        QVERIFY(star > 0);
        // doubleClickLine does not scroll, and the star line is far below the visible part.
        report->list()->scrollToItem(report->list()->item(star));
        doubleClickLine(report, star);
        QCOMPARE(report->list()->item(1)->text(), QStringLiteral(" Continued from previous history report ... "));
        const int visitor = rowStartingWith(report, QStringLiteral("03/Feb/2001  host0.example.com"));
        QVERIFY(visitor > 0);
        report->list()->scrollToItem(report->list()->item(visitor));
        doubleClickLine(report, visitor);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("History for ... host0.example.com "));
        // host0 has two hits in the log, the one of i = 0 on the first day and the extra one on
        // the third. Both records must be listed.
        QCOMPARE(report->list()->item(1)->text(), QStringLiteral("Total number of hits =             2 "));
        QVERIFY(rowStartingWith(report, QStringLiteral("01/Feb/2001  host0.example.com")) > 0);
        QVERIFY(rowStartingWith(report, QStringLiteral("03/Feb/2001  host0.example.com")) > 0);
    }

    void theRightButtonAloneSelectsNothingAndEndReachesTheLastLine() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        clickLine(view_->pane(PaneId::names), 12);
        QtListPane* report = view_->pane(PaneId::report);
        QListWidget* list = report->list();
        QCOMPARE(report->selection(), -1);
        // The right button on the blank line 0: no menu, no selection, and
        // nothing remembered.
        QSignalSpy menus(view_, &ReportViewWidget::contextMenuWanted);
        const QPoint first = list->visualItemRect(list->item(0)).center();
        // Press, menu event and release follow each other as in a real right click, so a selection
        // made at any of the three steps would show.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, first);
        QContextMenuEvent onFirst(QContextMenuEvent::Mouse, first, list->viewport()->mapToGlobal(first));
        QApplication::sendEvent(list->viewport(), &onFirst);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, first);
        QCOMPARE(menus.count(), 0);
        QCOMPARE(report->selection(), -1);
        // The remembered selections are indexed by report number, 12 being the row clicked above;
        // -1 means that no line is selected.
        QCOMPARE(view_->view().positions().selection.at(12), -1);
        // End with nothing selected goes to the last line at once, and the
        // view remembers it; Home goes back to line 0.
        list->setFocus();
        report->setSelection(-1);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(report->selection(), list->count() - 1);
        // A selection made by a key must reach the view model just as a click does, or the
        // position would be lost when the report is shown again.
        QCOMPARE(view_->view().positions().selection.at(12), list->count() - 1);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(report->selection(), 0);
    }

    void aLongTypeNameIsElidedSoItsCountStaysInSight() {
        const QString longType = QStringLiteral(".averyveryverylongextensionname");
        QFile file(dir_->filePath(QStringLiteral("types.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const QString& name : {QStringLiteral("/a.html"), QStringLiteral("/doc") + longType}) {
            file.write(QStringLiteral("a.example.com - - [01/Jan/2000:10:00:00 +0000] \"GET %1 HTTP/1.0\" "
                                      "200 10 \"-\" \"A\"\n")
                           .arg(name)
                           .toLatin1());
        }
        file.close();
        view_->view().initialUpdate(file.fileName().toStdString(), 80);
        clickLine(view_->pane(PaneId::names), 3);
        QtListPane* types = view_->pane(PaneId::types);
        const qreal stop = types->delegate()->tabDistance();
        const QFontMetricsF metrics(types->list()->font());
        // The search goes through the stored text, so the full name is found although the pane
        // paints a shortened one.
        const int longRow = rowStartingWith(types, longType);
        QVERIFY(longRow > 0);
        const QString shown = types->shownText(longRow);
        // The painted name has to end before the tab stop; if it reached the stop, the count would
        // move to a later one and out of the column.
        QVERIFY2(metrics.horizontalAdvance(shown.section(QLatin1Char('\t'), 0, 0)) < stop, qPrintable(shown));
        QCOMPARE(shown.section(QLatin1Char('\t'), 1), QStringLiteral("1"));
        // The line keeps its text; short names and the report pane show theirs.
        QCOMPARE(types->lineText(longRow), (longType + QStringLiteral("\t1")).toStdString());
        const int htmlRow = rowStartingWith(types, QStringLiteral(".html"));
        QCOMPARE(types->shownText(htmlRow), QStringLiteral(".html\t1"));
        QtListPane* report = view_->pane(PaneId::report);
        // Report lines are painted in full, so the shown text must equal the stored one on every
        // line.
        for (int i = 0; i < report->lineCount(); ++i) QCOMPARE(report->shownText(i), report->list()->item(i)->text());
    }

    // The comparison is strict: a name as wide as the stop already has to be shortened. If the
    // name measures 60 pixels, a stop at 60.5 leaves it alone, while 60 and 59 cut it. The tab and
    // the count after it are kept in each case.
    void fittingToTheTabStopElidesOnlyANameThatReachesIt() {
        const QFontMetricsF metrics(formFont());
        const QString name = QStringLiteral(".shortname");
        const qreal width = metrics.horizontalAdvance(name);
        struct Row {
            const char* what;
            qreal stop;
            bool unchanged;
        };
        const Row rows[] = {
            {"stop just past the name", width + 0.5, true},
            {"stop at the name's end", width, false},
            {"stop inside the name", width - 1, false},
        };
        for (const Row& row : rows) {
            const QString fitted = fitToTabStop(name + QStringLiteral("\t42"), metrics, row.stop);
            const QString head = fitted.section(QLatin1Char('\t'), 0, 0);
            QVERIFY2((fitted == name + QStringLiteral("\t42")) == row.unchanged, row.what);
            QVERIFY2(metrics.horizontalAdvance(head) < row.stop, row.what);
            QVERIFY2(fitted.endsWith(QStringLiteral("\t42")), row.what);
        }
        // Without a tab there is no column to keep clear, so the text comes back whole even with a
        // stop at 1 pixel.
        QCOMPARE(fitToTabStop(QStringLiteral("Filter (ON)"), metrics, 1), QStringLiteral("Filter (ON)"));
    }

    void resizeKeepsTheVisibleLinesAndRefreshRestoresTheReport() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        clickLine(view_->pane(PaneId::names), 12);
        const QStringList lines = linesOf(view_->pane(PaneId::report));
        window_->resize(700, 500);
        // The new size arrives through the event loop, so the check is repeated until the view
        // model has seen it.
        QTRY_VERIFY(view_->view().resized());
        QtListPane* report = view_->pane(PaneId::report);
        QCOMPARE(placeIn(report, view_).right() + 1, view_->width());
        // After a resize the report's lines stay, but its caption and the types pane are emptied
        // until the refresh command builds them again and resets the resized flag.
        QCOMPARE(report->captionBar()->text(), QString());
        QCOMPARE(linesOf(report), lines);
        QVERIFY(view_->pane(PaneId::types)->list()->count() == 0);
        view_->view().execute(CommandId::refresh);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("Referring Websites"));
        QVERIFY(!view_->view().resized());
    }

    void bytesThatAreNotUtf8KeepTheirValue() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        QtListPane* report = view_->pane(PaneId::report);
        // The byte 0xE9 followed by a space is not valid UTF-8. The line must give back the same
        // bytes and show them as Latin-1, whereas displayText decodes the valid sequence C3 A9 as
        // one character.
        const std::string latin = "caf\xe9  1";
        report->addLine(latin, 7);
        const int last = report->lineCount() - 1;
        QCOMPARE(report->lineText(last), latin);
        QCOMPARE(report->lineTag(last), 7);
        QCOMPARE(report->list()->item(last)->text(), QString::fromLatin1("caf\xe9  1"));
        QCOMPARE(displayText("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    }

    void fontCommandRedrawsInTheNewSize() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        QSignalSpy stored(view_, &ReportViewWidget::fontSizeStored);
        QtListPane* report = view_->pane(PaneId::report);
        const QStringList before = linesOf(report);
        view_->view().execute(CommandId::font12);
        QCOMPARE(report->list()->font().pointSizeF(), 12.0);
        QCOMPARE(linesOf(report), before);
        QCOMPARE(stored.count(), 1);
        // The signal carries tenths of a point: 12 points are sent as 120.
        QCOMPARE(stored.at(0).at(0).toInt(), 120);
        // grab() renders the whole window, so this also runs the painting code with the new font.
        const QImage shot = window_->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    // The bars are the report's lines: for days, hours and two trackings,
    // in hits and bytes, with the filter on and off (one visitor filtered).
    void theChartsBarsAreTheReportsCounts() {
        struct Row {
            const char* what;
            int report;         // names-pane row; for a tracking the report of the item
            const char* item;   // tracked item, or nullptr
            CommandId count;
            CommandId filter;
        };
        const Row rows[] = {
            {"days hits on", reportDaysNumber, nullptr, CommandId::countHits, CommandId::filterOn},
            {"days bytes off", reportDaysNumber, nullptr, CommandId::countBytes, CommandId::filterOff},
            {"days bytes on", reportDaysNumber, nullptr, CommandId::countBytes, CommandId::filterOn},
            {"hours hits off", reportHoursNumber, nullptr, CommandId::countHits, CommandId::filterOff},
            {"hours bytes on", reportHoursNumber, nullptr, CommandId::countBytes, CommandId::filterOn},
            {"logo hits on", reportWebFilesNumber, " /img/logo.gif", CommandId::countHits, CommandId::filterOn},
            {"logo bytes off", reportWebFilesNumber, " /img/logo.gif", CommandId::countBytes, CommandId::filterOff},
            {"index bytes on", reportWebFilesNumber, " /index.html", CommandId::countBytes, CommandId::filterOn},
        };
        for (const Row& row : rows) {
            // Each row loads the log afresh, so filter, count and tracking of the row before have
            // no effect. QFile::copy does not overwrite, so from the second row on the copy
            // already in the folder is opened again.
            view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
            // The visitor is entered in the filter after the load, and the filter commands come
            // after that, so they work with this entry in place.
            addToFilter(view_->view().engine().symbols, "www.shop.co.uk", 0);
            view_->view().execute(CommandId::filterOff);
            view_->view().execute(row.filter);
            view_->view().execute(row.count);
            clickLine(view_->pane(PaneId::names), row.report);
            QtListPane* report = view_->pane(PaneId::report);
            if (row.item) {
                // The report of web files itself has no chart. It appears only when an item is
                // selected and tracked, which turns the pane into counts over time.
                QVERIFY2(!view_->chartPane()->isVisible(), row.what);
                const int line = rowStartingWith(report, QString::fromLatin1(row.item));
                QVERIFY2(line > 0, row.what);
                clickLine(report, line);
                view_->view().execute(CommandId::tracking);
            }
            QVERIFY2(view_->chartPane()->isVisible(), row.what);
            const auto expected = countsOfLines(linesOf(report));
            // Two empty lists would compare as equal, so the report must have at least one line
            // with a bar.
            QVERIFY2(!expected.isEmpty(), row.what);
            QCOMPARE(countsOfChart(view_->chartPane()), expected);
            QCOMPARE(view_->chartPane()->chartView()->chart()->title(), report->captionBar()->text());
        }
        // Reports other than days and hours have no chart.
        clickLine(view_->pane(PaneId::names), reportGeneral);
        QVERIFY(!view_->chartPane()->isVisible());
        QVERIFY(!view_->view().chartShown());
    }

    // Weekend days are in the weekend set; a click on a day's bar opens
    // that day's history, from the day report and from a tracking.
    void aClickOnADaysBarOpensThatDaysHistory() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        clickLine(view_->pane(PaneId::names), reportDaysNumber);
        ChartPane* chart = view_->chartPane();
        // The chart only becomes visible with this report. Its bars can be hit by the mouse once
        // it has been laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(chart->chartView()));
        // 02/Jan/2000 is a Sunday, 03/Jan/2000 a Monday; five hits each.
        const auto days = countsOfChart(chart);
        // Searches for label and value together, so a wrong count gives -1 just like a missing
        // day.
        const auto sunday = static_cast<int>(days.indexOf(QPair<QString, double>(QStringLiteral("02/Jan/2000"), 5.0)));
        const auto monday = static_cast<int>(days.indexOf(QPair<QString, double>(QStringLiteral("03/Jan/2000"), 5.0)));
        QVERIFY(sunday >= 0 && monday >= 0);
        // Each day has an entry in both sets, but its count in only one and 0 in the other, so the
        // same index works for either set.
        QCOMPARE(chart->weekendSet()->at(sunday), 5.0);
        QCOMPARE(chart->weekdaySet()->at(sunday), 0.0);
        QCOMPARE(chart->weekdaySet()->at(monday), 5.0);
        QCOMPARE(chart->weekendSet()->at(monday), 0.0);
        // The mouse over a bar shows its exact count.
        QTest::mouseMove(chart->chartView()->viewport(), barCentre(chart, chart->weekdaySet(), monday));
        // The tip is awaited rather than read at once, as hover events pass through the event
        // loop.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("03/Jan/2000: 5 hits"));
        clickBar(chart, chart->weekdaySet(), monday);
        QtListPane* report = view_->pane(PaneId::report);
        QCOMPARE(report->captionBar()->text(), QStringLiteral("History for ... 03/Jan/2000 "));
        QVERIFY(view_->view().historyShown());
        QVERIFY(!chart->isVisible());
        view_->view().execute(CommandId::back);
        QVERIFY(chart->isVisible());
        // Back from the history, the line of the clicked day is selected, as if it had been opened
        // from the report itself.
        QCOMPARE(report->selection(), rowStartingWith(report, QStringLiteral(" 03/Jan/2000")));

        clickLine(view_->pane(PaneId::names), reportWebFilesNumber);
        clickLine(report, rowStartingWith(report, QStringLiteral(" /img/logo.gif")));
        view_->view().execute(CommandId::tracking);
        QVERIFY(chart->isVisible());
        // The index is looked up again, because the tracking's chart need not have the same days
        // as the day report.
        const auto tracked =
            static_cast<int>(countsOfChart(chart).indexOf(QPair<QString, double>(QStringLiteral("02/Jan/2000"), 1.0)));
        QVERIFY(tracked >= 0);
        // 2 January is a Sunday, so its bar is in the weekend set; the weekday set has 0 there and
        // would give a point on the axis.
        clickBar(chart, chart->weekendSet(), tracked);
        // From a tracking the history is narrowed to both the item and the day, so the caption
        // joins the two and subsetHistory is true.
        QCOMPARE(report->captionBar()->text(), QStringLiteral("History for ... /img/logo.gif ... and ... 02/Jan/2000"));
        QVERIFY(view_->view().subsetHistory());
        // The hover text is the bar's exact value.
        view_->view().execute(CommandId::back);
        QCOMPARE(view_->view().chartTip(tracked), std::string("02/Jan/2000: 1 hits"));
    }

    void theChartIsSavedAsPngAndSvgAtItsSize() {
        view_->view().initialUpdate(fixtureCopy(*dir_).toStdString(), 80);
        clickLine(view_->pane(PaneId::names), reportHoursNumber);
        ChartPane* chart = view_->chartPane();
        const QSize size = chart->chartView()->size();
        QVERIFY(size.width() > 100 && size.height() > 100);
        const QString png = dir_->filePath(QStringLiteral("hours.png"));
        const QString svg = dir_->filePath(QStringLiteral("hours.svg"));
        QString error;
        QVERIFY(chart->saveImage(png, &error));
        QVERIFY(chart->saveImage(svg, &error));
        const QImage image(png);
        QVERIFY(!image.isNull());
        // The PNG is in device pixels: a view of 400 by 300 at a ratio of 2 gives 800 by 600. The
        // SVG's view box below stays in logical pixels.
        QCOMPARE(image.size(), size * chart->devicePixelRatio());
        // Not blank: the picture holds more than its background colour.
        QVERIFY(image.pixel(0, 0) != image.pixel(image.width() / 2, image.height() / 2) ||
                image.pixel(0, 0) != image.pixel(image.width() / 4, image.height() / 3));
        QSvgRenderer rendered(svg);
        QVERIFY(rendered.isValid());
        QCOMPARE(rendered.viewBox().size(), size);
        QVERIFY(QFileInfo(svg).size() > 0);
        // A folder that does not exist: refused with the file named.
        const QString nowhere = dir_->filePath(QStringLiteral("missing/hours.png"));
        // A refused save returns false and replaces the text in error with one naming the full
        // path.
        QVERIFY(!chart->saveImage(nowhere, &error));
        QCOMPARE(error, QStringLiteral("Cannot write the chart to %1.").arg(nowhere));
    }

private:
    // Members are destroyed in reverse order, so even without cleanup the window would go before
    // the folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> window_;
    // Children of window_, not owned here. They are valid from init until cleanup resets the
    // window, and the next init sets them again.
    ReportViewWidget* view_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* message_ = nullptr;
};

// Supplies a main with the QApplication that widgets need. The generated file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(BindingTest)
#include "binding_test.moc"
