// What reads the report catalogue for the reports: runReport, which calls the
// producer of a number's row, and the lookups between report numbers and the
// kinds their items are. The table itself is in reports/catalog_table.cpp.
#include "reports/catalog.h"

#include "reports/agent_reports.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/ascii.h"

const ReportDescription& reportRow(int16_t number) {
    return reportCatalog().at(static_cast<size_t>(number));
}

std::optional<int16_t> reportNumberOf(std::string_view text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, number);
    if (!text.empty() && code == std::errc() && stop == end) {
        if (number >= 0 && number < reportCount) return static_cast<int16_t>(number);
        return std::nullopt;
    }
    for (const ReportDescription& report : reportCatalog()) {
        if (report.consoleName == text) return report.number;
    }
    return std::nullopt;
}

void runReport(const ReportRequest& ctx, int16_t number, int16_t sortMode, std::string_view typeFilter) {
    if (number < 0 || number >= reportCount) return;
    reportRow(number).produce(ctx, sortMode, typeFilter);
}

int16_t kindOfReport(const KindTables& kinds, int16_t reportNumber) {
    if (reportNumber < 0 || reportNumber >= reportCount) return 0;
    const auto member = reportRow(reportNumber).kind;
    return member ? kinds.kinds.*member : int16_t{0};
}

int16_t historyReportForKind(const KindTables& kinds, int16_t kind) {
    if (kind == 0) return 0;
    for (const ReportDescription& row : reportCatalog()) {
        if (row.kind && row.selection && kinds.kinds.*row.kind == kind) return row.number;
    }
    return 0;
}

int32_t itemOfReport(const EngineContext& log, int16_t number, std::string_view text) {
    if (number < 0 || number >= reportCount) return -1;
    // Its line of the addresses of no country names the country kind's
    // dash, which no lookup finds by its text.
    if (number == reportAddressCountriesNumber) {
        const int16_t country = log.kindTables.kinds.country;
        if (text == "-") {
            return country > 0 && country <= dashSymbolCount ? log.kindTables.dashSymbol[static_cast<size_t>(country)] : -1;
        }
        // A country is the preloaded symbol of its code, which keeps kind 0
        // until a host name of that country is met.
        if (text.size() != 2 || !log.symbols.present()) return -1;
        const int32_t symbol = countrySymbolOfCode(countryCodeOf(ascii::toLower(text[0]), ascii::toLower(text[1])));
        return validSymbol(log.symbols, symbol) ? symbol : -1;
    }
    if (isAgentReport(number)) {
        const int32_t item = agentItemOf(log, number, text, 0);
        return item > 0 ? item : -1;
    }
    std::vector<int32_t> named = symbolsNamed(log.symbols, text);
    std::sort(named.begin(), named.end());
    const ReportDescription& row = reportRow(number);
    const KindNumbers& kinds = log.kindTables.kinds;
    int32_t classified = -1;
    for (const int32_t s : named) {
        const SymbolEntry& e = entry(log.symbols, s);
        if (row.kind != nullptr) {
            if (e.kind == kinds.*row.kind || (row.alsoKind != nullptr && e.kind == kinds.*row.alsoKind)) return s;
            continue;
        }
        if (e.kind == 0) continue;
        if (e.count < 0) return s;
        if (classified < 0) classified = s;
    }
    return classified;
}

namespace {

// The addresses a country of the visitors known only by address stands for.
std::vector<int32_t> addressesOfCountry(const EngineContext& log, std::string_view text, int32_t fallback) {
    std::vector<int32_t> addresses;
    const int32_t found = itemOfReport(log, reportAddressCountriesNumber, text);
    const int32_t country = found >= 0 ? found : fallback;
    if (country <= 0 || !log.symbols.present()) return addresses;
    const std::vector<int32_t>& countryOf = log.addressCountries.countryOfSymbol(log.symbols, log.kindTables);
    for (size_t j = 0; j < countryOf.size(); ++j) {
        if (countryOf[j] == country) addresses.push_back(static_cast<int32_t>(j));
    }
    return addresses;
}

using FilterEdit = void (*)(SymbolTable&, std::string_view, int32_t);

// A country of the addresses report stands for its addresses: the edit is
// made on each of them; any other item is edited itself.
void editReportItem(EngineContext& log, int16_t number, std::string_view text, int32_t fallback, FilterEdit edit) {
    if (number != reportAddressCountriesNumber) {
        edit(log.symbols, text, fallback);
        return;
    }
    for (const int32_t address : addressesOfCountry(log, text, fallback)) {
        edit(log.symbols, nameOf(log.symbols, address), address);
    }
}

}  // namespace

void addReportItemToFilter(EngineContext& log, int16_t number, std::string_view text, int32_t fallback) {
    editReportItem(log, number, text, fallback, addToFilter);
}

void removeReportItemFromFilter(EngineContext& log, int16_t number, std::string_view text, int32_t fallback) {
    editReportItem(log, number, text, fallback, removeFromFilter);
}
