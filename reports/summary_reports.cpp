// Summary reports 1 to 16 and the two types lists. Each report selects the
// symbols of one kind from the counts of the last accumulation, sorts them,
// works out the name column and writes one line per item with its count and
// a bar, closed by a footer. The view calls them for its report numbers; the
// console program calls them through runReport.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/report_support.h"
#include "symbols/names.h"
#include "symbols/vocabulary_tables.h"

namespace {

// Longest bar, given to the item with the largest count.
constexpr int64_t barLength = 30;
// Width below which a variable name column is not made.
constexpr int32_t narrowestNameColumn = 10;
// Position of the item after which the report pane is painted once.
constexpr size_t repaintAfterItem = 100;

struct ListEntry {
    int32_t symbol;
    int64_t key;            // the count shown (its magnitude), or the kind for the filter list
    std::string_view name;  // what the alphabetical sort compares
};

enum class Alignment { left, right };

// 'a'..'z' compare as 'A'..'Z'; every other byte stands for itself, unsigned.
int compareNames(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ca = ascii::toUpper(static_cast<unsigned char>(a[i]));
        const auto cb = ascii::toUpper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The order of every sorted report is the exchange procedure's
// (reports/exchange_sort.h): entry j goes before entry i only when it
// strictly belongs there, so ties stay as the procedure leaves them.
//
// Without ties the procedure yields the one sorted order there is, so an
// alphabetical sort (where names rarely compare equal) first tries a fast
// sort and keeps it when no two neighbours are equal.
void exchangeSort(std::vector<ListEntry>& list, size_t count, bool byName) {
    count = std::min(count, list.size());
    const auto nameBefore = [](const ListEntry& a, const ListEntry& b) { return compareNames(a.name, b.name) < 0; };
    if (byName && count > 1) {
        const auto end = list.begin() + static_cast<std::ptrdiff_t>(count);
        std::vector<ListEntry> original(list.begin(), end);
        std::sort(list.begin(), end, nameBefore);
        bool tie = false;
        for (size_t i = 1; i < count && !tie; ++i) tie = compareNames(list[i - 1].name, list[i].name) == 0;
        if (!tie) return;
        std::copy(original.begin(), original.end(), list.begin());
    }
    if (byName) {
        ::exchangeSort(list, count, nameBefore);
    } else {
        ::exchangeSort(list, count, [](const ListEntry& a, const ListEntry& b) { return a.key > b.key; });
    }
}

// The name a reversed-name sort compares: the companion entered right after a
// client or domain (byte 1 or 2, then the labels reversed). A client that
// the filter file named before the log did has its companion elsewhere; it
// is then looked up by its text.
std::string_view reversedNameOf(const ReportRequest& ctx, int32_t symbol, bool isClient) {
    const char prefix = isClient ? '\1' : '\2';
    const std::string_view own = nameOf(ctx.log.symbols, symbol);
    if (validSymbol(ctx.log.symbols, symbol + 1)) {
        const SymbolEntry& next = entry(ctx.log.symbols, symbol + 1);
        const std::string_view companion = nameOf(ctx.log.symbols, symbol + 1);
        if (next.kind == 0 && companion.size() == own.size() + 1 && companion[0] == prefix) {
            return companion;
        }
    }
    std::array<char, reportLineBytes> text;
    text[0] = prefix;
    const size_t length = reverseLabels(own, text.data() + 1, text.size() - 1);
    const int32_t found = lookup(ctx.log.symbols, {text.data(), length + 1});
    return found >= 0 ? nameOf(ctx.log.symbols, found) : own;
}

// Under fixed limits a working list holds reportListEntries entries: one
// more appends "Internal error, more than %d items!" and empties the list.
// Otherwise a list takes every symbol of its kind.
bool overflowed(const ReportRequest& ctx, std::vector<ListEntry>& list) {
    if (!ctx.log.limits.fixed || list.size() < static_cast<size_t>(ctx.log.limits.reportListEntries)) return false;
    LineBuffer line;
    line.appendFormat("Internal error, more than %d items!", ctx.log.limits.reportListEntries);
    ctx.out.addLine(line.view());
    ctx.out.addNotice(line.view());
    list.clear();
    return true;
}

// What a working list reserves: room for the symbols it may take, never
// more than a fixed list holds.
size_t listReserve(const ReportRequest& ctx, size_t candidates) {
    return ctx.log.limits.fixed ? std::min(candidates, static_cast<size_t>(ctx.log.limits.reportListEntries))
                                : candidates;
}

// Selection of the sorted reports 3 to 15.
std::vector<ListEntry> selectSorted(const ReportRequest& ctx, int16_t kind, int16_t sortMode,
                                    std::string_view typeFilter) {
    std::vector<ListEntry> list;
    if (!ctx.log.symbols.present() || kind == 0) return list;
    const std::span<const int32_t> members = symbolsOfKind(ctx.log.kindIndex, ctx.log.symbols, kind);
    list.reserve(listReserve(ctx, members.size()));
    const bool allTypes = typeFilter == "*";
    // A type name the table does not hold matches no item (a report does not
    // add symbols to the table).
    const int32_t type = allTypes ? -1 : lookup(ctx.log.symbols, typeFilter);
    const bool reversed = sortMode == sortByReversedName &&
                          (kind == ctx.log.kindTables.kinds.client || kind == ctx.log.kindTables.kinds.domain);
    for (const int32_t j : members) {
        const SymbolEntry& e = entry(ctx.log.symbols, j);
        if (isDashOf(ctx, j, kind)) continue;
        if (ctx.settings.filterOn && e.count < 1) continue;
        if (outsideScope(ctx, j)) continue;
        if (!allTypes && e.link > 0) {
            int32_t u = e.link;
            if (validSymbol(ctx.log.symbols, u) && entry(ctx.log.symbols, u).link > 0) u = entry(ctx.log.symbols, u).link;
            if (u != type) continue;
        }
        if (overflowed(ctx, list)) return list;
        const std::string_view name =
            reversed ? reversedNameOf(ctx, j, kind == ctx.log.kindTables.kinds.client) : nameOf(ctx.log.symbols, j);
        list.push_back({j, countMagnitude(e.count), name});
    }
    return list;
}

// Selection of reports 1 and 2 and of the types lists: no type filter, and
// only filtered items are left out while the filter is on.
std::vector<ListEntry> selectPlain(const ReportRequest& ctx, int16_t kind) {
    std::vector<ListEntry> list;
    if (!ctx.log.symbols.present() || kind == 0) return list;
    const std::span<const int32_t> members = symbolsOfKind(ctx.log.kindIndex, ctx.log.symbols, kind);
    list.reserve(listReserve(ctx, members.size()));
    for (const int32_t j : members) {
        if (!listedPlain(ctx, j, kind)) continue;
        if (overflowed(ctx, list)) return list;
        list.push_back({j, countMagnitude(entry(ctx.log.symbols, j).count), nameOf(ctx.log.symbols, j)});
    }
    return list;
}

void sortForReport(const ReportRequest& ctx, std::vector<ListEntry>& list, int16_t sortMode) {
    const size_t top = ctx.settings.topItems > 0 ? static_cast<size_t>(ctx.settings.topItems) : 0;
    const bool byName = sortMode != sortByCount;
    if (top != 0 && list.size() > top) {
        exchangeSort(list, list.size(), false);
        if (byName) exchangeSort(list, top, true);
    } else {
        exchangeSort(list, list.size(), byName);
    }
}

// The name text of a line: the name, then what the kind puts after it.
struct NameText {
    std::string_view name;
    std::string_view gap;    // "  " before a description, else empty
    std::string_view extra;  // weekday, description or "Unknown"
    size_t length() const { return name.size() + gap.size() + extra.size(); }
};

// The description after a name: a country's from the vocabulary even
// before a host name gave its symbol the country kind (the countries of
// addresses list such symbols), else the classified symbol's.
std::string_view lineDescription(const ReportRequest& ctx, int32_t symbol, int16_t kind) {
    if (kind == ctx.log.kindTables.kinds.country && symbol >= firstCountry && symbol < firstStatusCode) {
        return countries[static_cast<size_t>(symbol - firstCountry)].description;
    }
    return descriptionOf(ctx.log.symbols, ctx.log.kindTables, symbol);
}

NameText nameTextOf(const ReportRequest& ctx, int32_t symbol, int16_t kind) {
    const KindNumbers& k = ctx.log.kindTables.kinds;
    NameText text{nameOf(ctx.log.symbols, symbol), {}, {}};
    if (kind == k.date) {
        text.extra = weekdayText(entry(ctx.log.symbols, symbol).link);
    } else if (kind == k.domType || kind == k.country || kind == k.fileCode) {
        const std::string_view description = lineDescription(ctx, symbol, kind);
        text.gap = "  ";
        text.extra = description.empty() ? std::string_view("Unknown") : description;
    }
    return text;
}

// What one entry asks of the name column.
size_t columnNeed(const ReportRequest& ctx, int32_t symbol, int16_t kind) {
    const KindNumbers& k = ctx.log.kindTables.kinds;
    const size_t length = nameOf(ctx.log.symbols, symbol).size();
    if (kind == k.date) return length + 3;
    if (kind == k.domType || kind == k.country || kind == k.fileCode) {
        const std::string_view description = lineDescription(ctx, symbol, kind);
        return description.empty() ? length + 10 : length + description.size() + 3;
    }
    return length;
}

// The description of a row: the line's text after the name without the
// spaces that set it off ("S" of "  S").
std::string_view trimmedDescription(std::string_view extra) {
    const size_t first = extra.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : extra.substr(first);
}

void appendNameText(LineBuffer& line, const NameText& text, size_t maxChars) {
    size_t left = maxChars;
    for (std::string_view part : {text.name, text.gap, text.extra}) {
        const size_t taken = std::min(left, part.size());
        line.append(part.substr(0, taken));
        left -= taken;
    }
}

void appendFooter(const ReportRequest& ctx, bool cutToTop, size_t written, int64_t sum) {
    const CountText sumText = formatCount(sum);
    LineBuffer line;
    line.appendFormat(" %s%d items, %s %s, filter is %s.", cutToTop ? "Top " : "",
                      static_cast<int>(written), sumText.data(), countWord(ctx.settings).data(),
                      ctx.settings.filterOn ? "on" : "off");
    ctx.out.addLine(line.view());
}

// Writes the lines of reports 1 to 15 for the selected (and sorted) list.
void writeSummary(const ReportRequest& ctx, const std::vector<ListEntry>& list, int16_t kind,
                  Alignment alignment, size_t limit) {
    ReportSink& out = ctx.out;
    const ReportSettings& settings = ctx.settings;
    const size_t columnWidth = static_cast<size_t>(std::max<int16_t>(settings.columnWidth, 1));

    size_t width = 0;
    int64_t largest = 0;
    for (const ListEntry& e : list) {
        width = std::max(width, columnNeed(ctx, e.symbol, kind));
        largest = std::max<int64_t>(largest, e.key);
    }
    width = std::min(width, columnWidth);
    if (settings.variableWidth) {
        width = std::max(width, static_cast<size_t>(narrowestNameColumn));
    } else {
        width = columnWidth;
    }
    if (largest == 0) largest = 1;
    const size_t counts = countWidth(largest);

    int64_t allTotal = 0;
    for (const ListEntry& e : list) allTotal = saturatingAdd(allTotal, e.key);
    out.beginItems(allTotal);

    out.addLine(" ");
    int64_t sum = 0;
    size_t written = 0;
    LineBuffer line;
    for (const ListEntry& e : list) {
        if (limit != 0 && written >= limit) break;
        const int64_t value = e.key;
        sum = saturatingAdd(sum, value);
        const NameText text = nameTextOf(ctx, e.symbol, kind);
        out.addItem({text.name, trimmedDescription(text.extra), value});
        const size_t length = text.length();
        const size_t bar = barOf(value, largest, barLength);

        line.clear().append(" ");
        if (length > columnWidth) {
            appendNameText(line, text, columnWidth);
            line.append(" ");
            appendCount(line, value, settings.countBytes != 0, counts);
            line.append("  |").appendRepeated(']', bar);
            out.addTaggedLine(line.view(), e.symbol);
        } else {
            const size_t padding = width > length ? width - length : 0;
            if (alignment == Alignment::right) line.appendRepeated(' ', padding);
            appendNameText(line, text, length);
            if (alignment == Alignment::left) line.appendRepeated(' ', padding);
            line.append(" ");
            appendCount(line, value, settings.countBytes != 0, counts);
            line.append("  |").appendRepeated(']', bar);
            out.addLine(line.view());
        }
        if (written == repaintAfterItem) out.repaintReport();
        ++written;
    }
    if (sum != 0) out.addLine(" ");
    const bool cutToTop = settings.topItems != 0 && written < list.size();
    out.endItems({static_cast<int64_t>(written), sum, allTotal, cutToTop, true});
    appendFooter(ctx, cutToTop, written, sum);
    out.addLine(" ");
}

void sortedReport(const ReportRequest& ctx, int16_t reportNumber, int16_t sortMode,
                  std::string_view typeFilter, bool reversible) {
    const int16_t kind = kindOfReport(ctx.log.kindTables, reportNumber);
    if (!reversible && sortMode == sortByReversedName) sortMode = sortByName;
    std::vector<ListEntry> list = selectSorted(ctx, kind, sortMode, typeFilter);
    sortForReport(ctx, list, sortMode);
    const Alignment alignment =
        reversible && sortMode == sortByReversedName ? Alignment::right : Alignment::left;
    writeSummary(ctx, list, kind, alignment, static_cast<size_t>(std::max<int16_t>(ctx.settings.topItems, 0)));
}

void unsortedReport(const ReportRequest& ctx, int16_t reportNumber) {
    const int16_t kind = kindOfReport(ctx.log.kindTables, reportNumber);
    const std::vector<ListEntry> list = selectPlain(ctx, kind);
    writeSummary(ctx, list, kind, Alignment::left, 0);
}

void listTypes(const ReportRequest& ctx, std::initializer_list<int16_t> kinds) {
    ReportSink& out = ctx.out;
    out.clearTypes();
    out.addTypeLine("*\t(all)");
    LineBuffer line;
    for (const int16_t kind : kinds) {
        for (const ListEntry& e : selectPlain(ctx, kind)) {
            const SymbolEntry& symbol = entry(ctx.log.symbols, e.symbol);
            if (ctx.settings.filterOn && symbol.count < 1) continue;
            // The totals pass left minus the number of members in the link.
            const int64_t members = -static_cast<int64_t>(symbol.link);
            line.clear().append(e.name).appendFormat("\t%lld", static_cast<long long>(members));
            out.addTypeLine(line.view());
        }
    }
}

}  // namespace

void reportDays(const ReportRequest& ctx) { unsortedReport(ctx, reportDaysNumber); }
void reportHours(const ReportRequest& ctx) { unsortedReport(ctx, reportHoursNumber); }

void reportWebFiles(const ReportRequest& ctx, int16_t sortMode, std::string_view typeFilter) {
    sortedReport(ctx, reportWebFilesNumber, sortMode, typeFilter, false);
}
void reportFileTypes(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportFileTypesNumber, sortMode, "*", false);
}
void reportFileCodes(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportFileCodesNumber, sortMode, "*", false);
}
void reportVisitors(const ReportRequest& ctx, int16_t sortMode, std::string_view typeFilter) {
    sortedReport(ctx, reportVisitorsNumber, sortMode, typeFilter, true);
}
void reportDomains(const ReportRequest& ctx, int16_t sortMode, std::string_view typeFilter) {
    sortedReport(ctx, reportDomainsNumber, sortMode, typeFilter, true);
}
void reportDomainTypes(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportDomainTypesNumber, sortMode, "*", false);
}
void reportCountries(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportCountriesNumber, sortMode, "*", false);
}
void reportIpVisitors(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportIpVisitorsNumber, sortMode, "*", false);
}
void reportUserNames(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportUserNamesNumber, sortMode, "*", false);
}
void reportReferringSites(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportReferringSitesNumber, sortMode, "*", false);
}
void reportNewsgroups(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportNewsgroupsNumber, sortMode, "*", false);
}
void reportSearchPhrases(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportSearchPhrasesNumber, sortMode, "*", false);
}
void reportKeywords(const ReportRequest& ctx, int16_t sortMode) {
    sortedReport(ctx, reportKeywordsNumber, sortMode, "*", false);
}

