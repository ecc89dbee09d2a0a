// The exports of reports/export.h: the field encoders of TSV, CSV and JSON,
// the sink that turns a producer's rows into a document, and the writer of
// the records, a replay handler that formats each record into one buffer.
#include "reports/export.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <span>

#include <limits>

#include "replay/replay.h"
#include "reports/catalog.h"
#include "reports/export_tables.h"
#include "symbols/vocabulary.h"

namespace {

constexpr std::string_view csvLineEnd = "\r\n";
constexpr std::string_view tsvLineEnd = "\n";
constexpr char csvSeparator = ',';
constexpr char tsvSeparator = '\t';
constexpr char quote = '"';
// What makes a CSV field quoted, and what TSV escapes.
constexpr std::string_view csvSpecials = ",\"\r\n";
constexpr std::string_view tsvSpecials = "\t\n\r\\";
constexpr size_t byteValues = 256;
// Bytes below this are control characters, which JSON escapes.
constexpr unsigned char firstPrintable = 0x20;

// A byte class table from the list of its members: one lookup per byte on
// the records' path, in place of a search of the list.
constexpr std::array<bool, byteValues> byteSetOf(std::string_view members) {
    // The braces start the table all false, so a byte not listed stays out of the set. The cast
    // matters where char is signed: a byte of 0x80 or more would otherwise become a negative value
    // and then a huge index.
    std::array<bool, byteValues> set{};
    for (const char c : members) set[static_cast<unsigned char>(c)] = true;
    return set;
}
constexpr std::array<bool, byteValues> csvQuoted = byteSetOf(csvSpecials);
constexpr std::array<bool, byteValues> tsvEscaped = byteSetOf(tsvSpecials);

// The bytes JSON takes as they are without a look at what follows: printable
// ASCII but the quote and the backslash.
constexpr std::array<bool, byteValues> jsonPlainBytes() {
    std::array<bool, byteValues> set{};
    // Control characters and bytes from firstNonAscii up stay false, which sends appendJsonString
    // down its slow path, where the former are escaped and the latter tested as UTF-8.
    for (size_t c = firstPrintable; c < firstNonAscii; ++c) set[c] = c != quote && c != '\\';
    return set;
}
constexpr std::array<bool, byteValues> jsonPlain = jsonPlainBytes();

// The CSV and TSV encoders ask this first, so a field without special bytes is appended whole
// instead of piece by piece. Empty text has none.
bool hasAnyOf(std::string_view text, const std::array<bool, byteValues>& set) {
    for (const char c : text) {
        if (set[static_cast<unsigned char>(c)]) return true;
    }
    return false;
}
constexpr int shareDecimals = 6;
constexpr std::string_view hexDigits = "0123456789ABCDEF";
constexpr int hexDigitBits = 4;
constexpr unsigned lowNibble = 0xF;
// The records' buffer: written out once it holds this much, so a write is
// large; a record longer than the room left only makes it grow once.
constexpr size_t recordFlushBytes = size_t{1} << 16;
// Twice the flush size leaves room for a record begun just below the limit: with 65535 bytes held,
// a record of up to 65537 bytes still fits without a reallocation, since the flush test runs after
// a whole record.
constexpr size_t recordBufferBytes = 2 * recordFlushBytes;
// Digits of an int64 with its sign; of a share with its point.
constexpr size_t numberTextBytes = 24;
constexpr size_t shareTextBytes = 32;
constexpr int decimalBase = 10;

// Length of the well-formed UTF-8 sequence at `text` (RFC 3629), or 0.
// REQUIRES: left >= 1 and text[0] >= firstNonAscii.
size_t utf8SequenceLength(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    for (const Utf8Row& row : utf8Sequences) {
        if (lead < row.leadFirst || lead > row.leadLast) continue;
        // `continuations` counts the bytes after the second one, so a three-byte sequence has 1
        // there.
        const size_t length = size_t{2} + row.continuations;
        // The length test has to stand first: it keeps text[1], and the loop below, from reading
        // past the end when a sequence is cut short.
        if (left < length || text[1] < row.secondFirst || text[1] > row.secondLast) return 0;
        for (size_t i = 2; i < length; ++i) {
            if (text[i] < continuationFirst || text[i] > continuationLast) return 0;
        }
        return length;
    }
    return 0;
}

// std::to_chars ignores the locale, so no grouping marks can enter a number, and it writes no
// terminating zero: result.ptr marks the end of the digits. The longest value,
// -9223372036854775808, takes 20 of the 24 characters.
void appendNumber(std::string& out, int64_t value) {
    std::array<char, numberTextBytes> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

// A total of zero or less gives 0.000000 rather than a division by zero. The fixed format with a
// precision keeps trailing zeros and never uses an exponent: 25 of 200 is 0.125000, 1 of 3 is
// 0.333333.
void appendShare(std::string& out, int64_t count, int64_t allTotal) {
    const double share = allTotal > 0 ? static_cast<double>(count) / static_cast<double>(allTotal) : 0.0;
    std::array<char, shareTextBytes> text;
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), share, std::chars_format::fixed, shareDecimals);
    out.append(text.data(), result.ptr);
}

