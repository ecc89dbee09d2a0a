// The grammar of a log line and its parse table, written from the grammar:
//
//   0  log      -> lines <eof>                         finishParse
//   1  lines    -> line
//   2  line     -> client '-' user date request code size referrer search agent lineEnd
//   3  line     -> client <word> '-' user ...  (unreachable: the client action
//   4  line     -> client <numb> '-' user ...   turns the identity's separator into '[')
//   5  client   -> <word>                               client host name
//   6  client   -> <numb>                               client address
//   7  user     -> <brackets>                           user name
//   8  date     -> <brackets>                           date and time
//   9  date     -> <numb>                               (hour kind only, never run)
//  10  request  -> resource
//  11  request  -> resource <query>
//  12  request  -> resource <word> <string>
//  13  resource -> <string>                             request
//  14  code     -> <numb>                               status code
//  15  size     -> '-'                                  size
//  16  size     -> <numb>                               size
//  17  referrer -> (empty)                              referrer
//  18  referrer -> '-'                                  referrer
//  19  referrer -> <string>                             referrer
//  20  search   -> (empty)                              search
//  21  search   -> <query>                              search
//  22  agent    -> (empty)                              agent
//  23  agent    -> <string>                             agent
//  24  lineEnd  -> <eol>                                end of record
//  25  line     -> <eol>                                (reduced straight into lines)
//  26  lines    -> lines line
//  27  agent    -> agent <query>                        agent (a '?' inside the user agent)
//  28  extras   -> <field>                              a field after the user agent
//  29  extras   -> extras <field>                        (read past)
//  30  lineEnd  -> extras <eol>                         end of record
//  31  code     -> '-'                                  status code (none written)
//
// <field> is any one of <string>, <numb>, <word>, '-', <brackets> and
// <query>: the fields a server writes after the user agent (a request time,
// an upstream address, a forwarded-for list, a quoted header) are read past
// and the record is kept; each of the six tokens has the same cells.
//
// One row per state. The agent string is shifted into a state of its own
// (35, 36, 37 for the three line forms) that reduces it to an agent before
// whatever follows; the states after the agent (29, 32, 33) also take a query
// token, the rest of a user agent that contains a '?', which production 27
// folds back into the agent, and any other field token starts the extras
// (state 39, which loops on production 29 and ends the line with production
// 30). A query where the agent should be is taken into state 38, which has
// no move: the line is rejected, as a query after an empty agent must be.
// Every other cell is as the grammar gives it.
#include "logread/grammar.h"

#include "logread/scanner.h"

namespace {

constexpr ParseCell S(int state) { return {ParseOp::shift, static_cast<uint8_t>(state)}; }
constexpr ParseCell SR(int production) {
    return {ParseOp::shiftReduce, static_cast<uint8_t>(production)};
}
constexpr ParseCell R(int production) { return {ParseOp::reduce, static_cast<uint8_t>(production)}; }
constexpr ParseCell G(int state) { return {ParseOp::go, static_cast<uint8_t>(state)}; }
constexpr ParseCell ERR{};
constexpr ParseCell ACC{ParseOp::accept, 0};

struct TerminalCell {
    int16_t token;
    ParseCell cell;
};
struct GotoCell {
    Nonterminal nonterminal;
    ParseCell cell;
};

constexpr int columnOf(int16_t token) { return token == tokenDash ? 8 : token; }

// The tokens of a field after the user agent.
constexpr std::array<int16_t, 6> extraFieldTokens = {tokenString, tokenNumber, tokenWord, tokenDash,
                                                    tokenBrackets, tokenQuery};

constexpr ParseState row(std::initializer_list<TerminalCell> terminals, ParseCell otherwise,
                         std::initializer_list<GotoCell> gotos = {}) {
    ParseState state{};
    for (const TerminalCell& t : terminals) state.onTerminal[static_cast<size_t>(columnOf(t.token))] = t.cell;
    state.otherwise = otherwise;
    for (const GotoCell& g : gotos) state.onNonterminal[g.nonterminal] = g.cell;
    return state;
}

// `state` with every extra-field token set to `cell`.
constexpr ParseState onExtraFields(ParseState state, ParseCell cell) {
    for (int16_t token : extraFieldTokens) state.onTerminal[static_cast<size_t>(columnOf(token))] = cell;
    return state;
}

// A state after the user agent: the line ends here, a query is the rest of
// the agent, or its extras start.
constexpr ParseState afterAgent(int lineProduction) {
    ParseState state = onExtraFields(
        row({{tokenEol, SR(24)}}, ERR, {{ntLineEnd, R(lineProduction)}, {ntExtras, G(39)}}), SR(28));
    state.onTerminal[static_cast<size_t>(columnOf(tokenQuery))] = SR(27);
    return state;
}

// The output kinds of the productions, by their short names.
constexpr int16_t kDate = kindNumber(Kind::date), kHour = kindNumber(Kind::hour),
                  kFile = kindNumber(Kind::file), kFileType = kindNumber(Kind::fileType),
                  kFileCode = kindNumber(Kind::fileCode), kClient = kindNumber(Kind::client),
                  kDomain = kindNumber(Kind::domain), kDomType = kindNumber(Kind::domType),
                  kCountry = kindNumber(Kind::country), kDns = kindNumber(Kind::dns),
                  kUserName = kindNumber(Kind::userName), kSource = kindNumber(Kind::source),
                  kSearch = kindNumber(Kind::search), kKeyword = kindNumber(Kind::keyword),
                  kSize = kindNumber(Kind::size), kTime = kindNumber(Kind::time),
                  kNewsGroup = kindNumber(Kind::newsGroup);

using A = FieldAction;

constexpr Production P(std::string_view text, Nonterminal left, int length, FieldAction action,
                       std::initializer_list<int16_t> kinds, bool runs = true) {
    Production p{text, left, static_cast<uint8_t>(length), action,
                 runs && action != FieldAction::none, static_cast<uint8_t>(kinds.size()), {}};
    size_t i = 0;
    for (int16_t k : kinds) p.outputKinds[i++] = k;
    return p;
}

}  // namespace