void reportFilterList(const ReportRequest& ctx, int16_t sortMode) {
    ReportSink& out = ctx.out;
    out.clearReport();
    out.addLine(" ");
    std::vector<ListEntry> list;
    if (ctx.log.symbols.present()) {
        const std::span<const int32_t> kinded = symbolsWithKind(ctx.log.kindIndex, ctx.log.symbols);
        list.reserve(listReserve(ctx, kinded.size()));
        for (const int32_t j : kinded) {
            const SymbolEntry& e = entry(ctx.log.symbols, j);
            if (e.count >= 0) continue;
            if (ctx.log.limits.fixed && list.size() >= static_cast<size_t>(ctx.log.limits.reportListEntries)) {
                out.addLine("Too many items ...");
                out.addNotice("Too many items ...");
                list.clear();
                break;
            }
            list.push_back({j, e.kind, nameOf(ctx.log.symbols, j)});
        }
    }
    exchangeSort(list, list.size(), sortMode != sortByCount);
    int64_t allTotal = 0;
    for (const ListEntry& e : list) allTotal = saturatingAdd(allTotal, countMagnitude(entry(ctx.log.symbols, e.symbol).count));
    out.beginItems(allTotal);
    LineBuffer line;
    for (const ListEntry& e : list) {
        // The row names the report the item is from, as R:ITEM does.
        const int16_t report = historyReportForKind(ctx.log.kindTables, entry(ctx.log.symbols, e.symbol).kind);
        out.addItem({e.name, report > 0 ? reportRow(report).consoleName : std::string_view(),
                     countMagnitude(entry(ctx.log.symbols, e.symbol).count)});
        line.clear()
            .append(" ")
            .append(e.name)
            .appendFormat("  (%lld)  ", static_cast<long long>(countMagnitude(entry(ctx.log.symbols, e.symbol).count)));
        out.addLine(line.view());
    }
    out.endItems({static_cast<int64_t>(list.size()), allTotal, allTotal, false, true});
    out.addLine(list.empty() ? " No items in filter  " : "  ");
    out.addLine("  ");
    out.addLine("  ");
}

