// The main window: actions made once from the command tables, menus built
// from the menu table, the status bar's panes, placement and font size in the
// profile, the recent-file list, the ways a log is opened, the About box.
// Slots forward and nothing more.
#include "app/main_window.h"

#include <initializer_list>

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>

#include "base/paths.h"
#include "reports/load_outcome.h"
#include "view/qt/report_font.h"

namespace {

// Passes the length along, since a string_view need not end in a zero byte. For UTF-8 texts; log
// paths held as local 8-bit bytes go through fromLocal8Bit instead.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The status-bar prompt is the text before the line feed; the short name after
// it serves as the tool tip.
void setPrompt(QAction* action, std::string_view prompt) {
    // Without a line feed `split` is npos, the whole prompt becomes the status tip and the tool
    // tip stays Qt's default. "Open a log\nOpen" would give the status tip "Open a log" and the
    // tool tip "Open".
    const size_t split = prompt.find('\n');
    action->setStatusTip(qs(prompt.substr(0, split)));
    if (split != std::string_view::npos) action->setToolTip(qs(prompt.substr(split + 1)));
}

const QString untitledTitle = QStringLiteral("Untitled - Zembrat");
const QString fileDialogFilter = QStringLiteral("Zembrat Files (*.log)");
const QString chartDialogFilter = QStringLiteral("PNG image (*.png);;SVG image (*.svg)");
// The file dialog returns the chosen filter as this very text, and chooseExportFile compares it
// with these constants.
const QString csvExportFilter = QStringLiteral("CSV (*.csv)");
const QString jsonExportFilter = QStringLiteral("JSON (*.json)");
// Kept in lower case, because file suffixes are lowered before they are compared with these.
const QString csvSuffix = QStringLiteral("csv");
const QString jsonSuffix = QStringLiteral("json");
// Every pane of the status bar, the message pane too, is framed alike.
constexpr int statusPaneFrame = QFrame::Panel | QFrame::Sunken;
// A standard key leaves the actual key sequence to Qt, which picks the platform's own.
struct Shortcut {
    ActionId command;
    QKeySequence::StandardKey key;
};
// The accelerators that have an effect or are disabled by the view; the
// editing and pane keys of the table have no handler.
constexpr std::array<Shortcut, 4> shortcuts{{
    {AppCommand::fileNew, QKeySequence::New},
    {AppCommand::fileOpen, QKeySequence::Open},
    {AppCommand::fileSave, QKeySequence::Save},
    {CommandId::print, QKeySequence::Print},
}};

}  // namespace

// The order matters. The profile is read first, because the menus show recent_ and the first
// update needs fontSize_. Actions must exist before the menus that look them up, and the lock-key
// panes before setLockKeySource, which updates them at once.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), view_(new ReportViewWidget(this)) {
    QSettings settings;
    settings.beginGroup(qs(settingsGroup));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const WindowPlacement fallback = defaultPlacement(screen.width(), screen.height());
    // The placement is the outer rectangle. Until the frame is known the
    // window takes the outer size as its own; applyStoredOuterSize then takes
    // the frame off.
    move(settings.value(qs(keyLeft), fallback.left).toInt(), settings.value(qs(keyTop), fallback.top).toInt());
    // Remembered until applyStoredOuterSize has used it; an invalid size then marks the work as
    // done.
    pendingOuterSize_ = QSize(settings.value(qs(keyWidth), fallback.width).toInt(),
                              settings.value(qs(keyHeight), fallback.height).toInt());
    resize(pendingOuterSize_);
    fontSize_ = settings.value(qs(keyFont), defaultFontSize).toInt();
    view_->view().setChartWanted(settings.value(qs(keyChart), true).toBool());
    view_->setChartHeight(settings.value(qs(keyChartHeight), 0).toInt());
    settings.endGroup();
    settings.beginGroup(qs(recentFilesGroup));
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString path = settings.value(qs(recentFileKeyPrefix) + QString::number(i)).toString();
        // Empty or missing entries are skipped, so a gap in the numbered keys closes up and the
        // order is kept.
        if (!path.isEmpty()) recent_.push_back(path.toStdString());
    }
    settings.endGroup();

    setCentralWidget(view_);
    setWindowTitle(untitledTitle);
    setAcceptDrops(true);
    // Messages to the user go through this one function, which is set before the signals that may
    // need it are connected. The messageWanted slot looks it up at each call, so a function put in
    // its place takes effect there too.
    message_ = [this](const QString& text) { QMessageBox::warning(this, qs(applicationName), text); };
    createActions();
    createMenus();
    createStatusBar();
    setLockKeySource(platformLockKeySource());
    // Lock keys pressed in any of the program's windows change the panes.
    QCoreApplication::instance()->installEventFilter(this);
    connect(view_, &ReportViewWidget::stateChanged, this, &MainWindow::applyCommandStates);
    connect(view_, &ReportViewWidget::contextMenuWanted, this, [this](QPoint at) { popup_->popup(at); });
    // An empty documentPath_ means that no log is open: applyLogFormat then stores nothing in the
    // profile.
    connect(view_, &ReportViewWidget::documentReset, this, [this] { documentPath_.clear(); });
    // The window keeps its own copy of the size, which it passes to the next initialUpdate and
    // writes to the profile on closing.
    connect(view_, &ReportViewWidget::fontSizeStored, this, [this](int tenths) { fontSize_ = tenths; });
    connect(view_, &ReportViewWidget::messageWanted, this, [this](const QString& text) { message_(text); });
    // The view starts with an empty document: no panes, every command off.
    view_->view().initialUpdate("", fontSize_);
    // Qt creates actions enabled, so they need the view's states once before the first menu opens.
    applyCommandStates();
}