// Writes the last two decimal digits, with a leading zero where needed: 7 becomes 07, and 123
// would become 23. The value must not be negative, as its remainders would then give characters
// below '0'.
void appendTwoDigits(std::string& out, int32_t value) {
    out.push_back(static_cast<char>('0' + (value / decimalBase) % decimalBase));
    out.push_back(static_cast<char>('0' + value % decimalBase));
}

// Whatever is neither CSV nor TSV is encoded as a JSON string, while separatorOf and lineEndOf
// take whatever is not CSV for TSV. ExportFormat::text has no encoding of its own here, so callers
// must have chosen one of the other three.
void appendField(std::string& out, ExportFormat format, std::string_view text) {
    if (format == ExportFormat::csv) {
        appendCsvField(out, text);
    } else if (format == ExportFormat::tsv) {
        appendTsvField(out, text);
    } else {
        appendJsonString(out, text);
    }
}

char separatorOf(ExportFormat format) { return format == ExportFormat::csv ? csvSeparator : tsvSeparator; }
std::string_view lineEndOf(ExportFormat format) { return format == ExportFormat::csv ? csvLineEnd : tsvLineEnd; }

// `first` runs across both lists, so the separator also falls between the last of `columns` and
// the first of `more`, and an empty `more` leaves no trailing one. Names pass through appendField
// like any other field.
void appendHeaderLine(std::string& out, ExportFormat format, std::span<const std::string_view> columns,
                      std::span<const std::string_view> more) {
    bool first = true;
    for (std::span<const std::string_view> part : {columns, more}) {
        for (const std::string_view column : part) {
            if (!first) out.push_back(separatorOf(format));
            first = false;
            appendField(out, format, column);
        }
    }
    out.append(lineEndOf(format));
}

// The order of a table is the order in which a row's fields must be given, because
// ExportSink::field looks up a JSON key by position. The statistics table serves the TSV and CSV
// header; in JSON a statistic's own name is the key.
std::span<const std::string_view> columnsOf(ExportShape shape) {
    switch (shape) {
    case ExportShape::items: return itemColumns;
    case ExportShape::statistics: return statisticColumns;
    case ExportShape::history: return historyColumns;
    }
    return itemColumns;
}

}  // namespace

// The match is exact and case-sensitive: "CSV" gives nullopt.
std::optional<ExportFormat> exportFormatOf(std::string_view word) {
    if (word == "text") return ExportFormat::text;
    if (word == "tsv") return ExportFormat::tsv;
    if (word == "csv") return ExportFormat::csv;
    if (word == "json") return ExportFormat::json;
    return std::nullopt;
}

// ExportShape::history never comes from here; exportHistory sets it in its header itself.
ExportShape shapeOfReport(int16_t number) {
    return number == reportGeneral ? ExportShape::statistics : ExportShape::items;
}

void appendCsvField(std::string& out, std::string_view field) {
    if (!hasAnyOf(field, csvQuoted)) {
        out.append(field);
        return;
    }
    out.push_back(quote);
    // Each pass copies up to and including the next quote and then adds a second one. For a"b the
    // first pass appends a"" and sets start to 2, the next finds no quote and appends b. A quote
    // at the very end leaves start equal to the size, for which substr gives an empty view.
    for (size_t start = 0;;) {
        const size_t found = field.find(quote, start);
        if (found == std::string_view::npos) {
            out.append(field.substr(start));
            break;
        }
        out.append(field.substr(start, found + 1 - start)).push_back(quote);
        start = found + 1;
    }
    out.push_back(quote);
}

