// The built-in vocabularies: domain types, countries
// and status codes with their descriptions, in index order.
#pragma once

#include <array>
#include <string_view>

#include "symbols/vocabulary.h"

// Ties the sizes of the built-in tables to the symbol numbers in vocabulary.h, so that hours,
// domain types, countries, status codes and log symbols follow one another without a gap.
struct Vocabulary {
    std::string_view name;
    std::string_view description;
};

inline constexpr int hourCount = 24;
inline constexpr int domainTypeCount = 9;
inline constexpr int countryCount = 243;
inline constexpr int statusCodeCount = 20;
// A new row changes its table's count and moves the first number of each later range with it.
static_assert(firstHour + hourCount == firstDomainType);
static_assert(firstDomainType + domainTypeCount == firstCountry);
static_assert(firstCountry + countryCount == firstStatusCode);
static_assert(firstStatusCode + statusCodeCount == firstLogSymbol);

extern const std::array<Vocabulary, domainTypeCount> domainTypes;
extern const std::array<Vocabulary, countryCount> countries;
extern const std::array<Vocabulary, statusCodeCount> statusCodes;
