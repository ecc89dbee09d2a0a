// Running out of memory in the desktop program, on the offscreen platform:
// an allocation that fails while a log loads or a report is made ends in the
// message of that step, the log is closed with the filter edits made before
// saved (none from a failed load), and the window takes the next log. The
// failure is made by this test's operator new, which, while armed, refuses
// every request of at least a threshold: the engine's working lists and
// tables fail, the window's small allocations go on.
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <new>
#include <string>

#include "app/application.h"
#include "app/main_window.h"
#include "reports/out_of_memory.h"

namespace {

// 0: every request is served.
size_t refusedFrom = 0;

void* allocate(size_t size) {
    if (refusedFrom != 0 && size >= refusedFrom) throw std::bad_alloc();
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

// Refuses large requests while it lives.
struct MemoryShortage {
    explicit MemoryShortage(size_t bytes) { refusedFrom = bytes; }
    ~MemoryShortage() { refusedFrom = 0; }
};

}  // namespace

// Every form that the replaced operator delete frees, so that none of them
// is left to another allocator (a sanitizer's, say).
void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Requests at least this large are refused: larger than anything the window
// asks for, smaller than the working list of a report over visitorLines
// visitors, or than the tables they grow to under the small limits below.
constexpr size_t largeRequest = 64 * 1024;
constexpr int visitorLines = 4000;

// A log of visitorLines distinct visitors, each asking for a file of its own.
QByteArray manyVisitorsLog() {
    QByteArray log;
    for (int i = 0; i < visitorLines; ++i) {
        log += "h" + QByteArray::number(i) + ".example.com - - [10/Oct/1999:13:55:36 -0700] \"GET /page" + QByteArray::number(i) + ".html HTTP/1.0\" 200 "
               + QByteArray::number(100 + i) + "\n";
    }
    return log;
}

// Starting sizes the tables of that log grow far beyond.
EngineLimits smallLimits() {
    EngineLimits limits;
    limits.maxSymbols = 500;
    limits.nameSpaceBytes = 4000;
    limits.hashSlots = 1000;
    limits.historyItems = 200;
    limits.reportListEntries = 30;
    return limits;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// An object whose every event handler runs out of memory.
class Exhausted final : public QObject {
public:
    bool event(QEvent*) override { throw std::bad_alloc(); }
};

}  // namespace

class OutOfMemoryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir_.path());
    }

    // step: where memory runs out; message: what the user is told;
    // filterFile: what the filter file (h7 before the load) holds afterwards.
    void aStepThatRunsOutOfMemoryEndsInItsMessageAndTheWindowGoesOn_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("filterFile");
        QTest::newRow("the load: the filter file stays as it was")
            << "load" << qs(loadOutOfMemoryMessage) << QByteArray("h7.example.com\n");
        QTest::newRow("a report from the menu: the edit made before is saved")
            << "report" << qs(reportOutOfMemoryMessage) << QByteArray("h7.example.com\r\nh1.example.com\r\n");
        QTest::newRow("a report from the names pane: the edit made before is saved")
            << "names" << qs(reportOutOfMemoryMessage) << QByteArray("h7.example.com\r\nh1.example.com\r\n");
    }

    void aStepThatRunsOutOfMemoryEndsInItsMessageAndTheWindowGoesOn() {
        QFETCH(QString, step);
        QFETCH(QString, message);
        QFETCH(QByteArray, filterFile);
        QTemporaryDir logs;
        const QString logPath = logs.filePath(QStringLiteral("access.log"));
        const QString filterPath = logs.filePath(QStringLiteral("Zembrat.dat"));
        const QByteArray log = manyVisitorsLog();
        for (const auto& [path, bytes] : {std::pair{logPath, log}, std::pair{filterPath, QByteArray("h7.example.com\n")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        MainWindow window;
        QStringList told;
        window.setMessageHandler([&told](const QString& text) { told << text; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ViewModel& view = window.reportView()->view();
        if (step == "load") {
            view.engine().configuredLimits = smallLimits();
            MemoryShortage shortage(largeRequest);
            QVERIFY(window.openDocument(logPath));
        } else {
            QVERIFY(window.openDocument(logPath));
            // The visitor h1 goes into the filter from the Visitors report.
            window.reportView()->pane(PaneId::names)->setSelection(reportVisitorsNumber);
            view.chooseReport();
            QtListPane* report = window.reportView()->pane(PaneId::report);
            int line = -1;
            for (int i = 0; i < report->lineCount() && line < 0; ++i) {
                if (report->lineText(i).rfind(" h1.example.com ", 0) == 0) line = i;
            }
            QVERIFY(line > 0);
            report->setSelection(line);
            window.applyCommandStates();
            window.action(CommandId::addToFilter)->trigger();
            QVERIFY(told.isEmpty());
            MemoryShortage shortage(largeRequest);
            if (step == "report") {
                window.action(CommandId::countBytes)->trigger();
            } else {
                window.reportView()->pane(PaneId::names)->setSelection(reportWebFilesNumber);
                view.chooseReport();
            }
        }
        QCOMPARE(told, QStringList{message});
        QVERIFY(!view.logOpen());
        QVERIFY(window.documentPath().isEmpty());
        QCOMPARE(window.windowTitle(), QStringLiteral(" - Zembrat"));
        QVERIFY(window.reportView()->pane(PaneId::report) == nullptr);
        window.applyCommandStates();
        QVERIFY(!window.action(CommandId::fileClose)->isEnabled());
        QCOMPARE(fileBytes(filterPath), filterFile);
        QCOMPARE(fileBytes(logPath), log);
        QVERIFY(window.reportView()->progressBar() == nullptr);

        // With memory again, the same window opens the log.
        view.engine().configuredLimits = EngineLimits{};
        QVERIFY(window.openDocument(logPath));
        QVERIFY(view.logOpen());
        QVERIFY(!view.engine().failed());
        QVERIFY(window.reportView()->pane(PaneId::report)->lineCount() > 0);
        QCOMPARE(told.size(), 1);
    }

    // What leaves an event handler outside the view reaches the handler once;
    // the event counts as not handled and the program goes on to its exit.
    void anAllocationFailureLeavingAnEventHandlerReachesTheHandler() {
        auto* application = qobject_cast<Application*>(QCoreApplication::instance());
        QVERIFY(application != nullptr);
        int calls = 0;
        application->setOutOfMemoryHandler([&calls] { ++calls; });
        Exhausted target;
        QEvent event(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&target, &event));
        QCOMPARE(calls, 1);
        application->setOutOfMemoryHandler({});
    }

private:
    QTemporaryDir profileDir_;
};

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    OutOfMemoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "out_of_memory_test.moc"
