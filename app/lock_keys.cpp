// The lock-key table and the windowing system's lock state: on X11 the XKB
// named indicators, read through the display Qt's X11 connection uses.
#include "app/lock_keys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>

// X11's headers come last: their macros (None, Bool, KeyPress ...) clash
// with Qt's names.
#if ZEMBRAT_HAVE_XKB && QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#define ZEMBRAT_READS_XKB 1
#else
#define ZEMBRAT_READS_XKB 0
#endif

namespace {

const std::array<LockKey, lockKeyCount> table{{
    {"CAP", "Caps Lock", Qt::Key_CapsLock},
    {"NUM", "Num Lock", Qt::Key_NumLock},
    {"SCRL", "Scroll Lock", Qt::Key_ScrollLock},
}};

#if ZEMBRAT_READS_XKB
// The source over one X display whose keyboard extension answered.
LockKeySource xkbSource(Display* display) {
    std::array<Atom, lockKeyCount> names{};
    for (size_t i = 0; i < lockKeyCount; ++i) names[i] = XInternAtom(display, table[i].indicatorName, False);
    return [display, names] {
        LockKeyStates states;
        for (size_t i = 0; i < lockKeyCount; ++i) {
            int index = 0;
            Bool on = False;
            // False when the keyboard map has no indicator of that name.
            if (XkbGetNamedIndicator(display, names[i], &index, &on, nullptr, nullptr)) states[i] = on != False;
        }
        return states;
    };
}
#endif

}  // namespace

const std::array<LockKey, lockKeyCount>& lockKeys() { return table; }

bool isLockKey(int key) {
    return std::any_of(table.begin(), table.end(), [key](const LockKey& row) { return row.key == key; });
}

LockKeySource platformLockKeySource() {
#if ZEMBRAT_READS_XKB
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    int opcode = 0, event = 0, error = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (display && XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) return xkbSource(display);
#endif
    return [] { return LockKeyStates{}; };
}
