// The keyword symbols of every search phrase of a load, found by splitting
// each phrase's text as the search action joined its words, and the counts
// the load gave the keywords.
#include "symbols/search_keywords.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// The words between a phrase's brackets; empty for a text that is no phrase
// (the kind's dash).
std::string_view wordsOf(std::string_view phrase) {
    if (phrase.size() < 2 || phrase.front() != phraseOpen || phrase.back() != phraseClose) return {};
    return phrase.substr(1, phrase.size() - 2);
}

}  // namespace

void SearchKeywords::make(const SymbolTable& symbols, const KindNumbers& kinds, const KindIndex& index) {
    forgetLog();
    made_ = true;
    if (!symbols.present()) return;
    const std::span<const int32_t> phrases = symbolsOfKind(index, symbols, kinds.search);
    phrases_.reserve(phrases.size());
    firstOf_.reserve(phrases.size() + 1);
    std::string keyword;
    for (const int32_t phrase : phrases) {
        const std::string_view words = wordsOf(nameOf(symbols, phrase));
        if (words.empty()) continue;
        phrases_.push_back(phrase);
        firstOf_.push_back(static_cast<int32_t>(occurrences_.size()));
        size_t start = 0;
        while (start <= words.size()) {
            size_t end = words.find(phraseWordSeparator, start);
            if (end == std::string_view::npos) end = words.size();
            keyword.assign(1, keywordQuote);
            keyword.append(words.substr(start, end - start));
            keyword.push_back(keywordQuote);
            // The search action's own lookup: the first symbol of the folded
            // text, counted only when it is a keyword.
            const int32_t k = lookupFolded(symbols, keyword);
            if (k >= 0 && entry(symbols, k).kind == kinds.keyword) occurrences_.push_back(k);
            start = end + 1;
        }
    }
    firstOf_.push_back(static_cast<int32_t>(occurrences_.size()));

    const std::span<const int32_t> keywords = symbolsOfKind(index, symbols, kinds.keyword);
    keywordSymbols_.assign(keywords.begin(), keywords.end());
    loadCounts_.reserve(keywordSymbols_.size());
    for (const int32_t k : keywordSymbols_) loadCounts_.push_back(countMagnitude(entry(symbols, k).count));
}

std::span<const int32_t> SearchKeywords::keywordsOf(int32_t phrase) const {
    const auto at = std::lower_bound(phrases_.begin(), phrases_.end(), phrase);
    if (at == phrases_.end() || *at != phrase) return {};
    const auto i = static_cast<size_t>(at - phrases_.begin());
    return std::span<const int32_t>(occurrences_)
        .subspan(static_cast<size_t>(firstOf_[i]), static_cast<size_t>(firstOf_[i + 1] - firstOf_[i]));
}

void SearchKeywords::restoreLoadCounts(SymbolTable& symbols) const {
    if (!symbols.present()) return;
    for (size_t i = 0; i < keywordSymbols_.size(); ++i) {
        int64_t& count = entry(symbols, keywordSymbols_[i]).count;
        const int64_t magnitude = loadCounts_[i];
        if (count >= 0) {
            count = magnitude;
        } else {
            count = magnitude == 0 ? filteredZero : -magnitude;
        }
    }
}
