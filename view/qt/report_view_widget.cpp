// The Qt host of the view model. Slots only forward to the view model and
// announce that the command states changed.
#include "view/qt/report_view_widget.h"

#include <algorithm>

#include <QApplication>
#include <QLayout>
#include <QResizeEvent>

#include <QMessageBox>

#include "view/qt/report_font.h"
#include "view/qt/scope_dialogs.h"

namespace {
constexpr int progressMaximum = 100;
// The busy bar of a read of unknown length moves on at most this often.
constexpr qint64 activityPaintMilliseconds = 40;
// The pop-up menu's left edge stands this far left of the mouse.
constexpr int popupLeftOffset = 15;

// The report pane takes what the chart leaves; until the splitter is moved
// the chart has this share (in percent) of the height.
constexpr int reportStretch = 3;
constexpr int chartStretch = 2;
constexpr int defaultChartPercent = 40;
constexpr int percent = 100;
// The chart never gets less than this many lines of its font: below it the
// title and legend leave no room for bars.
constexpr int chartMinimumLines = 14;
}  // namespace

ReportViewWidget::ReportViewWidget(QWidget* parent)
    : QWidget(parent), split_(new QSplitter(Qt::Vertical, this)), chart_(new ChartPane(split_)), view_(*this) {
    split_->addWidget(chart_);
    chart_->setMinimumHeight(chart_->fontMetrics().height() * chartMinimumLines);
    split_->setChildrenCollapsible(false);
    split_->hide();
    chart_->hide();
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        if (chart_->isVisibleTo(split_) && split_->count() > 1) chartHeight_ = split_->sizes().at(1);
    });
    connect(chart_, &ChartPane::barClicked, this, [this](int index) {
        view_.chartBarClicked(index);
        Q_EMIT stateChanged();
    });
}

void ReportViewWidget::setChartHeight(int pixels) {
    chartHeight_ = std::max(pixels, 0);
    applyChartHeight();
}

void ReportViewWidget::applyChartHeight() {
    if (!chart_->isVisibleTo(split_) || split_->count() < 2) return;
    const QList<int> sizes = split_->sizes();
    const int total = sizes.at(0) + sizes.at(1);
    const int chart = chartHeight_ > 0 ? std::min(chartHeight_, total) : total * defaultChartPercent / percent;
    split_->setSizes({total - chart, chart});
}

void ReportViewWidget::chartChanged() {
    const bool shown = view_.chartShown();
    if (shown) {
        chart_->showSeries(view_.chartSeries(), view_.chartCaption(),
                           [this](int index) { return view_.chartTip(index); });
    }
    chart_->setVisible(shown);
    // Share the splitter out now: no event loop may run before the view
    // sets the report pane's top line.
    split_->refresh();
    applyChartHeight();
}

ReportViewWidget::~ReportViewWidget() {
    // The view model closes the engine; the panes go with this widget.
    view_.shutdown();
}

void ReportViewWidget::setStatusBar(QStatusBar* bar, QWidget* messagePane) {
    statusBar_ = bar;
    messagePane_ = messagePane;
    // One bar over the message pane's place, made once and only shown while
    // an operation runs: adding and removing a widget each time upset the
    // status bar's other panes.
    bar_ = new QProgressBar(statusBar_);
    bar_->setRange(0, progressMaximum);
    bar_->setTextVisible(false);
    statusBar_->addWidget(bar_, 1);
    bar_->hide();
}