namespace {

// The dash of `kind`: for the country kind, where the addresses of no
// country are counted.
int32_t dashOfKind(const KindTables& kinds, int16_t kind) {
    return kind > 0 && kind <= dashSymbolCount ? kinds.dashSymbol[static_cast<size_t>(kind)] : 0;
}

// The hits or bytes of the addresses of each country, by country symbol
// (the preloaded countries and the dash), from the counts of the last
// accumulation: the addresses the visitors-by-address report lists.
std::vector<ListEntry> sumByAddressCountry(const EngineContext& log, bool filterOn) {
    std::vector<ListEntry> list;
    const SymbolTable& symbols = log.symbols;
    const KindTables& kinds = log.kindTables;
    const int16_t dns = kinds.kinds.dns;
    if (!symbols.present() || dns == 0) return list;
    const std::vector<int32_t>& countryOf = log.addressCountries.countryOfSymbol(symbols, kinds);
    const int32_t dnsDash = dashOfKind(kinds, dns);
    const auto slots = static_cast<size_t>(std::max(firstLogSymbol, dashOfKind(kinds, kinds.kinds.country) + 1));
    std::vector<int64_t> sums(slots, 0);
    std::vector<bool> met(slots, false);
    const int32_t end = std::min<int32_t>(symbols.symbolCount, static_cast<int32_t>(countryOf.size()));
    for (int32_t j = grammarSymbolCount; j < end; ++j) {
        const int32_t country = countryOf[static_cast<size_t>(j)];
        if (country <= 0 || static_cast<size_t>(country) >= slots) continue;
        const SymbolEntry& e = entry(symbols, j);
        if (e.kind != dns || j == dnsDash) continue;
        if (filterOn && e.count < 1) continue;
        const auto slot = static_cast<size_t>(country);
        sums[slot] = saturatingAdd(sums[slot], countMagnitude(e.count));
        met[slot] = true;
    }
    for (size_t slot = 0; slot < slots; ++slot) {
        if (!met[slot]) continue;
        const auto country = static_cast<int32_t>(slot);
        list.push_back({country, sums[slot], nameOf(symbols, country)});
    }
    return list;
}

}  // namespace