void appendTsvField(std::string& out, std::string_view field) {
    if (!hasAnyOf(field, tsvEscaped)) {
        out.append(field);
        return;
    }
    // `run` is the start of the bytes not yet copied. For a, tab, b the tab at 1 makes the loop
    // append a, a backslash and t, and moves run to 2; the append after the loop brings the b.
    size_t run = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        char escaped = 0;
        switch (field[i]) {
        case '\t': escaped = 't'; break;
        case '\n': escaped = 'n'; break;
        case '\r': escaped = 'r'; break;
        case '\\': escaped = '\\'; break;
        // This continues the for loop, not the switch, so an ordinary byte stays in the pending
        // run.
        default: continue;
        }
        out.append(field.substr(run, i - run)).push_back('\\');
        out.push_back(escaped);
        run = i + 1;
    }
    out.append(field.substr(run));
}

void appendJsonString(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    out.push_back(quote);
    // Bytes from `run` to `i` are accepted but not yet copied. Plain bytes and whole UTF-8
    // sequences just move i on; a byte to be escaped first has the pending run written out, then
    // its escape, and starts a new run after itself.
    size_t run = 0;
    size_t i = 0;
    while (i < size) {
        if (jsonPlain[bytes[i]]) {
            ++i;
            continue;
        }
        const unsigned char c = bytes[i];
        if (c >= firstNonAscii) {
            if (const size_t length = utf8SequenceLength(bytes + i, size - i); length != 0) {
                i += length;
                continue;
            }
        }
        out.append(text.substr(run, i - run));
        switch (c) {
        case quote: out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            // A control character, or a byte outside valid UTF-8 read as
            // Latin-1: the code point is the byte.
            out.append("\\u00");
            out.push_back(hexDigits[c >> hexDigitBits]);
            out.push_back(hexDigits[c & lowNibble]);
        }
        run = ++i;
    }
    out.append(text.substr(run));
    out.push_back(quote);
}

// ---- ExportSink ----

void ExportSink::beginDocument() {
    // severalReports_ changes how reports are joined: beginReport puts a comma before all but the
    // first, and endReport leaves out its closing newline. TSV and CSV write nothing here.
    severalReports_ = true;
    firstReport_ = true;
    if (format_ == ExportFormat::json) out_.append("{\"reports\":[\n");
}

void ExportSink::endDocument() {
    if (format_ == ExportFormat::json) out_.append("\n]}\n");
    severalReports_ = false;
}

// Clears what the previous report left, so one sink can write many in a row. The footer's starting
// values are what a JSON report shows if the producer never calls endItems. notices_ is left
// alone, as it gathers over all reports. Nothing of `header` is kept by reference: its texts are
// encoded before this returns.
void ExportSink::beginReport(const ExportHeader& header) {
    shape_ = header.shape;
    rank_ = 0;
    allTotal_ = 0;
    historyRecords_ = 0;
    footer_ = ItemsFooter{0, 0, 0, false, true};
    firstRow_ = true;
    const ReportSettings& settings = header.settings;
    // The order must follow settingColumns, as the loops below pair the two by index. A sort mode
    // outside sortWords falls back to its first word; a negative one is caught by the same test,
    // since the cast turns it into a huge number.
    const std::array<std::string_view, 6> texts{
        header.report,
        header.caption,
        filterWords[settings.filterOn != 0 ? 1 : 0],
        header.typeFilter,
        countModeWords[settings.countBytes != 0 ? 1 : 0],
        sortWords[static_cast<size_t>(settings.sortMode) < sortWords.size() ? static_cast<size_t>(settings.sortMode) : 0],
    };
    static_assert(texts.size() + 1 == settingColumns.size(), "the last setting, top, is a number");
    if (format_ == ExportFormat::json) {
        if (severalReports_ && !firstReport_) out_.append(",\n");
        out_.push_back('{');
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) out_.push_back(',');
            appendJsonString(out_, settingColumns[i]);
            out_.push_back(':');
            appendJsonString(out_, texts[i]);
        }
        out_.push_back(',');
        appendJsonString(out_, settingColumns[texts.size()]);
        out_.push_back(':');
        appendNumber(out_, settings.topItems);
        switch (shape_) {
        case ExportShape::items: out_.append(",\"items\":["); break;
        case ExportShape::statistics: out_.append(",\"statistics\":{"); break;
        case ExportShape::history: out_.append(",\"records\":["); break;
        }
    } else {
        // Encoded once per report and appended by endRow to each row. Every entry starts with its
        // separator, so the text can follow a row's last field directly, and its order matches the
        // setting columns at the end of the header line.
        settingFields_.clear();
        for (const std::string_view text : texts) {
            settingFields_.push_back(separatorOf(format_));
            appendField(settingFields_, format_, text);
        }
        settingFields_.push_back(separatorOf(format_));
        appendNumber(settingFields_, settings.topItems);
        appendHeaderLine(out_, format_, columnsOf(shape_), settingColumns);
    }
    firstReport_ = false;
}

