// zembrat, the desktop program: sets the profile's names, shows the main
// window and opens a log named on the command line.
#include <QApplication>

#include "app/main_window.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QString::fromUtf8(organisationName.data(), organisationName.size()));
    QCoreApplication::setApplicationName(QString::fromUtf8(applicationName.data(), applicationName.size()));
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    window.repaint();
    // Let the window settle at its size before a log fills the panes, so that
    // no late resize cuts the report down to its visible lines.
    QCoreApplication::processEvents();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && !window.openDocument(arguments.at(1))) return 1;
    return QApplication::exec();
}
