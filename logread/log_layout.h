// Log layouts: how the fields of a log's lines are laid out, as far as the
// reader needs to know before the grammar reads them, and how a log's first
// lines tell it.
//
// Contract
// - detectLayout is a function of a source's first bytes alone (complete
//   lines; a last line cut short is not looked at), so that it can be run
//   again whenever a new file starts. It never fails: lines it cannot place
//   leave the layout as Common or Combined Log Format.
// - A virtual-host prefix (`host` or `host:port` before the client, as a
//   server's virtual-host layouts write it) is one field the reader steps
//   over at the start of every line; the host itself is not kept.
#pragma once

#include <cstdint>
#include <string_view>

// Lines looked at to tell a layout.
inline constexpr int layoutSampleLines = 10;

struct LineLayout {
    // Fields before the client that every line's start steps over: 0, or 1
    // for a virtual-host prefix.
    int prefixFields = 0;
    bool operator==(const LineLayout&) const = default;
};

LineLayout detectLayout(std::string_view firstBytes);