// View and application commands share one map, so their numbers must not overlap. Most callers use
// the result without testing it: an id named in a menu or shortcut table must also be in a command
// table.
QAction* MainWindow::action(ActionId id) const {
    const auto found = actions_.find(id.number);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::createActions() {
    std::map<CommandGroup, QActionGroup*> groups;
    // These groups are choices of one among several: a QActionGroup is exclusive unless told
    // otherwise, so checking one action unchecks its neighbour.
    for (const CommandGroup group : {CommandGroup::font, CommandGroup::width, CommandGroup::length, CommandGroup::top,
                                     CommandGroup::count, CommandGroup::sort, CommandGroup::filter}) {
        groups[group] = new QActionGroup(this);
    }
    for (const CommandEntry& command : viewCommands()) {
        auto* action = new QAction(qs(command.text), this);
        setPrompt(action, command.prompt);
        if (const auto group = groups.find(command.group); group != groups.end()) {
            action->setCheckable(true);
            // A command whose group is in neither this map nor the test below stays a plain action
            // without a check mark.
            group->second->addAction(action);
        } else if (command.group == CommandGroup::variableWidth || command.group == CommandGroup::historyAgents) {
            action->setCheckable(true);
        }
        const CommandId id = command.id;
        // The id is captured by value, because the lambda runs long after the loop has ended.
        connect(action, &QAction::triggered, this, [this, id] {
            view_->view().execute(id);
            // Qt flips the mark of a checkable action on the click itself; this sets it back to
            // what the view really holds, even if the command changed nothing.
            applyCommandStates();
            if (id == CommandId::fileClose) showLoadOutcome();
        });
        actions_[ActionId(command.id).number] = action;
    }
    for (const AppCommandEntry& command : appCommands()) {
        auto* action = new QAction(qs(command.text), this);
        setPrompt(action, command.prompt);
        // Application commands get no common slot. Those that do something are connected by name
        // below.
        actions_[ActionId(command.id).number] = action;
    }
    connect(action(AppCommand::fileOpen), &QAction::triggered, this, &MainWindow::chooseFile);
    connect(action(AppCommand::chartSave), &QAction::triggered, this, &MainWindow::chooseChartFile);
    connect(action(AppCommand::fileExport), &QAction::triggered, this, &MainWindow::chooseExportFile);
    // The dialog is a child of the window and would otherwise live as long as it does, so it is
    // deleted as soon as exec returns.
    connect(action(AppCommand::logFormat), &QAction::triggered, this, [this] {
        QDialog* dialog = makeLogFormatDialog();
        dialog->exec();
        delete dialog;
    });
    // Set by hand, since application commands carry no group to tell it from. `on` is the state
    // after the click.
    action(AppCommand::viewChart)->setCheckable(true);
    connect(action(AppCommand::viewChart), &QAction::triggered, this, [this](bool on) {
        view_->view().setChartWanted(on);
        applyCommandStates();
    });
    // New is the view's own close command under another name, followed by the same two updates.
    connect(action(AppCommand::fileNew), &QAction::triggered, this, [this] {
        view_->view().execute(CommandId::fileClose);
        applyCommandStates();
        showLoadOutcome();
    });
    // Save writes nothing: the log is read by the engine, never written.
    connect(action(AppCommand::appExit), &QAction::triggered, this, &QWidget::close);
    connect(action(AppCommand::appAbout), &QAction::triggered, this, [this] {
        QDialog* about = makeAboutBox();
        about->exec();
        delete about;
    });
    // This entry only holds the place of an empty list, so it can never be chosen.
    action(AppCommand::recentFirst)->setEnabled(false);
    // One action per place in the list, made once. The slot keeps the index and not the path, so
    // the entry opens whatever showRecentFiles last put there.
    for (size_t i = 0; i < recentActions_.size(); ++i) {
        auto* recent = new QAction(this);
        setPrompt(recent, findAppCommand(AppCommand::recentFirst)->prompt);
        connect(recent, &QAction::triggered, this, [this, i] { openRecentFile(i); });
        recentActions_[i] = recent;
    }
    for (const Shortcut& shortcut : shortcuts) {
        QAction* target = action(shortcut.command);
        target->setShortcut(shortcut.key);
        // Added to the window as well, so that the key does not depend on the action's place in a
        // menu.
        addAction(target);
    }
}

void MainWindow::createMenus() {
    for (const MenuSpec& spec : menuBarLayout()) {
        if (spec.title.empty()) {
            // An entry on the bar must have at least one command, since front() of an empty span
            // is undefined.
            QAction* item = action(spec.entries.front());
            menuBar()->addAction(item);
            // A menu closing ends its prompt; an item on the bar opens no
            // menu, so its prompt would stay after it ran.
            connect(item, &QAction::triggered, statusBar(), &QStatusBar::clearMessage);
            continue;
        }
        QMenu* menu = menuBar()->addMenu(qs(spec.title));
        // States are read again each time a menu opens, so a change that was not signalled still
        // shows correctly.
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::applyCommandStates);
        for (const ActionId entry : spec.entries) {
            // Tested before the lookup, because a separator stands for no action.
            if (entry == separatorEntry) {
                menu->addSeparator();
            } else if (entry == ActionId(AppCommand::recentFirst)) {
                // The placeholder and all the list's actions are added once; afterwards
                // showRecentFiles only changes their text and visibility, so the menu is never
                // rebuilt.
                menu->addAction(action(entry));
                for (QAction* recent : recentActions_) menu->addAction(recent);
                connect(menu, &QMenu::aboutToShow, this, &MainWindow::showRecentFiles);
            } else {
                menu->addAction(action(entry));
            }
        }
    }
    // The context menu holds the same QAction objects as the menu bar, so enabling or checking one
    // changes both places.
    popup_ = new QMenu(this);
    for (const CommandId id : {CommandId::history, CommandId::subset, CommandId::tracking}) {
        popup_->addAction(action(id));
    }
    popup_->addSeparator();
    popup_->addAction(action(CommandId::addToFilter));
    popup_->addAction(action(CommandId::removeFromFilter));
    popup_->addSeparator();
    popup_->addAction(action(CommandId::reportsForItem));
    popup_->addSeparator();
    popup_->addAction(action(CommandId::refresh));
    connect(popup_, &QMenu::aboutToShow, this, &MainWindow::applyCommandStates);
    // The actions for recent files have no text yet; this fills them from the list the constructor
    // has read.
    showRecentFiles();
}

