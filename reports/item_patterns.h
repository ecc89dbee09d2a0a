// Item patterns: one text that names many items of a report at once, for the
// filter edits of both front ends. A pattern is shell-style (`*` any run of
// characters, `?` any one, and the bracket expressions fnmatch(3) reads) or,
// for the reports whose items are addresses, an address range
// ADDRESS/BITS (IPv4 or IPv6, read by inet_pton(3)).
//
// Contract
// - parseItemPattern only reads the text: an item text without `*` or `?`
//   is a wildcard pattern only if it has them; a text of an address report
//   (visitors, unknowns, the filter list) with a '/' after something that
//   looks like an address is an address range, and then must be a valid
//   one (the error says why not); anything else is a plain item.
// - A plain item names the one item of that text. The front ends look a
//   pattern's text up as a plain item first, so an item whose own text
//   holds `*`, `?` or '/' is still named by it.
// - itemsMatching lists the items of the report the pattern matches, in
//   index order: the symbols of the report's kinds (not the dash), or for
//   the filter list the filtered items. Names are matched case-sensitively;
//   an IPv4 range matches IPv4 addresses only, an IPv6 range IPv6 ones (a
//   zone index after '%' is not part of the address).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/engine_context.h"

enum class PatternKind : uint8_t { plain, wildcard, addressRange };

inline constexpr size_t addressBytesMax = 16;

struct ItemPattern {
    PatternKind kind = PatternKind::plain;
    std::string text;
    // An address range: the address family (AF_INET, AF_INET6), its bytes
    // and the prefix length.
    int family = 0;
    std::array<uint8_t, addressBytesMax> address{};
    int bits = 0;
};

struct PatternParse {
    ItemPattern pattern;
    std::string error;  // empty when the text is a valid pattern or item
    bool ok() const { return error.empty(); }
};

PatternParse parseItemPattern(int16_t report, std::string_view text);
std::vector<int32_t> itemsMatching(const EngineContext& log, int16_t report, const ItemPattern& pattern);
