// The country of every visitor known only by address, for one loaded log:
// the range files are read the first time a country is asked for and kept
// from then on (for later logs too); the addresses of a log are looked up
// once each, when the log's countries are first asked for.
//
// Contract
// - Nothing is read before countryOfSymbol (or problems) is called: a load,
//   its general statistics and every other report never pay for the range
//   files.
// - countryOfSymbol gives, for every symbol index of the table at the time
//   of the call, 0 for a symbol that is no {DNS} item (a visitor known only
//   by address), else the preloaded country symbol its address is
//   registered in (whether or not a host name gave that symbol its kind); an address of no country (marked `??`, in no range, or
//   of a code the country vocabulary does not hold) gets the country kind's
//   dash symbol. The answer is kept until forgetLog.
// - The object is a cache: its const members fill it, so the reports, which
//   read the loaded log as const, can ask. It is not thread-safe (nor is
//   the engine).
// - Another folder (setFolder) is read the next time countries are asked
//   for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/address_ranges.h"
#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

class AddressCountries {
public:
    void setFolder(std::string_view folder);
    const std::string& folder() const { return folder_; }

    const std::vector<int32_t>& countryOfSymbol(const SymbolTable& symbols, const KindTables& kinds) const;
    // What the range files' read left to say (one sentence a file); reads
    // them when they were not read yet.
    const std::vector<std::string>& problems() const;
    // True when neither file gave a range (reads them when not read yet).
    bool noRanges() const;
    // Whether the range files were read (for the tests of when they are).
    bool rangesRead() const { return ranges_.has_value(); }
    // Drops the answer for the closed log; the ranges stay.
    void forgetLog();

private:
    const AddressRanges& ranges() const;

    std::string folder_{defaultAddressRangesFolder};
    mutable std::optional<AddressRanges> ranges_;
    mutable std::string rangesFolder_;  // the folder ranges_ was read from
    mutable std::vector<int32_t> countryOf_;
    mutable bool resolved_ = false;
};

// The preloaded country symbol of a code, or -1 when the vocabulary has none.
int32_t countrySymbolOfCode(CountryCode code);