void MainWindow::createStatusBar() {
    messagePane_ = new QLabel(qs(findAppCommand(AppCommand::idle)->prompt), this);
    messagePane_->setFrameStyle(statusPaneFrame);
    // The stretch of 1 gives this pane the width that the lock-key panes leave. As an ordinary
    // widget it can be covered by a temporary message, while permanent widgets cannot.
    statusBar()->addWidget(messagePane_, 1);
    for (size_t i = 0; i < lockKeyCount; ++i) {
        auto* indicator = new QLabel(qs(lockKeys()[i].label), this);
        indicator->setFrameStyle(statusPaneFrame);
        indicator->setEnabled(false);
        statusBar()->addPermanentWidget(indicator);
        lockKeyPanes_[i] = indicator;
    }
    view_->setStatusBar(statusBar(), messagePane_);
}

// Takes effect at once, so the panes must already exist.
void MainWindow::setLockKeySource(LockKeySource source) {
    lockKeys_ = std::move(source);
    updateLockKeys();
}

// A lock the windowing system tells nothing of is hidden; the others are lit
// while on.
void MainWindow::updateLockKeys() {
    // With no source set, each state is untold and all the panes are hidden. For the states on,
    // untold and off, CAP is lit, NUM is hidden and SCRL is shown greyed.
    const LockKeyStates states = lockKeys_ ? lockKeys_() : LockKeyStates{};
    for (size_t i = 0; i < lockKeyCount; ++i) {
        lockKeyPanes_[i]->setVisible(states[i].has_value());
        lockKeyPanes_[i]->setEnabled(states[i].value_or(false));
    }
}

