// Constant tables of the log-line scanner and the character sets of the
// query scanner. Written from the automaton of the log-line tokens; the
// scanner (logread/scanner.cpp) reads one class and one transition per byte.
//
// Layout
// - lineClassOfByte: a 16 x 16 grid, row = high nibble, column = low nibble.
//   Classes: 0 '-', 1 0x1A, 2 LF, 3 other controls (CR among them), 4 '.',
//   5 digits, 6 other printable characters, DEL and bytes 0x80..0xFF (so that
//   words, strings, brackets and queries keep them), 7 '?', 8 '[', 9 ']',
//   10 blank, 11 quote, 12 NUL and TAB, 13 backslash.
// - lineTransition: one row per state, one column per class; x = no
//   transition. lineAcceptOfState: the token code a state accepts, or
//   acceptsNothing (the stretch is an error token) or acceptsSkip (blanks).
//   Inside a quoted string or a query's quoted tail a backslash takes the
//   quote or backslash after it into the field (states 18 and 19): `\"`
//   does not close the field and `\\` is one backslash, as servers write
//   them; anywhere else a backslash is an ordinary printable byte.
// - queryClassOfByte: the query scanner's sets, same grid. L letter, D digit,
//   U '_', P '.', E end (NUL, blank, '?'), A '+', M '-', C '%', N '&',
//   Q '=', S '/', O every other byte (controls, DEL, punctuation, 0x80..0xFF).
#include "logread/scanner_tables.h"

#include "logread/scanner.h"

namespace {
constexpr int8_t x = noTransition;
}

// clang-format off
const std::array<uint8_t, 256> lineClassOfByte = {
    //        _0  _1  _2  _3  _4  _5  _6  _7  _8  _9  _A  _B  _C  _D  _E  _F
    /* 0_ */ 12,  3,  3,  3,  3,  3,  3,  3,  3, 12,  2,  3,  3,  3,  3,  3,
    /* 1_ */  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  1,  3,  3,  3,  3,  3,
    /* 2_ */ 10,  6, 11,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  0,  4,  6,
    /* 3_ */  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  7,
    /* 4_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* 5_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  8, 13,  9,  6,  6,
    /* 6_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* 7_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* 8_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* 9_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* A_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* B_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* C_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* D_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* E_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    /* F_ */  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
};

const std::array<std::array<int8_t, lineClassCount>, lineStateCount> lineTransition = {{
    //            '-' 1A  LF ctl '.' dig oth '?' '[' ']' ' ' '"' NUL/TAB '\\'
    /*  0 start */ {10,  3,  2,  1,  x,  8,  7, 12, 11,  x,  6, 13,  6,  7},
    /*  1 ctl   */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x},
    /*  2 eol   */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x},
    /*  3 eof   */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x},
    /*  4 [..]  */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x},
    /*  5 ".."  */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x},
    /*  6 blank */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  6,  x,  6,  x},
    /*  7 word  */ { 7,  x,  x,  x,  7,  7,  7,  7,  x,  x,  x,  x,  x,  7},
    /*  8 numb  */ { 7,  x,  x,  x, 14,  8,  7,  x,  x,  x,  x,  x,  x,  7},
    /*  9 query */ { 9,  x,  x,  x,  9,  9,  9,  9,  9,  9,  x,  9,  x,  9},
    /* 10 dash  */ { x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x,  x},
    /* 11 [     */ {15,  x,  x,  x, 15, 15, 15, 15,  x,  x, 15, 15,  x, 15},
    /* 12 ?     */ {16,  x,  x,  x, 16, 16, 16, 16, 16, 16, 16,  9,  x, 19},
    /* 13 "     */ {17,  x,  x,  x, 17, 17, 17,  x, 17, 17, 17,  5,  x, 18},
    /* 14 numb. */ { 7,  x,  x,  x,  7,  8,  7,  7,  x,  x,  x,  x,  x,  7},
    /* 15 [a    */ {15,  x,  x,  x, 15, 15, 15, 15,  x,  4, 15, 15,  x, 15},
    /* 16 ?a    */ {16,  x,  x,  x, 16, 16, 16, 16, 16, 16, 16,  9,  x, 19},
    /* 17 "a    */ {17,  x,  x,  x, 17, 17, 17,  x, 17, 17, 17,  5,  x, 18},
    /* 18 "a\   */ {17,  x,  x,  x, 17, 17, 17,  x, 17, 17, 17, 17,  x, 17},
    /* 19 ?a\   */ {16,  x,  x,  x, 16, 16, 16, 16, 16, 16, 16, 16,  x, 16},
}};
// clang-format on

