// The desktop program's application object: a QApplication whose notify()
// is the last place an exception from an event handler or slot is caught.
//
// Contract
// - The view model ends every allocation failure of its own operations in
//   the failed step's message (view/view_model.h). Any std::bad_alloc that
//   still leaves an event handler reaches notify(), which hands it to the
//   out-of-memory handler once and reports the event as not handled; with
//   no handler set it quits the event loop with exitOutOfMemory.
// - Other exceptions are not caught here: they are faults, not a shortage.
#pragma once

#include <QApplication>

#include <functional>
#include <string_view>

// The exit status after running out of memory, and what the user is told
// when it happened outside a step of the view.
inline constexpr int exitOutOfMemory = 1;
inline constexpr std::string_view outOfMemoryExitMessage = "Not enough memory to go on; Zembrat closes.";

class Application final : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
    // What happens when memory ran out outside the view model's steps.
    void setOutOfMemoryHandler(std::function<void()> handler) { outOfMemory_ = std::move(handler); }

private:
    std::function<void()> outOfMemory_;
    bool handling_ = false;
};