// The one place where the view's state reaches the actions. It reads and never changes the view,
// so it may be called as often as needed.
void MainWindow::applyCommandStates() {
    const ViewModel& view = view_->view();
    for (const CommandEntry& command : viewCommands()) {
        QAction* target = action(command.id);
        const CommandState state = view.commandState(command.id);
        target->setEnabled(state.enabled);
        // setChecked does not emit triggered(), so marking an action here does not run its command
        // again.
        if (target->isCheckable()) target->setChecked(state.checked);
    }
    // These belong to the application's table, which the loop does not cover.
    action(AppCommand::chartSave)->setEnabled(view.chartShown());
    action(AppCommand::fileExport)->setEnabled(view.canExport());
    action(AppCommand::viewChart)->setChecked(view.chartWanted());
}

void MainWindow::showRecentFiles() {
    for (size_t i = 0; i < recentActions_.size(); ++i) {
        QAction* recent = recentActions_[i];
        if (i < recent_.size()) {
            // The ampersand makes the digit the access key: the first entry reads "1 /logs/a.log".
            // The path is filled in last, so a '%' in it is not taken for a place marker.
            recent->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(recent_[i])));
            recent->setVisible(true);
        } else {
            recent->setVisible(false);
        }
    }
    action(AppCommand::recentFirst)->setVisible(recent_.empty());
}

bool MainWindow::openDocument(const QString& given) { return openDocuments({given}); }

// All the files are checked before anything changes: if one cannot be read, the open log, the
// recent list and documentPath_ stay as they were. True means that loading was started, not that
// each line was understood; showLoadOutcome tells of that.
bool MainWindow::openDocuments(const QStringList& given) {
    if (given.isEmpty()) return false;
    std::vector<std::string> locals;
    for (const QString& each : given) {
        // The log is known by its absolute path, so that the recent entry
        // opens it from any folder.
        const QByteArray givenLocal = each.toLocal8Bit();
        // The engine gets the path as local 8-bit bytes; `path` is the same name turned back for
        // Qt and for the message.
        const std::string local =
            absoluteLogPath(std::string_view(givenLocal.constData(), static_cast<size_t>(givenLocal.size())));
        const QString path = QString::fromLocal8Bit(local.data(), static_cast<qsizetype>(local.size()));
        // Asked without opening it: opening a named pipe would wait for a writer.
        const QFileInfo info(path);
        // A file that does not exist is not readable either, so this covers it too.
        if (info.isDir() || !info.isReadable()) {
            message_(QStringLiteral("Cannot open the file %1.").arg(path));
            return false;
        }
        locals.push_back(local);
    }
    // With several logs, the first one's path names the stored layout for all of them.
    documentPath_ = QString::fromLocal8Bit(locals.front().data(), static_cast<qsizetype>(locals.front().size()));
    // An entry of the recent list holds a single path, so several logs read as one are not
    // remembered.
    if (locals.size() == 1) {
        recent_ = withRecentFile(recent_, locals.front());
        saveRecentFiles();
        showRecentFiles();
    }
    // Set before initialUpdate, so that the lines are read with the layout stored for this log.
    view_->view().engine().layoutRequest = storedLayout(documentPath_);
    view_->view().initialUpdate(locals, fontSize_);
    applyCommandStates();
    showLoadOutcome();
    return true;
}

// The message pane tells of the lines a load could not read, and is ready
// otherwise.
void MainWindow::showLoadOutcome() {
    // The rejected lines are asked for only after a load that succeeded. After a close the text is
    // empty, which puts the idle prompt back in place of the last log's message.
    const EngineContext& engine = view_->view().engine();
    const std::string rejected = engine.loaded && !engine.failed() ? rejectedLinesMessage(engine.load) : std::string();
    messagePane_->setText(rejected.empty() ? qs(findAppCommand(AppCommand::idle)->prompt)
                                           : QString::fromLocal8Bit(rejected.data(), static_cast<qsizetype>(rejected.size())));
}

