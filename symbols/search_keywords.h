// The keywords of each search phrase: how the search action writes a phrase
// and its keywords, and, for a load, the keyword symbols of every phrase so
// that a walk of the records can count keywords as the load counted them.
//
// Contract
// - A phrase is its words, as the query scanner cut them, between phraseOpen
//   and phraseClose, one phraseWordSeparator between two words; a word never
//   holds the separator. A keyword is one word, folded to small letters,
//   between two keywordQuote characters. The load counts a keyword once for
//   every time its word occurs in a phrase.
// - make() takes, once per load, every symbol of the phrase kind and gives
//   it the keyword symbols of its words, one per occurrence, in the order of
//   the words: a word whose keyword text names no keyword symbol (the text
//   was another kind's first) has none, as the load counted none for it.
//   It also keeps the counts the load gave the keywords, which
//   restoreLoadCounts() puts back after a walk replaced them (the filter
//   marks stay as they are at that time).
// - keywordsOf() of a symbol that is no phrase is empty.
// - forgetLog() drops all of it; a new load starts without it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "symbols/kind_index.h"
#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

inline constexpr char phraseOpen = '[';
inline constexpr char phraseClose = ']';
inline constexpr char phraseWordSeparator = ' ';
inline constexpr char keywordQuote = '\'';

class SearchKeywords {
public:
    bool made() const { return made_; }
    void make(const SymbolTable& symbols, const KindNumbers& kinds, const KindIndex& index);
    // The keyword symbols of `phrase`, one per occurrence of its word.
    std::span<const int32_t> keywordsOf(int32_t phrase) const;
    // Every keyword symbol of the load.
    std::span<const int32_t> keywords() const { return keywordSymbols_; }
    void restoreLoadCounts(SymbolTable& symbols) const;
    void forgetLog() { *this = SearchKeywords{}; }

private:
    std::vector<int32_t> phrases_;     // phrase symbols, ascending
    std::vector<int32_t> firstOf_;     // phrases_[i]'s keywords: occurrences_[firstOf_[i]] .. [firstOf_[i + 1] - 1]
    std::vector<int32_t> occurrences_;
    std::vector<int32_t> keywordSymbols_;
    std::vector<int64_t> loadCounts_;  // by keywordSymbols_, the magnitudes the load gave
    bool made_ = false;
};
