// The two scanners. The log-line scanner cuts the reader's window into the
// tokens of the log-line grammar; the query scanner cuts the query of a
// referring address into search keywords and the parts stepped over.
//
// Contract
// - Scanners never fail: bytes that form no token become error tokens.
// - The line scanner reads only inside the window, which always ends in a
//   line end or the two end marks; the query scanner reads only below the
//   end it is given.
#pragma once

#include <cstdint>

#include "logread/log_input.h"

// Token codes of the log-line scanner (grammar-symbol numbers).
enum Token : int16_t {
    tokenError = 0, tokenEol = 1, tokenEof = 2, tokenWord = 3, tokenNumber = 4,
    tokenBrackets = 5, tokenQuery = 6, tokenString = 7, tokenDash = 25,
};
static_assert(tokenDash == 25, "'-' is the grammar's last symbol");

// Token codes of the query scanner.
enum QueryToken : int16_t {
    queryError = 0, queryKeyword = 1, queryJoiner = 2, queryEscape = 3, queryOtherParameter = 4,
    querySearchParameter = 5, queryEncodedPath = 6, queryOther = 7, queryEnd = 10,
};

// Puts the line scanner at the reader's first line.
void resetLineScanner(LogInput& input);
// The next token: input.token becomes the lookahead the scanner held, and
// the scanner reads the one after it.
int16_t nextToken(LogInput& input);
int16_t skipBadCharacters(LogInput& input);
// The next query token from token.end; afterwards `token` is that token. The
// scan ends (queryEnd) at `end`.
int16_t nextQueryToken(TokenRange& token, const uint8_t* end);