ListPane& ReportViewWidget::createPane(PaneId id, const PaneRect& rect) {
    destroyPane(id);
    const QRect place(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QtListPane* pane = nullptr;
    if (id == PaneId::report) {
        // The new pane takes the old one's place over the chart.
        pane = new QtListPane(split_);
        split_->insertWidget(0, pane);
        split_->setStretchFactor(0, reportStretch);
        split_->setStretchFactor(1, chartStretch);
        split_->setGeometry(place);
        split_->show();
        pane->show();
        split_->refresh();
        applyChartHeight();
    } else {
        pane = new QtListPane(this);
        pane->setGeometry(place);
        pane->show();
    }
    // Place the caption and the list now: no event loop runs before the
    // engine fills the pane and the view sets its top line.
    pane->layout()->activate();
    panes_.at(static_cast<size_t>(id)) = pane;
    connectPane(id, pane);
    return *pane;
}

void ReportViewWidget::destroyPane(PaneId id) {
    QtListPane*& pane = panes_.at(static_cast<size_t>(id));
    if (!pane) return;
    // The pane may be the sender of the signal being handled: hide it now and
    // delete it once control is back in the event loop.
    pane->disconnect(this);
    pane->hide();
    // Out of the splitter at once, so that its successor is the first pane.
    if (id == PaneId::report) pane->setParent(this);
    pane->deleteLater();
    pane = nullptr;
}

void ReportViewWidget::connectPane(PaneId id, QtListPane* pane) {
    switch (id) {
    case PaneId::names:
        connect(pane, &QtListPane::userSelected, this, [this] {
            view_.chooseReport();
            Q_EMIT stateChanged();
        });
        break;
    case PaneId::types:
        connect(pane, &QtListPane::userSelected, this, [this] {
            view_.chooseType();
            Q_EMIT stateChanged();
        });
        break;
    case PaneId::report:
        connect(pane, &QtListPane::userSelected, this, [this] { view_.rememberPosition(); });
        connect(pane, &QtListPane::userDoubleClicked, this, [this] {
            view_.doubleClick();
            Q_EMIT stateChanged();
        });
        connect(pane, &QtListPane::contextMenuAt, this, [this, pane](QPoint pos, int line) {
            if (!view_.contextMenuRequest(pos.x(), pos.y(), line)) return;
            const QPoint global = pane->list()->viewport()->mapToGlobal(pos);
            Q_EMIT contextMenuWanted(QPoint(global.x() - popupLeftOffset, pane->globalLineRect(line).bottom()));
        });
        break;
    }
}

void ReportViewWidget::setWindowTitle(std::string_view title) { window()->setWindowTitle(displayText(title)); }

void ReportViewWidget::repaintWindow() { window()->repaint(); }

void ReportViewWidget::showProgress() {
    if (!statusBar_ || !bar_ || progress_) return;
    progress_ = bar_;
    progress_->setRange(0, progressMaximum);
    progress_->setValue(0);
    activityPainted_.invalidate();
    // The bar must not make the status bar taller: that would resize the
    // view, and a resize rebuilds the panes.
    if (messagePane_) progress_->setFixedHeight(messagePane_->height());
    if (messagePane_) messagePane_->hide();
    statusBar_->clearMessage();
    progress_->show();
    progress_->repaint();
}

void ReportViewWidget::setProgress(int32_t position) {
    // The load tells its position every 100 lines, on a scale of about a
    // hundred steps: only a new step is painted (a paint per call was most
    // of a large log's loading time here).
    if (!progress_ || progress_->value() == position) return;
    progress_->setValue(position);
    // Nothing paints while the engine runs unless asked to.
    progress_->repaint();
}

void ReportViewWidget::setProgressActivity(int64_t) {
    if (!progress_) return;
    // An empty range: the bar shows that it is busy, with no position; it
    // moves on at most every activityPaintMilliseconds.
    if (progress_->maximum() == 0 && activityPainted_.isValid() &&
        !activityPainted_.hasExpired(activityPaintMilliseconds)) {
        return;
    }
    progress_->setRange(0, 0);
    progress_->repaint();
    activityPainted_.start();
}

void ReportViewWidget::hideProgress() {
    if (!progress_) return;
    progress_->hide();
    progress_ = nullptr;
    if (messagePane_) messagePane_->show();
}

void ReportViewWidget::setWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void ReportViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_.resize(event->size().width(), event->size().height());
    Q_EMIT stateChanged();
}

std::optional<DayRange> ReportViewWidget::askDateRange(const DayRange& shown, const DayRange& bounds) {
    if (answers_.dateRange) return answers_.dateRange(shown, bounds);
    return runDateRangeDialog(this, shown, bounds);
}

std::optional<std::string> ReportViewWidget::askFilterPattern() {
    if (answers_.filterPattern) return answers_.filterPattern();
    return runFilterPatternDialog(this);
}

void ReportViewWidget::showMessage(std::string_view text) {
    if (answers_.message) {
        answers_.message(text);
        return;
    }
    Q_EMIT messageWanted(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}