const std::array<int16_t, lineStateCount> lineAcceptOfState = {
    acceptsNothing,  //  0 start: nothing consumed
    tokenError,      //  1 a control character
    tokenEol,        //  2
    tokenEof,        //  3
    tokenBrackets,   //  4 [...]
    tokenString,     //  5 "..."
    acceptsSkip,     //  6 blanks, TABs, NULs
    tokenWord,       //  7
    tokenNumber,     //  8
    tokenQuery,      //  9 ?..."...
    tokenDash,       // 10
    acceptsNothing,  // 11 [ alone
    acceptsNothing,  // 12 ? without its quote
    acceptsNothing,  // 13 " followed by '?'
    tokenWord,       // 14 digits and a '.'
    tokenBrackets,   // 15 [... without ]
    acceptsNothing,  // 16 ?... without its quote
    tokenString,     // 17 "... without its quote
    tokenString,     // 18 "...\ a backslash, the byte it escapes still to come
    acceptsNothing,  // 19 ?...\ as 16
};

namespace {
constexpr std::array<uint8_t, 256> queryClassesFromGrid(const char (&grid)[257]) {
    std::array<uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        switch (grid[b]) {
        case 'L': classes[b] = queryLetter; break;
        case 'D': classes[b] = queryDigit; break;
        case 'U': classes[b] = queryUnderscore; break;
        case 'P': classes[b] = queryDot; break;
        case 'E': classes[b] = queryEndChar; break;
        case 'A': classes[b] = queryPlus; break;
        case 'M': classes[b] = queryMinus; break;
        case 'C': classes[b] = queryPercent; break;
        case 'N': classes[b] = queryAmpersand; break;
        case 'Q': classes[b] = queryEquals; break;
        case 'S': classes[b] = querySlash; break;
        default: classes[b] = queryOtherChar; break;
        }
    }
    return classes;
}

// clang-format off
constexpr char queryGrid[257] =
    //          _0 .. _F
        /* 0_ */ "EOOOOOOOOOOOOOOO"
        /* 1_ */ "OOOOOOOOOOOOOOOO"
        /* 2_ */ "EOOOOCNOOOOAOMPS"
        /* 3_ */ "DDDDDDDDDDOOOQOE"
        /* 4_ */ "OLLLLLLLLLLLLLLL"
        /* 5_ */ "LLLLLLLLLLLOOOOU"
        /* 6_ */ "OLLLLLLLLLLLLLLL"
        /* 7_ */ "LLLLLLLLLLLOOOOO"
        /* 8_ */ "OOOOOOOOOOOOOOOO"
        /* 9_ */ "OOOOOOOOOOOOOOOO"
        /* A_ */ "OOOOOOOOOOOOOOOO"
        /* B_ */ "OOOOOOOOOOOOOOOO"
        /* C_ */ "OOOOOOOOOOOOOOOO"
        /* D_ */ "OOOOOOOOOOOOOOOO"
        /* E_ */ "OOOOOOOOOOOOOOOO"
        /* F_ */ "OOOOOOOOOOOOOOOO";
// clang-format on
}  // namespace

const std::array<uint8_t, 256> queryClassOfByte = queryClassesFromGrid(queryGrid);
