// The chart pane under the report pane: draws the view model's chart series
// as bars with Qt Charts (weekend days in a set of their own, so that they
// stand out and the legend names them), tells a click on a bar, shows the
// exact value of the bar under the mouse, and writes the chart as a PNG or
// SVG image.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "reports/chart_series.h"

QT_BEGIN_NAMESPACE
class QChartView;
class QBarSet;
class QBarCategoryAxis;
QT_END_NAMESPACE

class ChartPane final : public QWidget {
    Q_OBJECT
public:
    explicit ChartPane(QWidget* parent = nullptr);

    // Draws `series` under `caption`; `tip` gives the hover text of a bar.
    void showSeries(const ChartSeries& series, const std::string& caption, std::function<std::string(int)> tip);
    QChartView* chartView() const { return view_; }
    // The value of bar `index` as drawn (its sets' values summed); 0 past the end.
    double barValue(int index) const;
    int barCount() const;
    // The set of weekday bars and of weekend bars (nullptr when the chart has none).
    QBarSet* weekdaySet() const { return weekdays_; }
    QBarSet* weekendSet() const { return weekends_; }
    // Writes the chart at the pane's size: SVG for a name ending in ".svg",
    // else PNG. An error names the file.
    bool saveImage(const QString& path, QString* error) const;

Q_SIGNALS:
    void barClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Labels lie flat while each fits the width of its bar, else upright.
    void fitLabels();

    QChartView* view_;
    QBarSet* weekdays_ = nullptr;
    QBarSet* weekends_ = nullptr;
    QBarCategoryAxis* categories_ = nullptr;
    std::function<std::string(int)> tip_;
};
