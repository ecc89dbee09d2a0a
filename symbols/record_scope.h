// The record scope: which records every replay of a loaded log hands over,
// a range of days and, per report named, items one of which each record
// must carry. It travels with the history (symbols/history.h), so that every
// walk of the log -- counts, histories, trackings, charts, exports -- sees
// the same records without code of its own; the replay (replay/replay.h)
// applies it.
//
// Contract
// - A day is a calendar day as a record's own time stamp writes it, in the
//   record's own UTC offset: a record is in the range when the date of its
//   time stamp lies between fromDay and untilDay, both included. Comparing
//   the records' local days is comparing each record's instant with the
//   range's midnights in that record's zone, so a log whose offset changes
//   (summer time, servers in several zones) keeps every record on the day
//   its days report lists it under. A record whose date cannot be read lies
//   in no range.
// - Groups: a record is in the scope when, for every group, its field holds
//   one of the group's symbols (items of one report: any of them; items of
//   different reports: all of them).
// - An inactive scope (no range end, no group) hands over every record, as
//   if there were no scope.
// - Day numbers count days from 1 January 1970 in the proleptic Gregorian
//   calendar.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fields of a record a group can name (the registers the replay rebuilds).
enum class ScopeField : uint8_t {
    date, hour, file, fileType, code, client, domain, siteType, user, source, sourceLink, search,
};

struct ScopeGroup {
    ScopeField field = ScopeField::date;
    std::vector<int32_t> symbols;  // any of them
    std::vector<std::string> labels;  // the items as named, for captions and statistics
    int16_t report = 0;               // the report the items are from
};

inline constexpr int32_t openRangeStart = std::numeric_limits<int32_t>::min();
inline constexpr int32_t openRangeEnd = std::numeric_limits<int32_t>::max();

struct RecordScope {
    int32_t fromDay = openRangeStart;  // first day of the range (openRangeStart: none)
    int32_t untilDay = openRangeEnd;   // last day of the range (openRangeEnd: none)
    std::vector<ScopeGroup> groups;

    bool hasRange() const { return fromDay != openRangeStart || untilDay != openRangeEnd; }
    bool active() const { return hasRange() || !groups.empty(); }
    bool containsDay(int32_t day) const { return day >= fromDay && day <= untilDay; }
    bool operator==(const RecordScope& other) const;
};

// The day number of a log's date text dd/Mon/yyyy (English month names, as
// the log writes them); nullopt when it is no valid date.
std::optional<int32_t> dayOfDateText(std::string_view text);
// The day number of a date as a user writes it: yyyy-mm-dd or dd/Mon/yyyy
// (the month name in any letter case); nullopt when it is neither or no
// valid date.
std::optional<int32_t> parseDayArgument(std::string_view text);
// dd/Mon/yyyy of a day number, as the log writes its dates.
std::string dateTextOfDay(int32_t day);