void MainWindow::openRecentFile(size_t index) {
    if (index >= recent_.size()) return;
    // A copy, because a successful openDocument reorders recent_.
    const std::string path = recent_[index];
    if (!openDocument(QString::fromStdString(path))) {
        // A failed open returns before it touches the list, so the index still points at the same
        // entry. Only an unreadable path gets here.
        recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
        saveRecentFiles();
        showRecentFiles();
    }
}

void MainWindow::chooseFile() {
    const QStringList paths = QFileDialog::getOpenFileNames(this, QString(), QString(), fileDialogFilter);
    // A cancelled dialog gives an empty list, and the open log stays.
    if (!paths.isEmpty()) openDocuments(paths);
}

void MainWindow::chooseChartFile() {
    const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), chartDialogFilter);
    if (!path.isEmpty()) saveChartAs(path);
}

void MainWindow::chooseExportFile() {
    QString chosen;
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                csvExportFilter + QStringLiteral(";;") + jsonExportFilter, &chosen);
    if (path.isEmpty()) return;
    // A name without either suffix takes the one of the filter chosen.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // With the JSON filter "report" becomes "report.json"; with the CSV filter "report.v2" becomes
    // "report.v2.csv". "report.CSV" stays as it is, because the suffix was lowered for the test.
    if (suffix != csvSuffix && suffix != jsonSuffix) {
        path += QLatin1Char('.') + (chosen == jsonExportFilter ? jsonSuffix : csvSuffix);
    }
    exportReportAs(path);
}

// The suffix alone decides the format, even against the filter chosen in the dialog: json in any
// letter case gives JSON, and anything else gives CSV.
bool MainWindow::exportReportAs(const QString& path) {
    const ExportFormat format =
        QFileInfo(path).suffix().toLower() == jsonSuffix ? ExportFormat::json : ExportFormat::csv;
    std::vector<std::string> notices;
    const std::string document = view_->view().exportDocument(format, &notices);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an older file of that name intact.
    QSaveFile file(path);
    // Each step runs only if the one before succeeded. A short write counts as a failure and is
    // not committed.
    if (file.open(QIODevice::WriteOnly) &&
        file.write(document.data(), static_cast<qint64>(document.size())) == static_cast<qint64>(document.size()) &&
        file.commit()) {
        // A fault the report told of is told here too: a CSV file cannot hold it.
        for (const std::string& notice : notices) message_(qs(notice));
        return true;
    }
    message_(QStringLiteral("Cannot write the report to %1: %2.").arg(path, file.errorString()));
    return false;
}

bool MainWindow::saveChartAs(const QString& path) {
    QString error;
    // On failure saveImage supplies the text for the message.
    if (view_->chartPane()->saveImage(path, &error)) return true;
    message_(error);
    return false;
}

// A log without stored keys gives an empty format and the connecting address. The key is built
// from the path exactly as in applyLogFormat; if the two differed, a saved choice would not be
// found.
LayoutRequest MainWindow::storedLayout(const QString& path) const {
    QSettings settings;
    settings.beginGroup(qs(logFormatsGroup));
    settings.beginGroup(qs(logProfileKey(path.toStdString())));
    LayoutRequest request;
    request.format = settings.value(qs(keyLogFormat)).toString().toStdString();
    // Any word but the second choice name, a missing one included, means the connecting address.
    request.client = settings.value(qs(keyClient)).toString() == qs(clientChoiceNames[1]) ? ClientField::forwardedFor
                                                                                         : ClientField::connectingAddress;
    return request;
}

