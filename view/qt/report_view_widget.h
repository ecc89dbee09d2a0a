// The client area of the main window: hosts the view model, makes and
// destroys its three list panes, shows the progress bar in a status bar and
// forwards every user action on the panes to the view model. The report pane
// sits in a vertical splitter over the chart pane, which is shown while the
// view model has a chart. The main window
// owns the menus; it asks commandState/execute of view() and shows the pop-up
// menu when contextMenuWanted is emitted.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QWidget>

#include <array>
#include <functional>

#include "view/qt/chart_pane.h"
#include "view/qt/list_pane.h"
#include "view/view_model.h"

class ReportViewWidget final : public QWidget, public ViewHost {
    Q_OBJECT
public:
    explicit ReportViewWidget(QWidget* parent = nullptr);
    ~ReportViewWidget() override;

    ViewModel& view() { return view_; }
    // The status bar whose message area the progress bar covers.
    void setStatusBar(QStatusBar* bar, QWidget* messagePane);
    // The pane of an id, or nullptr while it does not exist.
    QtListPane* pane(PaneId id) const { return panes_.at(static_cast<size_t>(id)); }
    QProgressBar* progressBar() const { return progress_; }
    ChartPane* chartPane() const { return chart_; }
    QSplitter* reportSplitter() const { return split_; }
    // The chart pane's height in pixels, as the splitter was last left with
    // the chart shown (0: not yet, the splitter shares by its stretch), for
    // the profile. Setting it applies it whenever the chart is shown.
    int chartHeight() const { return chartHeight_; }
    void setChartHeight(int pixels);

    // ViewHost
    ListPane& createPane(PaneId id, const PaneRect& rect) override;
    void destroyPane(PaneId id) override;
    int32_t clientWidth() const override { return width(); }
    int32_t clientHeight() const override { return height(); }
    void setWindowTitle(std::string_view title) override;
    void repaintWindow() override;
    void showProgress() override;
    void setProgress(int32_t position) override;
    void setProgressActivity(int64_t bytesRead) override;
    void hideProgress() override;
    void setWaitCursor(bool on) override;
    void resetDocument() override { Q_EMIT documentReset(); }
    void storeFontSize(int32_t tenthsOfPoint) override { Q_EMIT fontSizeStored(tenthsOfPoint); }
    void chartChanged() override;
    std::optional<DayRange> askDateRange(const DayRange& shown, const DayRange& bounds) override;
    std::optional<std::string> askFilterPattern() override;
    void showMessage(std::string_view text) override;

    // What answers the dialogs and takes the messages in place of a user
    // (tests); an empty function keeps the real dialog or message box.
    struct DialogAnswers {
        std::function<std::optional<DayRange>(const DayRange&, const DayRange&)> dateRange;
        std::function<std::optional<std::string>()> filterPattern;
        std::function<void(std::string_view)> message;
    };
    void setDialogAnswers(DialogAnswers answers) { answers_ = std::move(answers); }

Q_SIGNALS:
    // The view state changed through a pane; command states are due again.
    void stateChanged();
    void contextMenuWanted(QPoint globalPosition);
    void documentReset();
    void fontSizeStored(int tenthsOfPoint);
    // The view has a message for the user; the window shows it.
    void messageWanted(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectPane(PaneId id, QtListPane* pane);

    std::array<QtListPane*, 3> panes_{};
    QSplitter* split_;   // the report pane over the chart pane
    ChartPane* chart_;
    int chartHeight_ = 0;
    // Gives the chart its height, the report pane the rest.
    void applyChartHeight();
    QPointer<QStatusBar> statusBar_;
    QPointer<QWidget> messagePane_;
    QProgressBar* bar_ = nullptr;       // the status bar's progress bar, hidden when idle
    QProgressBar* progress_ = nullptr;  // bar_ while an operation shows progress
    // When the busy bar of a read of unknown length was last painted.
    QElapsedTimer activityPainted_;
    DialogAnswers answers_;
    ViewModel view_;
};