void ExportSink::endReport() {
    // Notices since the previous endReport belong to this report. With two held from earlier
    // reports and one added now, firstNotice is 2 and just notices_[2] is written. The mark moves
    // before the early return, so it advances in every format.
    const size_t firstNotice = reportNotices_;
    reportNotices_ = notices_.size();
    if (format_ != ExportFormat::json) return;
    switch (shape_) {
    case ExportShape::items:
        // firstRow_ is still true if no row was written, and the array then closes on the same
        // line as [].
        out_.append(firstRow_ ? "]" : "\n]");
        out_.append(",\"listed\":");
        appendNumber(out_, footer_.listed);
        out_.append(",\"total\":");
        appendNumber(out_, footer_.total);
        out_.append(",\"all_items_total\":");
        appendNumber(out_, footer_.allTotal);
        out_.append(",\"cut_to_top\":").append(footer_.cutToTop ? "true" : "false");
        out_.append(",\"complete\":").append(footer_.complete ? "true" : "false");
        break;
    case ExportShape::statistics: out_.append(firstRow_ ? "}" : "\n}"); break;
    case ExportShape::history:
        out_.append(firstRow_ ? "]" : "\n]");
        out_.append(",\"total\":");
        appendNumber(out_, historyRecords_);
        break;
    }
    out_.append(",\"notices\":[");
    for (size_t i = firstNotice; i < notices_.size(); ++i) {
        if (i > firstNotice) out_.push_back(',');
        appendJsonString(out_, notices_[i]);
    }
    out_.append("]}");
    // Among several reports the line break comes from the next report's comma or from endDocument.
    if (!severalReports_) out_.push_back('\n');
}

void ExportSink::beginRow() {
    column_ = 0;
    if (format_ != ExportFormat::json) return;
    // The comma goes before a row, not after it, because a sink cannot tell which row will be the
    // last.
    out_.append(firstRow_ ? "\n{" : ",\n{");
    firstRow_ = false;
}

// Serves JSON alone and does not advance column_; the caller does so once the value is written.
void ExportSink::key(std::string_view name) {
    if (column_ > 0) out_.push_back(',');
    appendJsonString(out_, name);
    out_.push_back(':');
}

void ExportSink::field(std::string_view text) {
    // The key is found by position, so the calls of a row must follow the order of the shape's
    // columns and must not outnumber them.
    if (format_ == ExportFormat::json) {
        key(columnsOf(shape_)[column_]);
    } else if (column_ > 0) {
        out_.push_back(separatorOf(format_));
    }
    appendField(out_, format_, text);
    ++column_;
}

void ExportSink::field(int64_t value) {
    if (format_ == ExportFormat::json) {
        key(columnsOf(shape_)[column_]);
    } else if (column_ > 0) {
        out_.push_back(separatorOf(format_));
    }
    appendNumber(out_, value);
    ++column_;
}

void ExportSink::endRow() {
    if (format_ == ExportFormat::json) {
        out_.push_back('}');
    } else {
        // In TSV and CSV the settings close the row; a JSON row leaves them out, as its report
        // object already holds them.
        out_.append(settingFields_).append(lineEndOf(format_));
    }
}

// Must come before the first addItem: the shares are divided by this total, and until it is set
// they come out as 0.000000.
void ExportSink::beginItems(int64_t allTotal) { allTotal_ = allTotal; }

void ExportSink::addNotice(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // Strips blanks, not tabs or line ends. A notice of blanks alone is kept as an empty string,
    // so it still counts. The list holds its own copy, so `text` need not outlive the call.
    notices_.emplace_back(first == std::string_view::npos ? std::string_view() : text.substr(first, last + 1 - first));
}

