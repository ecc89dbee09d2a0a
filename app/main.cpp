// zembrat, the desktop program: sets the profile's names, shows the main
// window and opens a log named on the command line. Memory that runs out
// outside the view's own steps ends the program with a message, after the
// window's close has written the filter file.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "app/application.h"
#include "app/main_window.h"
#include "base/paths.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QString::fromUtf8(organisationName.data(), organisationName.size()));
    QCoreApplication::setApplicationName(QString::fromUtf8(applicationName.data(), applicationName.size()));
    Application application(argc, argv);
    std::vector<std::string> words;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(arguments.at(i).toLocal8Bit().toStdString());
    const DesktopArguments parsed = parseDesktopArguments(words);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zembrat: %s\n%.*s\n", parsed.error.c_str(), static_cast<int>(desktopUsage.size()),
                     desktopUsage.data());
        return 2;
    }
    MainWindow window;
    window.reportView()->view().engine().configuredLimits.fixed = parsed.fixedLimits;
    // A large log loads on a thread of its own beside the window's.
    window.reportView()->view().engine().loadThreads = defaultLoadThreads();
    if (!parsed.filterFilePath.empty()) {
        window.reportView()->view().engine().filterFilePath = absoluteLogPath(parsed.filterFilePath);
    }
    if (!parsed.geoipDir.empty()) window.reportView()->view().engine().addressCountries.setFolder(parsed.geoipDir);
    application.setOutOfMemoryHandler([&window] {
        window.showMessage(QString::fromUtf8(outOfMemoryExitMessage.data(), static_cast<qsizetype>(outOfMemoryExitMessage.size())));
        window.close();
        QCoreApplication::exit(exitOutOfMemory);
    });
    window.show();
    window.repaint();
    // Let the window settle at its size before a log fills the panes, so that
    // no late resize cuts the report down to its visible lines.
    QCoreApplication::processEvents();
    QStringList logs;
    if (!parsed.logPath.empty()) logs << QString::fromLocal8Bit(parsed.logPath.c_str());
    for (const std::string& more : parsed.moreLogPaths) logs << QString::fromLocal8Bit(more.c_str());
    if (!logs.isEmpty() && !window.openDocuments(logs)) return 1;
    return QApplication::exec();
}
