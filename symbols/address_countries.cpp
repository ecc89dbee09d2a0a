// The per-log country of each address: one lookup per {DNS} symbol, and the
// table from a country code to the preloaded country symbol of the
// vocabulary.
#include "symbols/address_countries.h"

#include <algorithm>
#include <array>

#include "symbols/vocabulary_tables.h"

namespace {

constexpr int lettersInAlphabet = 26;
constexpr size_t codeTableSize = static_cast<size_t>(lettersInAlphabet) * lettersInAlphabet;
constexpr int highByteShift = 8;
constexpr CountryCode lowByteMask = 0xff;

// The slot of a code of two letters 'a'..'z'; codeTableSize for any other.
size_t codeSlot(CountryCode code) {
    // The first letter is the high byte and the second the low byte. For 'd' and 'e' this gives 3
    // and 4, so slot 3 * 26 + 4 = 82. Capitals fall below 'a' and are turned away.
    const int first = (code >> highByteShift) - 'a';
    const int second = (code & lowByteMask) - 'a';
    if (first < 0 || first >= lettersInAlphabet || second < 0 || second >= lettersInAlphabet) return codeTableSize;
    return static_cast<size_t>(first * lettersInAlphabet + second);
}

// Maps each slot to a symbol number, or -1 where the vocabulary has no such country. The number is
// firstCountry plus the position in countries, so that array must keep the order of the preloaded
// symbols.
std::array<int32_t, codeTableSize> makeCodeTable() {
    std::array<int32_t, codeTableSize> table;
    table.fill(-1);
    for (size_t i = 0; i < countries.size(); ++i) {
        const std::string_view name = countries[i].name;
        if (name.size() != 2) continue;
        const size_t slot = codeSlot(countryCodeOf(name[0], name[1]));
        if (slot < codeTableSize) table[slot] = firstCountry + static_cast<int32_t>(i);
    }
    return table;
}

}  // namespace

int32_t countrySymbolOfCode(CountryCode code) {
    static const std::array<int32_t, codeTableSize> table = makeCodeTable();
    const size_t slot = codeSlot(code);
    return slot < codeTableSize ? table[slot] : -1;
}

void AddressCountries::setFolder(std::string_view folder) { folder_ = std::string(folder); }

// Reads the ranges on first use and again once the folder differs from the one last read. New
// ranges make the resolved countries stale, so resolved_ is dropped with them.
const AddressRanges& AddressCountries::ranges() const {
    if (!ranges_ || rangesFolder_ != folder_) {
        ranges_ = readAddressRanges(folder_);
        rangesFolder_ = folder_;
        resolved_ = false;
    }
    return *ranges_;
}

const std::vector<std::string>& AddressCountries::problems() const { return ranges().problems; }

bool AddressCountries::noRanges() const { return ranges().empty(); }

// The ranges stay, as they depend on the folder and not on the log. Without the reset, a new log
// with the same number of symbols would pass the size check in countryOfSymbol and get the old
// countries.
void AddressCountries::forgetLog() {
    countryOf_.clear();
    resolved_ = false;
}

const std::vector<int32_t>& AddressCountries::countryOfSymbol(const SymbolTable& symbols,
                                                              const KindTables& kinds) const {
    // Comes before the test of resolved_, which this call may clear.
    const AddressRanges& data = ranges();
    // A changed symbol count means the table has grown or shrunk since, and the whole vector is
    // built again.
    if (resolved_ && countryOf_.size() == static_cast<size_t>(std::max(symbols.symbolCount, 0))) return countryOf_;
    const int16_t dns = kinds.kinds.dns;
    const int16_t country = kinds.kinds.country;
    if (dns <= 0 || dns > dashSymbolCount) {
        countryOf_.assign(static_cast<size_t>(std::max(symbols.symbolCount, 0)), 0);
        resolved_ = true;
        return countryOf_;
    }
    const int32_t unknown =
        country > 0 && country <= dashSymbolCount ? kinds.dashSymbol[static_cast<size_t>(country)] : 0;
    // 0 marks a symbol that is no address, which sumByAddressCountry skips; an address without a
    // known country gets the country dash instead.
    countryOf_.assign(static_cast<size_t>(std::max(symbols.symbolCount, 0)), 0);
    for (int32_t i = grammarSymbolCount; symbols.present() && i < symbols.symbolCount; ++i) {
        if (entry(symbols, i).kind != dns || kinds.dashSymbol[static_cast<size_t>(dns)] == i) continue;
        const int32_t symbol = countrySymbolOfCode(countryOfAddress(data, nameOf(symbols, i)));
        countryOf_[static_cast<size_t>(i)] =
            symbol >= 0 && validSymbol(symbols, symbol) ? symbol : unknown;
    }
    resolved_ = true;
    return countryOf_;
}
