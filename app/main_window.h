// The main window of the desktop program: the menu bar built once from the
// command tables, the pop-up menu of the report pane, the status bar with its
// message pane and lock-key indicators, the stored placement (the window's
// outer rectangle, frame included) and font size, the
// recent-file list, opening logs (Open, recent files, command line, dropped
// files), File > Export (the report on view as CSV or JSON) and the About
// box. The report view is its central widget; every
// view command is forwarded to the view model, and the enabled and checked
// state of every action is taken from it in one place.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "app/lock_keys.h"
#include "logread/log_format.h"
#include "view/qt/report_view_widget.h"

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Opens a log as the document; false (with a message) when the file
    // cannot be read, and the engine is not run.
    bool openDocument(const QString& path);
    // Opens several logs read as one (in the order of their first time
    // stamps); the same checks for each. A load of several is not put on
    // the recent-file list, whose entries open one file each.
    bool openDocuments(const QStringList& paths);
    // Shows in the message pane the rejected lines of the load, if any.
    void showLoadOutcome();
    // Takes the enabled and checked state of every action from the view.
    void applyCommandStates();

    ReportViewWidget* reportView() const { return view_; }
    QAction* action(ActionId id) const;
    QMenu* popupMenu() const { return popup_; }
    QLabel* messagePane() const { return messagePane_; }
    // The CAP, NUM and SCRL panes, in lockKeys() order.
    const std::array<QLabel*, lockKeyCount>& lockKeyPanes() const { return lockKeyPanes_; }
    // Where the lock keys' state is read; the windowing system's by default.
    // The panes are updated at once.
    void setLockKeySource(LockKeySource source);
    const std::vector<std::string>& recentFiles() const { return recent_; }
    const QString& documentPath() const { return documentPath_; }
    int32_t fontSize() const { return fontSize_; }
    // Where failures to open a file and the view's messages (a step that ran
    // out of memory) are told; a message box by default.
    void setMessageHandler(std::function<void(const QString&)> handler) { message_ = std::move(handler); }
    void showMessage(const QString& text) { message_(text); }
    // Writes the chart shown as `path` (SVG for ".svg", else PNG); false,
    // with a message, when it cannot.
    bool saveChartAs(const QString& path);
    // Writes the report on view as `path`, JSON for ".json", else CSV: the
    // bytes zembrat-report writes for it. False, with a message naming the
    // file, when it cannot.
    bool exportReportAs(const QString& path);
    // The About box, filled and ready to show.
    QDialog* makeAboutBox();
    // The Log Format dialog for the log open (or the next one opened): an
    // editable "format" box (empty: found by the first lines; the presets
    // listed) and a "client" box. Accepting it applies the choice.
    QDialog* makeLogFormatDialog();
    // Keeps `format` and `client` as this log's choice in the profile and
    // reads the log again with them; false (with a message, nothing kept)
    // when the format does not compile.
    bool applyLogFormat(const QString& format, ClientField client);
    // The stored choice for the log at `path`.
    LayoutRequest storedLayout(const QString& path) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createStatusBar();
    void showRecentFiles();
    void openRecentFile(size_t index);
    void chooseFile();
    void chooseChartFile();
    void chooseExportFile();
    void updateLockKeys();
    void applyStoredOuterSize();
    void savePlacement();
    void saveRecentFiles();

    ReportViewWidget* view_;
    std::map<int32_t, QAction*> actions_;
    std::array<QAction*, recentFileCount> recentActions_{};
    QMenu* popup_ = nullptr;
    QLabel* messagePane_ = nullptr;
    std::array<QLabel*, lockKeyCount> lockKeyPanes_{};
    LockKeySource lockKeys_;
    // The stored outer size, applied once the window's frame is known (the
    // window system adds it only after the window is shown).
    QSize pendingOuterSize_;
    std::vector<std::string> recent_;
    QString documentPath_;
    int32_t fontSize_ = 0;
    std::function<void(const QString&)> message_;
};