int terminalColumn(int16_t token) { return columnOf(token); }

// clang-format off
const std::array<Production, productionCount> productions = {{
    /*  0 */ P("log -> lines <eof>", ntLog, 2, A::finishParse,
               {kDate, kHour, kFile, kFileType, kFileCode, kClient, kDomain, kDomType, kCountry,
                kDns, kUserName, kSource, kSearch, kKeyword, kSize, kTime, kNewsGroup}),
    /*  1 */ P("lines -> line", ntLines, 1, A::none, {}),
    /*  2 */ P("line -> client '-' user date request code size referrer search agent lineEnd", ntLines, 11, A::none, {}),
    /*  3 */ P("line -> client <word> '-' user date request code size referrer search agent lineEnd", ntLines, 12, A::none, {}),
    /*  4 */ P("line -> client <numb> '-' user date request code size referrer search agent lineEnd", ntLines, 12, A::none, {}),
    /*  5 */ P("client -> <word>", ntClient, 1, A::clientHostName, {kClient, kDomain, kDomType, kCountry}),
    /*  6 */ P("client -> <numb>", ntClient, 1, A::clientAddress, {kDns}),
    /*  7 */ P("user -> <brackets>", ntUser, 1, A::userName, {kUserName}),
    /*  8 */ P("date -> <brackets>", ntDate, 1, A::dateAndTime, {kDate, kTime}),
    /*  9 */ P("date -> <numb>", ntDate, 1, A::finishParse, {kHour}, false),
    /* 10 */ P("request -> resource", ntRequest, 1, A::none, {}),
    /* 11 */ P("request -> resource <query>", ntRequest, 2, A::none, {}),
    /* 12 */ P("request -> resource <word> <string>", ntRequest, 3, A::none, {}),
    /* 13 */ P("resource -> <string>", ntResource, 1, A::request, {kFile, kFileType}),
    /* 14 */ P("code -> <numb>", ntCode, 1, A::statusCode, {kFileCode}),
    /* 15 */ P("size -> '-'", ntSize, 1, A::size, {kSize}),
    /* 16 */ P("size -> <numb>", ntSize, 1, A::size, {kSize}),
    /* 17 */ P("referrer -> (empty)", ntReferrer, 0, A::referrer, {kSource}),
    /* 18 */ P("referrer -> '-'", ntReferrer, 1, A::referrer, {kSource}),
    /* 19 */ P("referrer -> <string>", ntReferrer, 1, A::referrer, {kSource, kNewsGroup}),
    /* 20 */ P("search -> (empty)", ntSearch, 0, A::search, {kSearch}),
    /* 21 */ P("search -> <query>", ntSearch, 1, A::search, {kSearch, kKeyword}),
    /* 22 */ P("agent -> (empty)", ntAgent, 0, A::agent, {}),
    /* 23 */ P("agent -> <string>", ntAgent, 1, A::agent, {}),
    /* 24 */ P("lineEnd -> <eol>", ntLineEnd, 1, A::endOfRecord, {kTime}),
    /* 25 */ P("line -> <eol>", ntLines, 1, A::none, {}),
    /* 26 */ P("lines -> lines line", ntLines, 2, A::none, {}),
    /* 27 */ P("agent -> agent <query>", ntAgent, 2, A::agent, {}),
    /* 28 */ P("extras -> <field>", ntExtras, 1, A::none, {}),
    /* 29 */ P("extras -> extras <field>", ntExtras, 2, A::none, {}),
    /* 30 */ P("lineEnd -> extras <eol>", ntLineEnd, 2, A::endOfRecord, {kTime}),
    /* 31 */ P("code -> '-'", ntCode, 1, A::statusCode, {kFileCode}),
}};

