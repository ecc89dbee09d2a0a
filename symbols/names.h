// Text helpers on the names the load stores: the weekday of a date text and
// the reversed labels of a host name (the companion a reversed-name sort
// compares).
#pragma once

#include <cstddef>
#include <string_view>

// 0 = Sunday .. 6 = Saturday for a text dd/Mon/yyyy (11 bytes).
int weekdayOf(std::string_view dateText);
// Labels in reverse order joined by dots, written to `out`; returns the length,
// at most outSize. A dot at the end stays with the last label, one at the
// start is dropped.
size_t reverseLabels(std::string_view name, char* out, size_t outSize);
