// The lock keys the status bar shows (Caps, Num and Scroll Lock) and where
// their state comes from.
//
// Contract
// - lockKeys() lists the three keys in status-bar order: the label, the name
//   the X keyboard extension gives the key's indicator, and Qt's key code.
// - A LockKeySource tells, per key of lockKeys(), whether its lock is on;
//   std::nullopt where the windowing system does not tell. The status bar
//   hides an indicator whose state is not told rather than show a label that
//   never changes.
// - platformLockKeySource() asks the running windowing system: on X11 (when
//   built with libX11) the XKB indicator of each name, read again on every
//   call; on any other platform, the offscreen one included, it tells nothing.
#pragma once

#include <QtCore/qnamespace.h>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

struct LockKey {
    std::string_view label;
    const char* indicatorName;
    Qt::Key key;
};

inline constexpr size_t lockKeyCount = 3;
const std::array<LockKey, lockKeyCount>& lockKeys();
bool isLockKey(int key);

using LockKeyStates = std::array<std::optional<bool>, lockKeyCount>;
using LockKeySource = std::function<LockKeyStates()>;

LockKeySource platformLockKeySource();