void ExportSink::addItem(const ItemRow& item) {
    // Rows of another shape are dropped before the rank moves, so they can neither break the table
    // nor leave gaps in the numbering.
    if (shape_ != ExportShape::items) return;
    beginRow();
    field(++rank_);
    field(item.name);
    field(item.description);
    field(item.count);
    // The share is a number in every format.
    if (format_ == ExportFormat::json) {
        key(columnsOf(shape_)[column_]);
    } else {
        // The rank, name, description and count came before, so a separator is due without a test
        // of column_.
        out_.push_back(separatorOf(format_));
    }
    appendShare(out_, item.count, allTotal_);
    ++column_;
    endRow();
}

void ExportSink::endItems(const ItemsFooter& footer) { footer_ = footer; }

// In JSON each statistic is a member of one object, not a row object, so beginRow and endRow are
// bypassed. With `quoted` false the text goes in as it stands and must already be a JSON value;
// addStatistic passes digits made by appendNumber. TSV and CSV get a row of name, value and
// settings.
void ExportSink::statistic(std::string_view name, std::string_view text, bool quoted) {
    if (shape_ != ExportShape::statistics) return;
    if (format_ == ExportFormat::json) {
        out_.append(firstRow_ ? "\n" : ",\n");
        firstRow_ = false;
        appendJsonString(out_, name);
        out_.push_back(':');
        if (quoted) {
            appendJsonString(out_, text);
        } else {
            out_.append(text);
        }
        return;
    }
    appendField(out_, format_, name);
    out_.push_back(separatorOf(format_));
    appendField(out_, format_, text);
    endRow();
}

void ExportSink::addStatistic(std::string_view name, int64_t value) {
    std::string number;
    appendNumber(number, value);
    statistic(name, number, false);
}

void ExportSink::addStatisticText(std::string_view name, std::string_view value) { statistic(name, value, true); }

void ExportSink::addHistoryRecord(const HistoryRow& record) {
    if (shape_ != ExportShape::history) return;
    // endReport writes this count as the JSON "total", so it covers the records actually exported.
    ++historyRecords_;
    beginRow();
    field(int64_t{record.visit});
    field(record.date);
    field(record.time);
    field(record.client);
    field(record.code);
    field(record.size);
    field(record.file);
    field(record.referringSite);
    field(record.user);
    // An unknown time spent is an empty field, JSON null.
    if (record.spentSeconds >= 0) {
        field(int64_t{record.spentSeconds});
    } else if (format_ == ExportFormat::json) {
        key(columnsOf(shape_)[column_]);
        out_.append("null");
    } else {
        out_.push_back(separatorOf(format_));
    }
    field(record.agent);
    endRow();
}

// ---- Documents ----

namespace {

constexpr std::string_view historyReportWord = "history";
constexpr std::string_view trackingReportWord = "tracking";

std::string itemName(const ExportItem& item) {
    return std::string(reportRow(item.report).consoleName) + ":" + std::string(item.text);
}

// The settings of a whole history: one page holds every record.
ReportSettings wholeHistory(const ReportSettings& settings) {
    // A copy, so the raised page length does not reach the session's own settings.
    ReportSettings whole = settings;
    whole.lengthLimit = std::numeric_limits<int32_t>::max();
    return whole;
}

// Appends to what the caller's list already holds; a null pointer means the caller does not want
// them.
void keepNotices(const ExportSink& sink, std::vector<std::string>* notices) {
    if (notices != nullptr) notices->insert(notices->end(), sink.notices().begin(), sink.notices().end());
}

void exportOne(const ReportSession& s, ExportSink& sink, int16_t number, std::string_view typeFilter) {
    const std::string caption = reportCaption(number, typeFilter);
    // A report without a types list is labelled "*" in the header, whatever filter was passed; the
    // caption and runReport still get typeFilter itself.
    const bool typed = reportRow(number).types != TypesList::none;
    sink.beginReport({reportRow(number).consoleName, caption, s.settings, typed ? typeFilter : "*",
                      shapeOfReport(number)});
    // The producer calls back into the sink with its rows, so it has to run between beginReport,
    // which sets the shape and opens the table, and endReport, which closes it.
    runReport({s.log, s.totals, s.settings, sink}, number, s.settings.sortMode, typeFilter);
    sink.endReport();
}

}  // namespace

std::string reportCaption(int16_t number, std::string_view typeFilter) {
    std::string caption(reportRow(number).caption);
    // A plain replacement of the first %s, not a printf call, so a percent sign in typeFilter is
    // copied literally. A caption without %s stays as it is.
    if (const size_t slot = caption.find("%s"); slot != std::string::npos) caption.replace(slot, 2, typeFilter);
    return caption;
}