// Returns false only for a format that does not compile, and then nothing has been stored or
// changed; the dialog uses this to stay open.
bool MainWindow::applyLogFormat(const QString& format, ClientField client) {
    const std::string text = format.trimmed().toStdString();
    // An empty text is a valid choice and skips the trial. The compiled result is not kept:
    // compiling here only finds the error before the text is stored.
    if (!text.empty()) {
        LogFormat compiled;
        std::string error;
        if (!compileLogFormat(text, compiled, error)) {
            message_(QStringLiteral("The log format cannot be read: %1.").arg(QString::fromStdString(error)));
            return false;
        }
    }
    if (!documentPath_.isEmpty()) {
        QSettings settings;
        settings.beginGroup(qs(logFormatsGroup));
        settings.beginGroup(qs(logProfileKey(documentPath_.toStdString())));
        settings.setValue(qs(keyLogFormat), QString::fromStdString(text));
        settings.setValue(qs(keyClient), qs(clientChoiceNames[client == ClientField::forwardedFor ? 1 : 0]));
        // The values must be in the profile before the log is reopened, because openDocuments gets
        // its layout through storedLayout. QSettings objects in one process see each other's
        // changes at once.
        settings.endGroup();
        settings.endGroup();
        // Read again with the new choice (the filter file is kept first).
        const QString path = documentPath_;
        // `path` is a copy, since documentPath_ is assigned during the opening and cleared by the
        // view's documentReset signal.
        openDocument(path);
    } else {
        // Without a log there is no path to name a profile key, so the choice goes straight to the
        // engine, where makeLogFormatDialog finds it again.
        view_->view().engine().layoutRequest = LayoutRequest{text, client};
    }
    return true;
}

// Builds the dialog without running it; the caller runs and deletes it. The object names let code
// outside this function find the two boxes.
QDialog* MainWindow::makeLogFormatDialog() {
    auto* dialog = new QDialog(this);
    dialog->setModal(true);
    dialog->setWindowTitle(QStringLiteral("Log Format"));
    auto* layout = new QFormLayout(dialog);
    // The same two cases as in applyLogFormat, so the dialog shows what was last applied.
    const LayoutRequest current =
        documentPath_.isEmpty() ? view_->view().engine().layoutRequest : storedLayout(documentPath_);
    auto* format = new QComboBox(dialog);
    format->setObjectName(QStringLiteral("format"));
    format->setEditable(true);
    // A typed format is used as text only and does not become an item of the list.
    format->setInsertPolicy(QComboBox::NoInsert);
    format->addItem(QString());  // found by the first lines
    for (const FormatPreset& preset : formatPresets) format->addItem(qs(preset.name));
    // In an editable box this sets the text itself, so a format string that is no preset shows
    // too.
    format->setCurrentText(QString::fromStdString(current.format));
    format->setToolTip(QStringLiteral("An Apache LogFormat or nginx log_format string, or a preset; "
                                      "empty: the first lines of the log choose"));
    layout->addRow(QStringLiteral("&Format:"), format);
    auto* client = new QComboBox(dialog);
    client->setObjectName(QStringLiteral("client"));
    // The order of the items is relied on: index 1 means the forwarded address both when the box
    // is filled and when it is read back.
    client->addItem(QStringLiteral("Connecting address"));
    client->addItem(QStringLiteral("First public address of X-Forwarded-For"));
    client->setCurrentIndex(current.client == ClientField::forwardedFor ? 1 : 0);
    layout->addRow(QStringLiteral("&Visitor:"), client);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, format, client] {
        const ClientField field = client->currentIndex() == 1 ? ClientField::forwardedFor : ClientField::connectingAddress;
        // After a format error the dialog stays open with the typed text, ready to be corrected.
        if (applyLogFormat(format->currentText(), field)) dialog->accept();
    });
    return dialog;
}

// Returned unshown; the caller runs and deletes it.
QDialog* MainWindow::makeAboutBox() {
    // A plain modal box: a title and a close button, fixed at the size that
    // shows every line.
    auto* box = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box->setModal(true);
    box->setWindowTitle(qs(aboutCaption));
    auto* layout = new QGridLayout(box);
    // The layout holds the box at its size hint, which follows from the fixed size given to the
    // list below.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* icon = new QLabel(box);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    layout->addWidget(icon, 0, 0);
    auto* version = new QLabel(QStringLiteral("Zembrat Version %1").arg(QStringLiteral(ZEMBRAT_VERSION)), box);
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version, 0, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    layout->addWidget(buttons, 0, 2);
    auto* lines = new QListWidget(box);
    lines->setObjectName(QStringLiteral("aboutLines"));
    lines->setSelectionMode(QAbstractItemView::NoSelection);
    lines->setFocusPolicy(Qt::NoFocus);
    for (const std::string& line : aboutLines()) lines->addItem(QString::fromStdString(line));
    // The list is as tall as its lines and as wide as the widest: it never
    // scrolls.
    lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int height = 0;
    // Adds up the rows' own hints instead of multiplying one by the count. If the 14 lines were 15
    // pixels tall and the frame 1 pixel wide, the height would be 14 * 15 + 2 = 212.
    for (int row = 0; row < lines->count(); ++row) height += lines->sizeHintForRow(row);
    const int frame = 2 * lines->frameWidth();
    // The width of column 0 is that of its widest line; the frame is added for both sides.
    lines->setFixedSize(lines->sizeHintForColumn(0) + frame, height + frame);
    // The list fills the second row under all three columns: icon, version and button.
    layout->addWidget(lines, 1, 0, 1, 3);
    return box;
}

