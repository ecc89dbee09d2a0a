// The exports' column names, setting words and the UTF-8 table (see
// reports/export_tables.h). The column names are the schema the README
// documents: change them only with it.
#include "reports/export_tables.h"

#include "reports/reports.h"

const std::array<std::string_view, 5> itemColumns{"rank", "name", "description", "count", "share"};
const std::array<std::string_view, 2> statisticColumns{"statistic", "value"};
const std::array<std::string_view, 11> historyColumns{
    "visit", "date", "time", "client", "code", "size", "file", "referring_site", "user", "time_spent", "agent"};
const std::array<std::string_view, 7> settingColumns{
    "report", "caption", "filter", "type_filter", "count_mode", "sort", "top"};
const std::array<std::string_view, 9> recordColumns{
    "date", "time", "client", "code", "size", "file", "referring_site", "user", "agent"};

const std::array<std::string_view, 2> filterWords{"off", "on"};
const std::array<std::string_view, 2> countModeWords{"hits", "bytes"};
const std::array<std::string_view, 3> sortWords{"count", "name", "reverse"};
static_assert(sortByCount == 0 && sortByName == 1 && sortByReversedName == 2);

// The Unicode Standard's table of well-formed UTF-8 byte sequences (Table
// 3-7) past ASCII, whose bytes 00..7F stand alone: one row per line. C0, C1
// and F5..FF never lead, E0 and F0 exclude the overlong forms, ED the
// surrogates, F4 what lies past U+10FFFF.
//                                lead        second      more
const std::array<Utf8Row, 8> utf8Sequences{{
    {0xC2, 0xDF, 0x80, 0xBF, 0},  // U+0080..U+07FF
    {0xE0, 0xE0, 0xA0, 0xBF, 1},  // U+0800..U+0FFF
    {0xE1, 0xEC, 0x80, 0xBF, 1},  // U+1000..U+CFFF
    {0xED, 0xED, 0x80, 0x9F, 1},  // U+D000..U+D7FF
    {0xEE, 0xEF, 0x80, 0xBF, 1},  // U+E000..U+FFFF
    {0xF0, 0xF0, 0x90, 0xBF, 2},  // U+10000..U+3FFFF
    {0xF1, 0xF3, 0x80, 0xBF, 2},  // U+40000..U+FFFFF
    {0xF4, 0xF4, 0x80, 0x8F, 2},  // U+100000..U+10FFFF
}};