std::string historyCaption(const ExportItem& first, const ExportItem* second) {
    std::string caption = "History of " + itemName(first);
    if (second != nullptr) caption += " and " + itemName(*second);
    return caption;
}

std::string trackingCaption(const ExportItem& item) { return "Tracking of " + itemName(item); }

void exportReport(const ReportSession& s, ExportFormat format, int16_t number, std::string_view typeFilter,
                  std::string& out, MessageSink* progress, std::vector<std::string>* notices) {
    // Without beginDocument the sink treats the report as the whole document, and a JSON object
    // ends with its own newline.
    ExportSink sink(format, out, progress);
    exportOne(s, sink, number, typeFilter);
    keepNotices(sink, notices);
}

void exportAllReports(const ReportSession& s, ExportFormat format, std::string_view typeFilter, std::string& out,
                      MessageSink* progress, std::vector<std::string>* notices) {
    ExportSink sink(format, out, progress);
    sink.beginDocument();
    // One sink serves all the reports, which is what puts the commas between them and gathers
    // their notices into a single list.
    for (int16_t number = 0; number < reportCount; ++number) exportOne(s, sink, number, typeFilter);
    sink.endDocument();
    keepNotices(sink, notices);
}

bool exportHistory(const ReportSession& s, ExportFormat format, const ExportItem& first, const ExportItem* second,
                   std::string& out, MessageSink* progress, std::vector<std::string>* notices) {
    HistoryPages pages;
    // For two items the first is selected into `pages` beforehand and the query then asks for the
    // second, with the same `pages` carrying that selection along. If the first cannot be
    // selected, the function leaves before anything is appended.
    const ExportItem& asked = second != nullptr ? *second : first;
    if (second != nullptr &&
        selectItem(s.log, pages.selection, {first.report, first.text, first.symbol, true, false}) < 0) {
        return false;
    }
    const ReportSettings settings = wholeHistory(s.settings);
    const size_t start = out.size();
    ExportSink sink(format, out, progress);
    const std::string caption = historyCaption(first, second);
    sink.beginReport({historyReportWord, caption, settings, "*", ExportShape::history});
    const HistoryQuery query{asked.report, asked.text, asked.symbol, second == nullptr, false};
    if (historyReport({s.log, s.totals, settings, sink}, pages, query) == 0) {
        // beginReport has already appended the report's opening by now. Cutting back to `start`
        // removes it and keeps whatever the caller had in `out` before.
        out.resize(start);
        return false;
    }
    sink.endReport();
    keepNotices(sink, notices);
    return true;
}

bool exportTracking(const ReportSession& s, ExportFormat format, const ExportItem& item, std::string& out,
                    MessageSink* progress, std::vector<std::string>* notices) {
    HistoryPages pages;
    const size_t start = out.size();
    ExportSink sink(format, out, progress);
    const std::string caption = trackingCaption(item);
    sink.beginReport({trackingReportWord, caption, s.settings, "*", ExportShape::items});
    // The tracking delivers its rows as items, hence the items shape above. A result of 0 undoes
    // the opening in the same way as in exportHistory.
    if (trackingReport({s.log, s.totals, s.settings, sink}, pages, item.report, item.text, item.symbol) == 0) {
        out.resize(start);
        return false;
    }
    sink.endReport();
    keepNotices(sink, notices);
    return true;
}

// ---- Records ----

namespace {

// The replay handler of exportRecords.
class RecordWriter final : public RecordHandler {
public:
    RecordWriter(const EngineContext& log, ExportFormat format, FILE* out)
        : symbols_(log.symbols), kinds_(log.kindTables), agents_(log.agents), format_(format), out_(out) {
        buffer_.reserve(recordBufferBytes);
        // The header line only enters the buffer here, so it reaches the file with the first
        // flush, even if no record follows.
        if (format_ != ExportFormat::json) appendHeaderLine(buffer_, format_, recordColumns, {});
        // What opens each field of a JSON line: `{"date":`, `,"time":` ...
        for (size_t i = 0; i < recordColumns.size(); ++i) {
            // The brace or comma is part of the prepared text, so startField opens a JSON field
            // with a single append and no key is encoded again per record.
            jsonKeys_[i].push_back(i == 0 ? '{' : ',');
            appendJsonString(jsonKeys_[i], recordColumns[i]);
            jsonKeys_[i].push_back(':');
        }
    }