const std::array<ParseState, parseStateCount> parseTable = {{
    /*  0 start         */ row({{tokenEol, S(1)}, {tokenWord, SR(5)}, {tokenNumber, SR(6)}}, ERR,
                               {{ntClient, G(2)}, {ntLines, G(1)}}),
    /*  1 lines         */ row({{tokenEol, SR(26)}, {tokenEof, S(34)}, {tokenWord, SR(5)}, {tokenNumber, SR(6)}}, ERR,
                               {{ntClient, G(2)}, {ntLines, R(26)}}),
    /*  2 client        */ row({{tokenWord, S(4)}, {tokenNumber, S(5)}, {tokenDash, S(3)}}, ERR),
    /*  3 client -      */ row({{tokenBrackets, SR(7)}}, ERR, {{ntUser, G(6)}}),
    /*  4 client word   */ row({{tokenDash, S(7)}}, ERR),
    /*  5 client numb   */ row({{tokenDash, S(8)}}, ERR),
    /*  6 user          */ row({{tokenNumber, SR(9)}, {tokenBrackets, SR(8)}}, ERR, {{ntDate, G(9)}}),
    /*  7 (form 3) -    */ row({{tokenBrackets, SR(7)}}, ERR, {{ntUser, G(10)}}),
    /*  8 (form 4) -    */ row({{tokenBrackets, SR(7)}}, ERR, {{ntUser, G(11)}}),
    /*  9 date          */ row({{tokenString, SR(13)}}, ERR, {{ntRequest, G(12)}, {ntResource, G(13)}}),
    /* 10 (form 3) user */ row({{tokenNumber, SR(9)}, {tokenBrackets, SR(8)}}, ERR, {{ntDate, G(14)}}),
    /* 11 (form 4) user */ row({{tokenNumber, SR(9)}, {tokenBrackets, SR(8)}}, ERR, {{ntDate, G(15)}}),
    /* 12 request       */ row({{tokenNumber, SR(14)}, {tokenDash, SR(31)}}, ERR, {{ntCode, G(16)}}),
    /* 13 resource      */ row({{tokenWord, S(17)}, {tokenQuery, SR(11)}}, R(10)),
    /* 14 (form 3) date */ row({{tokenString, SR(13)}}, ERR, {{ntRequest, G(18)}, {ntResource, G(13)}}),
    /* 15 (form 4) date */ row({{tokenString, SR(13)}}, ERR, {{ntRequest, G(19)}, {ntResource, G(13)}}),
    /* 16 code          */ row({{tokenNumber, SR(16)}, {tokenDash, SR(15)}}, ERR, {{ntSize, G(20)}}),
    /* 17 resource word */ row({{tokenString, SR(12)}}, ERR),
    /* 18 (form 3) req  */ row({{tokenNumber, SR(14)}, {tokenDash, SR(31)}}, ERR, {{ntCode, G(21)}}),
    /* 19 (form 4) req  */ row({{tokenNumber, SR(14)}, {tokenDash, SR(31)}}, ERR, {{ntCode, G(22)}}),
    /* 20 size          */ row({{tokenString, SR(19)}, {tokenDash, SR(18)}}, R(17), {{ntReferrer, G(23)}}),
    /* 21 (form 3) code */ row({{tokenNumber, SR(16)}, {tokenDash, SR(15)}}, ERR, {{ntSize, G(24)}}),
    /* 22 (form 4) code */ row({{tokenNumber, SR(16)}, {tokenDash, SR(15)}}, ERR, {{ntSize, G(25)}}),
    /* 23 referrer      */ row({{tokenQuery, SR(21)}}, R(20), {{ntSearch, G(26)}}),
    /* 24 (form 3) size */ row({{tokenString, SR(19)}, {tokenDash, SR(18)}}, R(17), {{ntReferrer, G(27)}}),
    /* 25 (form 4) size */ row({{tokenString, SR(19)}, {tokenDash, SR(18)}}, R(17), {{ntReferrer, G(28)}}),
    /* 26 search        */ row({{tokenString, S(35)}, {tokenQuery, S(38)}}, R(22), {{ntAgent, G(29)}}),
    /* 27 (form 3) ref  */ row({{tokenQuery, SR(21)}}, R(20), {{ntSearch, G(30)}}),
    /* 28 (form 4) ref  */ row({{tokenQuery, SR(21)}}, R(20), {{ntSearch, G(31)}}),
    /* 29 agent         */ afterAgent(2),
    /* 30 (form 3) srch */ row({{tokenString, S(36)}, {tokenQuery, S(38)}}, R(22), {{ntAgent, G(32)}}),
    /* 31 (form 4) srch */ row({{tokenString, S(37)}, {tokenQuery, S(38)}}, R(22), {{ntAgent, G(33)}}),
    /* 32 (form 3) agnt */ afterAgent(3),
    /* 33 (form 4) agnt */ afterAgent(4),
    /* 34 lines <eof>   */ row({}, ACC),
    /* 35 agent string  */ row({}, R(23)),
    /* 36 (form 3) astr */ row({}, R(23)),
    /* 37 (form 4) astr */ row({}, R(23)),
    /* 38 query, no agent */ row({}, ERR),
    /* 39 extras        */ onExtraFields(row({{tokenEol, SR(30)}}, ERR), SR(29)),
}};
// clang-format on