// Turns the stored outer size into the inner size that resize expects. Stored 1000 x 800 with a
// frame of 2 x 30 gives 998 x 770. Without this the window would grow by its frame from one run to
// the next, since savePlacement stores the outer size.
void MainWindow::applyStoredOuterSize() {
    // Called on each show, move and resize, so it must end at once when the work is done or the
    // window is not yet on screen.
    if (!pendingOuterSize_.isValid() || !isVisible()) return;
    const QSize frame = frameGeometry().size() - size();
    // No frame yet: the window system may still add one.
    if (frame.isNull()) return;
    const QSize outer = pendingOuterSize_;
    // Cleared before the resize below, whose own event calls this method again.
    pendingOuterSize_ = QSize();
    // Only a window still at the stored size takes the frame off: a size set
    // since (maximised, or by a caller) stands.
    if (size() == outer && !isMinimized() && !isMaximized()) resize(outer - frame);
}

void MainWindow::savePlacement() {
    QSettings settings;
    settings.beginGroup(qs(settingsGroup));
    // A minimised or maximised window has no placement worth keeping, so the last normal one stays
    // in the profile. Font and chart are stored in any case.
    if (!isMinimized() && !isMaximized()) {
        // The outer position matches move() in the constructor, which also counts the frame, so
        // the window comes back to the same place.
        const QRect outer = frameGeometry();
        settings.setValue(qs(keyLeft), outer.x());
        settings.setValue(qs(keyTop), outer.y());
        settings.setValue(qs(keyWidth), outer.width());
        settings.setValue(qs(keyHeight), outer.height());
    }
    settings.setValue(qs(keyFont), fontSize_);
    settings.setValue(qs(keyChart), view_->view().chartWanted());
    settings.setValue(qs(keyChartHeight), view_->chartHeight());
    settings.endGroup();
}

void MainWindow::saveRecentFiles() {
    QSettings settings;
    settings.beginGroup(qs(recentFilesGroup));
    // An empty key removes the whole group. Otherwise a list that shrank from six entries to five
    // would leave the old "File6" behind.
    settings.remove(QString());
    for (size_t i = 0; i < recent_.size(); ++i) {
        // Numbered from 1 with the newest first, the order in which the constructor reads them
        // back.
        settings.setValue(qs(recentFileKeyPrefix) + QString::number(i + 1), QString::fromStdString(recent_[i]));
    }
    settings.endGroup();
}

bool MainWindow::event(QEvent* event) {
    // The base class handles the event first and its answer is returned; what follows only adds to
    // it.
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    // The frame may become known at any of these moments, so each one tries again.
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize: applyStoredOuterSize(); break;
    // A lock may have changed while another program had the keyboard.
    case QEvent::WindowActivate: updateLockKeys(); break;
    default: break;
    }
    return handled;
}

// Installed on the application, so it sees the events of all its objects and may see one key press
// several times. That does no harm, since updateLockKeys only reads the state again.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which is valid only for key events. The release counts
    // too, in case the lock had not yet changed at the press.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        isLockKey(static_cast<QKeyEvent*>(event)->key())) {
        updateLockKeys();
    }
    // The event is passed on and not used up here, so the key still reaches its widget.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Comes before the shutdown, because the chart's settings are read from the view.
    savePlacement();
    // Closing the engine writes the filter file beside the log.
    view_->view().shutdown();
    // Closing is never refused, so Exit and the out-of-memory handler can rely on it.
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    // Only the first URL is looked at here, which is enough to show that a drop is welcome;
    // dropEvent sorts out the rest.
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The same test as on entering, made again on the data that was dropped. It also ensures that
    // `paths` holds at least one file.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // Every local file dropped, read as one log.
    QStringList paths;
    for (const QUrl& url : urls) {
        // URLs that name no local file are left out, and the others keep their order.
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    // The result is not needed: openDocuments has already told the user of a file it cannot open.
    openDocuments(paths);
}
