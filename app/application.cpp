// The application object's notify(): the last catch of an allocation failure
// that left an event handler (see application.h).
#include "app/application.h"

#include <new>

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // The handler shows a message box, whose own events come through
        // here: a second failure meanwhile only ends the loop.
        if (handling_ || !outOfMemory_) {
            QCoreApplication::exit(exitOutOfMemory);
            return false;
        }
        handling_ = true;
        outOfMemory_();
        handling_ = false;
        return false;
    }
}
