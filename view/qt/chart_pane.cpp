// The chart pane: a QChartView over a stacked bar series of two sets (a bar
// has its value in one of them), a category axis of the labels and a value
// axis with thousands separators. The theme follows the palette's lightness.
#include "view/qt/chart_pane.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLocale>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

const QString weekdayName = QStringLiteral("Weekdays");
const QString weekendName = QStringLiteral("Saturdays and Sundays");
const QString hoursName = QStringLiteral("Hours");
const QString svgSuffix = QStringLiteral(".svg");
// Category labels are turned upright when they would overlap lying flat,
// and keep this many pixels between them.
constexpr int uprightLabels = -90;
constexpr int flatLabels = 0;
constexpr int labelGap = 8;
// A bar's column spans half a category on either side of its centre.
constexpr qreal halfBar = 0.5;
// A palette whose window is darker than this takes the dark chart theme.
constexpr int darkLightness = 128;
// Value-axis ticks: about this many, at round numbers.
constexpr int valueTicks = 6;

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ChartPane::ChartPane(QWidget* parent) : QWidget(parent), view_(new QChartView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setRenderHint(QPainter::Antialiasing);
}

void ChartPane::showSeries(const ChartSeries& series, const std::string& caption,
                           std::function<std::string(int)> tip) {
    tip_ = std::move(tip);
    auto* chart = new QChart();
    const bool dark = palette().color(QPalette::Window).lightness() < darkLightness;
    chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setTitle(qs(caption));
    QFont titleFont = font();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    // Numbers on the axis as the report writes them: 1,234,567.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setAnimationOptions(QChart::NoAnimation);

    weekdays_ = new QBarSet(series.days ? weekdayName : hoursName);
    weekends_ = series.days ? new QBarSet(weekendName) : nullptr;
    QStringList labels;
    double largest = 0;
    for (const ChartPoint& point : series.points) {
        labels << qs(point.label);
        const auto value = static_cast<double>(point.value);
        largest = std::max(largest, value);
        const bool weekend = weekends_ && point.weekend;
        weekdays_->append(weekend ? 0.0 : value);
        if (weekends_) weekends_->append(weekend ? value : 0.0);
    }
    auto* bars = new QStackedBarSeries();
    bars->append(weekdays_);
    if (weekends_) bars->append(weekends_);
    chart->addSeries(bars);

    categories_ = new QBarCategoryAxis();
    categories_->append(labels);
    chart->addAxis(categories_, Qt::AlignBottom);
    bars->attachAxis(categories_);
    auto* values = new QValueAxis();
    // "%.0f": Qt Charts leaves localized "%d" labels empty.
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setRange(0, largest > 0 ? largest : 1);
    values->setTickCount(valueTicks);
    values->applyNiceNumbers();
    values->setTitleText(series.bytes ? QStringLiteral("bytes") : QStringLiteral("hits"));
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
    chart->legend()->setVisible(weekends_ != nullptr);
    chart->legend()->setAlignment(Qt::AlignTop);

    // The tip stays while the mouse is over the bar's column: Qt hides it
    // when the mouse leaves that rectangle (hiding it on the bar's own
    // "left" signal would make it flicker, as the tip's window covers the
    // bar under the mouse).
    connect(bars, &QAbstractBarSeries::hovered, this, [this, bars](bool on, int index, QBarSet*) {
        if (!on || !tip_) return;
        QChart* shown = view_->chart();
        const QPointF low = shown->mapToPosition(QPointF(index - halfBar, 0), bars);
        const QPointF high = shown->mapToPosition(QPointF(index + halfBar, 0), bars);
        const QRectF plot = shown->plotArea();
        const QRect column = view_->mapFromScene(shown->mapToScene(QRectF(QPointF(low.x(), plot.top()),
                                                                          QPointF(high.x(), plot.bottom()))))
                                 .boundingRect();
        QToolTip::showText(QCursor::pos(), qs(tip_(index)), view_, column);
    });
    connect(bars, &QAbstractBarSeries::clicked, this, [this](int index, QBarSet*) { Q_EMIT barClicked(index); });

    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
    fitLabels();
}

void ChartPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitLabels();
}

void ChartPane::fitLabels() {
    if (!categories_ || categories_->count() == 0) return;
    const QFontMetricsF metrics(categories_->labelsFont());
    qreal widest = 0;
    for (const QString& label : categories_->categories()) widest = std::max(widest, metrics.horizontalAdvance(label));
    const QRectF plot = view_->chart()->plotArea();
    const qreal width = plot.width() > 0 ? plot.width() : view_->width();
    const qreal room = width / categories_->count();
    categories_->setLabelsAngle(widest + labelGap <= room ? flatLabels : uprightLabels);
}

int ChartPane::barCount() const { return weekdays_ ? static_cast<int>(weekdays_->count()) : 0; }

double ChartPane::barValue(int index) const {
    if (!weekdays_ || index < 0 || index >= barCount()) return 0;
    return weekdays_->at(index) + (weekends_ ? weekends_->at(index) : 0.0);
}

bool ChartPane::saveImage(const QString& path, QString* error) const {
    bool written = false;
    if (path.endsWith(svgSuffix, Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(view_->size());
        svg.setViewBox(QRect(QPoint(0, 0), view_->size()));
        svg.setResolution(view_->logicalDpiX());
        svg.setTitle(view_->chart() ? view_->chart()->title() : QString());
        QPainter painter;
        if (painter.begin(&svg)) {
            view_->render(&painter);
            written = painter.end();
        }
    } else {
        written = view_->grab().save(path, "PNG");
    }
    if (!written && error) *error = QStringLiteral("Cannot write the chart to %1.").arg(path);
    return written;
}