void reportAddressCountries(const ReportRequest& ctx, int16_t sortMode) {
    const AddressCountries& ranges = ctx.log.addressCountries;
    LineBuffer line;
    if (ctx.log.symbols.present() && ranges.noRanges()) {
        ctx.out.addLine(" ");
        line.appendFormat(" No address ranges could be read from %s (geoip, geoip6), so no country is known.",
                          ranges.folder().c_str());
        ctx.out.addLine(line.view());
        ctx.out.addNotice(line.view());
        ctx.out.addLine(" ");
        return;
    }
    // A file that could not be used while the other one was: said first.
    for (const std::string& problem : ranges.problems()) {
        ctx.out.addLine(line.clear().append(" ").append(problem).view());
        ctx.out.addNotice(problem);
    }
    if (sortMode == sortByReversedName) sortMode = sortByName;
    std::vector<ListEntry> list = sumByAddressCountry(ctx.log, ctx.settings.filterOn != 0);
    sortForReport(ctx, list, sortMode);
    writeSummary(ctx, list, ctx.log.kindTables.kinds.country, Alignment::left,
                 static_cast<size_t>(std::max<int16_t>(ctx.settings.topItems, 0)));
}

int32_t addressCountryCount(const EngineContext& log, const ReportSettings& settings) {
    if (!log.symbols.present() || log.addressCountries.noRanges()) return 0;
    return static_cast<int32_t>(sumByAddressCountry(log, settings.filterOn != 0).size());
}

void listFileTypes(const ReportRequest& ctx) { listTypes(ctx, {ctx.log.kindTables.kinds.fileType}); }

void listDomainTypes(const ReportRequest& ctx) {
    listTypes(ctx, {ctx.log.kindTables.kinds.domType, ctx.log.kindTables.kinds.country});
}