    // Fields must be started in the order of recordColumns, as startField picks the key by
    // position. A record left out writes nothing and returns true; otherwise the result is false
    // once a write has failed.
    bool record(const ReplayRecord& record) override {
        if (record.filtered || !record.selected) return true;
        const RecordRegisters& r = record.fields;
        const bool json = format_ == ExportFormat::json;
        column_ = 0;
        text(nameOf(symbols_, r.date));
        // hh then the {Time} symbol's ":mm:ss".
        startField();
        // The time is joined from two parts straight in the buffer, bypassing appendField, so its
        // JSON quotes are added by hand. An hour of 7 and a symbol ":05:09" give 07:05:09; without
        // a valid time symbol just the hour is written.
        if (json) buffer_.push_back(quote);
        appendTwoDigits(buffer_, linkOf(r.hour));
        if (validSymbol(symbols_, record.timeSymbol)) buffer_.append(nameOf(symbols_, record.timeSymbol));
        if (json) buffer_.push_back(quote);
        text(nameOf(symbols_, r.client));
        text(nameOf(symbols_, r.code));
        startField();
        appendNumber(buffer_, sizeBytes(symbols_, r.size));
        text(nameOf(symbols_, r.file));
        // A source or user that is its kind's dash symbol is written as an empty field, an empty
        // string in JSON, instead of the dash's text.
        text(r.source == dashOf(kinds_.kinds.source) ? std::string_view() : nameOf(symbols_, r.source));
        text(r.user == dashOf(kinds_.kinds.userName) ? std::string_view() : nameOf(symbols_, r.user));
        text(agents_.text(r.agent));
        if (json) {
            buffer_.append("}\n");
        } else {
            buffer_.append(lineEndOf(format_));
        }
        // Tested between records, so a write made here ends at a line end.
        if (buffer_.size() >= recordFlushBytes) flush();
        return error_ == 0;
    }

    // Writes what the buffer holds; returns the first write's errno, or 0.
    int flush() {
        // After a failure nothing more is written, but the buffer is still cleared, so it cannot
        // keep growing if more records arrive. The first error is kept, and EIO stands in when
        // errno is 0, as a 0 would read as success.
        if (error_ == 0 && !buffer_.empty()) {
            if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size() || std::ferror(out_)) {
                error_ = errno != 0 ? errno : EIO;
            }
        }
        buffer_.clear();
        return error_;
    }

private:
    // An invalid symbol gives 0, so a record without a valid hour shows 00.
    int32_t linkOf(int32_t symbol) const { return validSymbol(symbols_, symbol) ? entry(symbols_, symbol).link : 0; }
    int32_t dashOf(int16_t kind) const {
        return kind >= 1 && kind <= dashSymbolCount ? kinds_.dashSymbol[static_cast<size_t>(kind)] : -1;
    }
    void startField() {
        if (format_ == ExportFormat::json) {
            buffer_.append(jsonKeys_[column_]);
        } else if (column_ > 0) {
            buffer_.push_back(separatorOf(format_));
        }
        ++column_;
    }
    void text(std::string_view value) {
        startField();
        appendField(buffer_, format_, value);
    }

    // References, not copies: the context behind them must outlive the writer. The stream is the
    // caller's too and is not closed here.
    const SymbolTable& symbols_;
    const KindTables& kinds_;
    const AgentColumn& agents_;
    ExportFormat format_;
    FILE* out_;
    std::string buffer_;
    std::array<std::string, recordColumns.size()> jsonKeys_;
    size_t column_ = 0;
    int error_ = 0;
};

}  // namespace

int exportRecords(const EngineContext& log, const ReportSettings& settings, ExportFormat format, FILE* out) {
    RecordWriter writer(log, format, out);
    // A log without symbols or history skips the replay; TSV and CSV then still get their header
    // line from the flush below, and JSON writes nothing.
    if (log.symbols.present() && log.history.present()) {
        ReplayCursor cursor;
        replay({log.symbols, log.kindTables, log.history, settings.filterOn != 0, &log.agents}, Selection{}, cursor,
               writer);
    }
    // Writes the remainder below the flush size and returns an earlier failure too. The bytes may
    // still sit in the stream's own buffer afterwards, so an error at fflush or fclose is the
    // caller's to check.
    return writer.flush();
}
