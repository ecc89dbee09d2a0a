// Log formats: compiling an Apache or nginx format string into fields,
// splitting a line through it, and writing the fields the engine reads as a
// line of Combined Log Format for the grammar.
#include "logread/log_format.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "logread/log_format_tables.h"

namespace {

// Turns a format string into a list of fields, each with its role, the fixed text before it and
// the rule for where its value ends. compileLogFormat builds that list, splitLine cuts a line into
// views by it, and writeCombinedLine puts those views back together as a combined line, finding
// them through the indexes fieldMapOf worked out. chooseLayout decides whether this mapping is
// needed at all: a format whose shape nativeLayoutOf recognizes goes to the built-in grammar
// unchanged. Without a given format, it holds the presets against sampled lines and takes the best
// fit. The views point into the line, so its bytes must outlive them.
constexpr char apacheMark = '%';
constexpr char nginxMark = '$';
constexpr char quote = '"';
constexpr char backslash = '\\';
constexpr std::string_view dash = "-";
constexpr size_t statusDigits = 3;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNginxNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Closes the fixed text gathered so far and hands it to the new field. `quoted` is only
// provisional here: it says a quote stands before the field, and compileLogFormat later confirms
// that one follows too.
void addField(LogFormat& format, std::string& literal, FieldRole role, std::string directive) {
    FormatField field;
    field.role = role;
    field.directive = std::move(directive);
    field.quoted = !literal.empty() && literal.back() == quote;
    field.literalBefore = std::move(literal);
    // A moved-from string has no specified content, so it is emptied before text for the next
    // field is gathered.
    literal.clear();
    format.fields.push_back(std::move(field));
}

// One Apache directive at text[i] (just after '%'); moves i past it.
bool apacheDirective(std::string_view text, size_t& i, LogFormat& format, std::string& literal,
                     std::string& error) {
    // Points back at the '%', so that error messages and the stored directive show it whole.
    const size_t start = i - 1;
    // "%%" stands for a percent sign in the log and becomes fixed text, not a field.
    if (i < text.size() && text[i] == apacheMark) {
        literal += apacheMark;
        ++i;
        return true;
    }
    // Modifiers: status conditions ("!200,304") and which request ('<', '>').
    while (i < text.size() && (text[i] == '<' || text[i] == '>' || text[i] == '!' || text[i] == ',' ||
                               (text[i] >= '0' && text[i] <= '9'))) {
        ++i;
    }
    std::string_view argument;
    bool hasArgument = false;
    if (i < text.size() && text[i] == '{') {
        const size_t close = text.find('}', i);
        if (close == std::string_view::npos) {
            error = "unclosed '{' in directive \"" + std::string(text.substr(start)) + "\"";
            return false;
        }
        argument = text.substr(i + 1, close - i - 1);
        hasArgument = true;
        i = close + 1;
    }
    while (i < text.size() && (text[i] == '<' || text[i] == '>')) ++i;
    if (i >= text.size()) {
        error = "unknown directive \"" + std::string(text.substr(start)) + "\"";
        return false;
    }
    const DirectiveRole* found = nullptr;
    for (const DirectiveRole& d : apacheDirectives) {
        // When one name in the table begins another, the longer one wins, whatever their order.
        // Near the end of the text substr gives fewer bytes, which then match no longer name.
        if (text.substr(i, d.name.size()) == d.name && (found == nullptr || d.name.size() > found->name.size())) {
            found = &d;
        }
    }
    if (found == nullptr) {
        error = "unknown directive \"" + std::string(text.substr(start, i + 1 - start)) + "\"";
        return false;
    }
    i += found->name.size();
    const std::string directive(text.substr(start, i - start));
    FieldRole role = found->role;
    if (found->name == "i") {
        // A request header is read only if apacheHeaders lists it, in any letter case. Others
        // become `other`: they are still split off, so that the fields after them line up, but no
        // role claims them.
        role = FieldRole::other;
        for (const DirectiveRole& h : apacheHeaders) {
            if (equalsIgnoringCase(argument, h.name)) role = h.role;
        }
    } else if (hasArgument && found->role == FieldRole::time) {
        role = FieldRole::other;  // a time in a layout of its own
    } else if (hasArgument && found->role == FieldRole::client && argument != "c") {
        // Only the argument "c" leaves the field a client.
        role = FieldRole::other;
    } else if (hasArgument && found->role != FieldRole::client) {
        // An argument on a directive of another role changes what it writes, so the value is no
        // longer taken for that role.
        role = FieldRole::other;
    }
    addField(format, literal, role, directive);
    return true;
}

// One nginx variable at text[i] (just after '$'); moves i past it.
bool nginxVariable(std::string_view text, size_t& i, LogFormat& format, std::string& literal, std::string& error) {
    const size_t start = i - 1;
    std::string_view name;
    if (i < text.size() && text[i] == '{') {
        const size_t close = text.find('}', i);
        if (close == std::string_view::npos) {
            error = "unclosed '{' in variable \"" + std::string(text.substr(start)) + "\"";
            return false;
        }
        name = text.substr(i + 1, close - i - 1);
        i = close + 1;
    } else {
        // Without braces the name runs as far as name bytes go, so "$status:" ends at the colon.
        // Braces are needed where a name byte follows directly, as in "${status}ms".
        size_t end = i;
        while (end < text.size() && isNginxNameByte(text[end])) ++end;
        name = text.substr(i, end - i);
        i = end;
    }
    // Keeps the '$' and any braces. fieldMapOf looks at this first byte to tell an nginx field
    // from an Apache one.
    const std::string directive(text.substr(start, i - start));
    // A lone '$' and "${}" both end up here.
    if (name.empty()) {
        error = "unknown variable \"" + directive + "\"";
        return false;
    }
    // Exact names come before the prefixes, so a variable with a role of its own keeps it even if
    // a prefix would match it as well.
    for (const DirectiveRole& v : nginxVariables) {
        if (v.name == name) {
            addField(format, literal, v.role, directive);
            return true;
        }
    }
    for (std::string_view prefix : nginxVariablePrefixes) {
        // The prefix alone is not a variable: at least one byte must follow it.
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
            addField(format, literal, FieldRole::other, directive);
            return true;
        }
    }
    error = "unknown variable \"" + directive + "\"";
    return false;
}

// The end of a quoted value starting at `from`: the first quote that no
// backslash escapes (an odd run of backslashes before it), or the line's end.
size_t quotedEnd(std::string_view line, size_t from) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin + from;
    while (p < end) {
        const auto* q = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
        if (q == nullptr) break;
        size_t backslashes = 0;
        // Counts back no further than the value's start. In `a\"b"` the first quote has one
        // backslash before it and is skipped, while the second has none and ends the value; after
        // `\\` a quote ends it, since the backslashes escape each other.
        for (const char* b = q; b > begin + from && b[-1] == backslash; --b) ++backslashes;
        if (backslashes % 2 == 0) return static_cast<size_t>(q - begin);
        p = q + 1;
    }
    // An unclosed value takes the rest of the line, as in a line cut short while it was being
    // written.
    return line.size();
}

// Matches fixed text at line[at]: a blank in it matches any run of blanks.
// Returns the position after it, or npos.
size_t matchLiteral(std::string_view literal, std::string_view line, size_t at) {
    for (size_t k = 0; k < literal.size(); ++k) {
        if (isBlank(literal[k])) {
            // At least one blank is required, so a blank in the format never matches nothing.
            if (at >= line.size() || !isBlank(line[at])) return std::string_view::npos;
            while (at < line.size() && isBlank(line[at])) ++at;
            while (k + 1 < literal.size() && isBlank(literal[k + 1])) ++k;
            continue;
        }
        // Other bytes must match exactly, letter case included.
        if (at >= line.size() || line[at] != literal[k]) return std::string_view::npos;
        ++at;
    }
    return at;
}

// A time stamp's text as its role writes it: "10/Oct/1999:..." (inside
// brackets for %t) or "1999-10-10T...".
bool isTime(FieldRole role, std::string_view value) {
    // Tests the shape only, which is enough for splitLine to notice that a line does not follow
    // the format. The digits are left to whoever reads the time.
    if (role == FieldRole::time) {
        if (value.size() < 2 || value.front() != '[' || value.back() != ']') return false;
        value = value.substr(1, value.size() - 2);
    }
    if (role == FieldRole::isoTime) return value.size() > 10 && value[4] == '-' && value[10] == 'T';
    const size_t slash = value.find('/');
    // The slash may come no later than the third byte, as in "10/Oct"; a path or a URL with a
    // slash further in is not taken for a date.
    return slash != std::string_view::npos && slash <= 2 && value.find(':') != std::string_view::npos;
}

// Like isTime, a check that the split has not slipped: if a field before it was cut in the wrong
// place, what lands here is rarely three digits or a dash.
bool isStatus(std::string_view value) {
    if (value == dash) return true;
    if (value.size() != statusDigits) return false;
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// An ISO 8601 time "1999-10-10T13:55:36-07:00" (or "+0000", "Z") written
// at `to` as the bracketed time of Common Log Format; other text is written
// in brackets as it is. Returns the end of what it wrote (at most the text's
// length and a few bytes more).
char* writeIsoTime(std::string_view iso, char* to) {
    // Captures `to` by reference, so the copies here and the single bytes written through `to`
    // advance the same position.
    const auto put = [&to](std::string_view text) {
        std::memcpy(to, text.data(), text.size());
        to += text.size();
    };
    constexpr size_t dateAndTime = 19;  // "YYYY-MM-DDTHH:MM:SS"
    const bool shaped = iso.size() >= dateAndTime && iso[4] == '-' && iso[7] == '-' && iso[10] == 'T' &&
                        iso[13] == ':' && iso[16] == ':';
    // The two month bytes are not checked to be digits. The range test below keeps a bad result
    // from indexing past monthNames.
    const int month = shaped ? (iso[5] - '0') * 10 + (iso[6] - '0') : 0;
    *to++ = '[';
    if (!shaped || month < 1 || month > static_cast<int>(monthNames.size())) {
        put(iso);
        *to++ = ']';
        return to;
    }
    // From here the parts are put in their new order: "1999-10-10T13:55:36-07:00" becomes
    // "[10/Oct/1999:13:55:36 -0700]".
    put(iso.substr(8, 2));
    *to++ = '/';
    put(monthNames[static_cast<size_t>(month - 1)]);
    *to++ = '/';
    put(iso.substr(0, 4));
    *to++ = ':';
    put(iso.substr(11, 8));
    *to++ = ' ';
    std::string_view zone = iso.substr(dateAndTime);
    if (!zone.empty() && zone[0] == '.') {  // fractions of a second
        size_t digits = 1;
        while (digits < zone.size() && zone[digits] >= '0' && zone[digits] <= '9') ++digits;
        zone.remove_prefix(digits);
    }
    // A time without a zone is taken as UTC.
    if (zone.empty() || zone == "Z") {
        put("+0000");
    } else {
        for (char c : zone) {
            // Dropping the colon turns "-07:00" into the "-0700" of Common Log Format.
            if (c != ':') *to++ = c;
        }
    }
    *to++ = ']';
    return to;
}

// True for everything that is not a usable public address, including empty text, host names and
// "unknown". publicForwardedAddress relies on this to skip such members without a check of its
// own.
bool isPrivateAddress(std::string_view text) {
    std::array<char, INET6_ADDRSTRLEN> z{};
    // Longer text cannot be an address, and a length below the array's size leaves a NUL at the
    // end, which inet_pton needs.
    if (text.empty() || text.size() >= z.size()) return true;
    // Only hexadecimal digits, '.', ':' and a zone's '%' make an address:
    // a host name or "unknown" is told without a parse.
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '.' && c != ':' && c != '%') return true;
    }
    std::memcpy(z.data(), text.data(), text.size());
    in_addr v4{};
    if (::inet_pton(AF_INET, z.data(), &v4) == 1) {
        const uint32_t a = ntohl(v4.s_addr);
        // Compares the leading `bits` bits. For a 12-bit network both sides are shifted right by
        // 20, so only the top 12 remain. `bits` must lie between 1 and 32, because a shift by 32
        // is undefined.
        const auto in = [a](uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x7F000000, 8) ||
               in(0xA9FE0000, 16) || in(0x64400000, 10) || a == 0;
    }
    in6_addr v6{};
    // Text that passed the character check but is no address ends here too, such as an IPv4
    // address with a port.
    if (::inet_pton(AF_INET6, z.data(), &v6) != 1) return true;  // not an address at all
    const uint8_t* b = v6.s6_addr;
    static constexpr std::array<uint8_t, 16> loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr std::array<uint8_t, 16> unspecified{};
    if (std::memcmp(b, loopback.data(), loopback.size()) == 0) return true;
    if (std::memcmp(b, unspecified.data(), unspecified.size()) == 0) return true;
    if ((b[0] & 0xFE) == 0xFC) return true;                 // fc00::/7, unique local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // fe80::/10, link-local
    return false;
}

// The marks are compared with the fixed shapes in nativeLayoutOf, so a mark changed here must be
// changed there as well. "{?}" occurs in none of those shapes, so a field that gets it always
// sends the format through the mapping.
std::string_view shapeMarkOf(FieldRole role) {
    switch (role) {
    case FieldRole::client: return "{c}";
    case FieldRole::identity: return "-";
    case FieldRole::user: return "{u}";
    case FieldRole::time: return "[{t}]";
    case FieldRole::localTime: return "{t}";
    case FieldRole::request: return "{r}";
    case FieldRole::status: return "{s}";
    case FieldRole::size: return "{b}";
    case FieldRole::referrer: return "{f}";
    case FieldRole::agent: return "{a}";
    case FieldRole::virtualHost: return "{v}";
    case FieldRole::port: return "{p}";
    case FieldRole::forwardedFor: return "{x}";
    case FieldRole::other: return "{o}";
    default: return "{?}";  // a field the built-in grammar does not read
    }
}

}  // namespace

// The first field of a role wins when a format names it twice; -1 means the format lacks it.
int LogFormat::indexOf(FieldRole role) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].role == role) return static_cast<int>(i);
    }
    return -1;
}

// An empty result means there is no such preset, and compileLogFormat then reads the name itself
// as a format.
std::string_view presetFormat(std::string_view name) {
    for (const FormatPreset& p : formatPresets) {
        if (p.name == name) return p.text;
    }
    return {};
}

bool compileLogFormat(std::string_view given, LogFormat& format, std::string& error) {
    // Starts from an empty format, so nothing of an earlier one remains. After a failure it holds
    // whatever was compiled up to that point and must not be used.
    format = LogFormat{};
    error.clear();
    std::string_view text = given;
    if (const std::string_view preset = presetFormat(given); !preset.empty()) {
        format.name = std::string(given);
        text = preset;
    }
    format.text = std::string(text);
    std::string literal;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i++];
        if (c == backslash && i < text.size()) {
            // A format pasted from a server's configuration keeps its escapes.
            const char next = text[i++];
            // `\"` gives a plain quote and `\t` a tab. An escaped '%' or '$' becomes fixed text
            // and opens no directive. A backslash at the very end has nothing to escape and is
            // kept as it is.
            literal += next == 't' ? '\t' : next;
        } else if (c == apacheMark) {
            if (!apacheDirective(text, i, format, literal, error)) return false;
        } else if (c == nginxMark) {
            if (!nginxVariable(text, i, format, literal, error)) return false;
        } else {
            literal += c;
        }
    }
    format.literalAfter = literal;
    // A quoted field is one quote to the next: the text after it must open
    // with the closing quote (two fields inside one pair of quotes are not).
    for (size_t f = 0; f < format.fields.size(); ++f) {
        FormatField& field = format.fields[f];
        // The fixed text that follows a field is stored as the next field's literalBefore, or as
        // literalAfter for the last one. That is why this pass has to wait until all fields are
        // known.
        const std::string& after = f + 1 < format.fields.size() ? format.fields[f + 1].literalBefore : format.literalAfter;
        // In `"%r"` the request has a quote on both sides and stays quoted. In `"%m %U"` the
        // method is followed by a blank and the path has no quote before it, so neither is: the
        // method ends at the blank and the path at the quote byte.
        field.quoted = field.quoted && !after.empty() && after[0] == quote;
        // By far the commonest separator, marked so that splitLine can skip blanks directly
        // instead of calling matchLiteral.
        field.blankBefore = field.literalBefore == " ";
        if (field.quoted) {
            field.end = FieldEnd::closingQuote;
        } else if (field.role == FieldRole::time) {
            // The %t value contains a blank before its zone, so ending it at a blank would cut it
            // in two.
            field.end = FieldEnd::closingBracket;
        } else if (!after.empty() && !isBlank(after[0])) {
            field.end = FieldEnd::atByte;
            field.endByte = after[0];
        } else {
            // Also the case for a last field with nothing after it, which then ends at a blank or
            // at the line's end.
            field.end = FieldEnd::atBlank;
        }
    }
    // Stored once so that splitLine need not search for it on every line. It is -1 when the format
    // has no status.
    format.statusIndex = format.indexOf(FieldRole::status);
    if (format.fields.empty()) {
        error = "the format \"" + std::string(given) + "\" names no field (and is no preset)";
        return false;
    }
    // A forwarded-for field alone is enough here; whether it is used as the client depends on the
    // request chooseLayout gets.
    if (!format.has(FieldRole::client) && !format.has(FieldRole::forwardedFor)) {
        error = "the format names no client (%h, %a or $remote_addr)";
        return false;
    }
    if (!format.has(FieldRole::time) && !format.has(FieldRole::localTime) && !format.has(FieldRole::isoTime)) {
        error = "the format names no time stamp (%t, $time_local or $time_iso8601)";
        return false;
    }
    return true;
}

// Walks the line once from left to right, matching the fixed text before each field and then
// finding the field's end. False means the line does not follow the format, and `values` may then
// be only partly filled.
bool splitLine(const LogFormat& format, std::string_view line, std::vector<std::string_view>& values) {
    const size_t count = format.fields.size();
    // Fields a short line never reaches stay empty, and writeCombinedLine writes them as '-'.
    values.assign(count, std::string_view{});
    const char* const data = line.data();
    const size_t size = line.size();
    size_t at = 0;
    for (size_t f = 0; f < count; ++f) {
        // Each field's rule was settled by compileLogFormat, so nothing about the format is worked
        // out again per line.
        const FormatField& field = format.fields[f];
        // A line may end early once it has given its status.
        if (at >= size && f > 0) return format.statusIndex < static_cast<int>(f);
        // Must accept just what matchLiteral accepts for a single space: one blank or more, tabs
        // included.
        if (field.blankBefore) {
            if (at >= size || !isBlank(data[at])) return false;
            do ++at;
            while (at < size && isBlank(data[at]));
        } else {
            at = matchLiteral(field.literalBefore, line, at);
            if (at == std::string_view::npos) return false;
        }
        size_t end = at;
        switch (field.end) {
        case FieldEnd::closingQuote:
            // Stops in front of the closing quote, because that quote is the first byte of the
            // fixed text matched next.
            end = quotedEnd(line, at);
            break;
        case FieldEnd::closingBracket: {
            if (at >= size || data[at] != '[') return false;
            const auto* close = static_cast<const char*>(std::memchr(data + at, ']', size - at));
            if (close == nullptr) return false;
            // The closing bracket belongs to the value: isTime asks for both, and
            // writeCombinedLine copies the value out with them.
            end = static_cast<size_t>(close - data) + 1;
            break;
        }
        case FieldEnd::atByte: {
            const auto* stop = at < size ? static_cast<const char*>(std::memchr(data + at, field.endByte, size - at)) : nullptr;
            // Without the byte the value runs to the line's end, and the next field then decides
            // whether the line may stop there.
            end = stop != nullptr ? static_cast<size_t>(stop - data) : size;
            break;
        }
        case FieldEnd::atBlank:
            while (end < size && !isBlank(data[end])) ++end;
            break;
        }
        const std::string_view value(data + at, end - at);
        values[f] = value;
        // Checking status and time during the split rejects a line of another layout early.
        // fittingLines depends on this to tell presets apart.
        if (field.role == FieldRole::status && !isStatus(value)) return false;
        if ((field.role == FieldRole::time || field.role == FieldRole::localTime || field.role == FieldRole::isoTime) &&
            !isTime(field.role, value)) {
            return false;
        }
        at = end;
    }
    // What follows the last field is not compared, literalAfter included, so a line with
    // additional fields at its end still fits.
    return true;
}

// Looks up the roles once per format, so that writing a line takes only indexes. A role the format
// lacks stays -1, which the writer turns into a dash or leaves out.
FieldMap fieldMapOf(const LogFormat& format) {
    FieldMap m;
    const auto first = [&](FieldRole r) { return format.indexOf(r); };
    m.client = first(FieldRole::client);
    m.forwardedFor = first(FieldRole::forwardedFor);
    m.user = first(FieldRole::user);
    m.time = first(FieldRole::time);
    // The roles are tried in turn, and timeRole changes only when the fallback is found. It must
    // match the field chosen, since it decides whether brackets are added or the time is
    // rewritten.
    if (m.time < 0 && (m.time = first(FieldRole::localTime)) >= 0) m.timeRole = FieldRole::localTime;
    if (m.time < 0 && (m.time = first(FieldRole::isoTime)) >= 0) m.timeRole = FieldRole::isoTime;
    m.request = first(FieldRole::request);
    m.method = first(FieldRole::method);
    m.path = first(FieldRole::path);
    if (m.path < 0 && (m.path = first(FieldRole::pathAndQuery)) >= 0) m.pathRole = FieldRole::pathAndQuery;
    m.query = first(FieldRole::query);
    // Apache's %q brings its own '?', while nginx's query variables do not. The directive's first
    // byte tells which of the two wrote the value.
    if (m.query >= 0) m.queryHasMark = format.fields[static_cast<size_t>(m.query)].directive[0] == apacheMark;
    m.protocol = first(FieldRole::protocol);
    m.status = first(FieldRole::status);
    m.size = first(FieldRole::size);
    m.referrer = first(FieldRole::referrer);
    m.agent = first(FieldRole::agent);
    return m;
}

// Goes through the list from the left and returns the first member that is a public address, as a
// view into the list. For a private address, "unknown" and a public address, in that order, the
// third is returned. An empty result means there is none, and the caller keeps the client field.
std::string_view publicForwardedAddress(std::string_view list) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view member = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!member.empty() && isBlank(member.front())) member.remove_prefix(1);
        while (!member.empty() && isBlank(member.back())) member.remove_suffix(1);
        if (!isPrivateAddress(member)) return member;
    }
    return {};
}

namespace {

// Writes into a buffer sized beforehand for the longest line the values
// can make, so that no write allocates or checks its room.
struct LineWriter {
    // The next byte to write. Nothing here checks for room, so the buffer must hold at least
    // combinedLineBound bytes.
    char* at;
    void put(std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    void put(char c) { *at++ = c; }
};

// Bytes a combined line adds to its values: separators, quotes, brackets,
// dashes for missing fields and an ISO time's longer form.
constexpr size_t lineOverheadBytes = 96;

}  // namespace

// An upper bound and not the exact length: every value is counted, including those the combined
// line leaves out. It holds because the writer uses each value at most once, which a change to
// writeCombinedLine must preserve.
size_t combinedLineBound(const std::vector<std::string_view>& values) {
    size_t bound = lineOverheadBytes;
    for (std::string_view v : values) bound += v.size();
    return bound;
}

void writeCombinedLine(const FieldMap& m, const std::vector<std::string_view>& values, ClientField client,
                       std::string& out) {
    const size_t bound = combinedLineBound(values);
    // Gives the writer its full room first; the second resize then cuts the string to what was
    // written. The values must not point into `out`, as its bytes are overwritten here.
    if (out.size() < bound) out.resize(bound);
    out.resize(static_cast<size_t>(writeCombinedLine(m, values, client, out.data()) - out.data()));
}

char* writeCombinedLine(const FieldMap& m, const std::vector<std::string_view>& values, ClientField client, char* to) {
    LineWriter w{to};
    const auto value = [&](int index) {
        const std::string_view v = index >= 0 ? values[static_cast<size_t>(index)] : std::string_view{};
        // Both a field the format lacks and one that is empty in this line become '-', so no field
        // of the combined line is ever blank.
        return v.empty() ? dash : v;
    };
    std::string_view visitor = value(m.client);
    if (client == ClientField::forwardedFor && m.forwardedFor >= 0) {
        const std::string_view forwarded = publicForwardedAddress(values[static_cast<size_t>(m.forwardedFor)]);
        // When the list holds no public address, the client field's value stays, so the line still
        // has a visitor.
        if (!forwarded.empty()) visitor = forwarded;
    }
    w.put(visitor);
    // The identity is always written as '-', whatever the log held, which gives the line the form
    // of the grammar's production 2.
    w.put(" - ");
    w.put(value(m.user));
    w.put(' ');
    const std::string_view time = value(m.time);
    if (time == dash) {
        w.put(dash);  // no time stamp: the grammar rejects the line
    } else if (m.timeRole == FieldRole::isoTime) {
        w.at = writeIsoTime(time, w.at);
    } else if (m.timeRole == FieldRole::localTime) {
        w.put('[');
        w.put(time);
        w.put(']');
    } else {
        w.put(time);
    }
    w.put(" \"");
    // A whole request is preferred to its parts. With neither a request nor a path this branch
    // writes "-" between the quotes.
    if (m.request >= 0 || m.path < 0) {
        w.put(value(m.request));
    } else {
        w.put(value(m.method));
        w.put(' ');
        w.put(value(m.path));
        // A missing query may be empty or '-'; neither must add a '?' to the path. Method GET,
        // path /a, query x=1 and protocol HTTP/1.1 give "GET /a?x=1 HTTP/1.1", and a query that
        // comes as "?x=1" gives the same.
        if (m.query >= 0 && !values[static_cast<size_t>(m.query)].empty() &&
            values[static_cast<size_t>(m.query)] != dash) {
            if (!m.queryHasMark) w.put('?');
            w.put(values[static_cast<size_t>(m.query)]);
        }
        if (m.protocol >= 0) {
            w.put(' ');
            w.put(value(m.protocol));
        }
    }
    w.put("\" ");
    w.put(value(m.status));
    w.put(' ');
    w.put(value(m.size));
    // The two are written together or not at all, so that an agent without a referrer cannot land
    // in the referrer's place. Without either, the line ends after the size, where the grammar has
    // empty productions for both.
    if (m.referrer >= 0 || m.agent >= 0) {
        w.put(" \"");
        w.put(value(m.referrer));
        w.put("\" \"");
        w.put(value(m.agent));
        w.put('"');
    }
    w.put('\n');
    return w.at;
}

// Compares the format's shape with those the built-in grammar can read. An Apache and an nginx
// format that write the same line give the same shape, such as `{c} - {u} [{t}] "{r}" {s} {b}`.
// nullopt means that lines must be mapped.
std::optional<LineLayout> nativeLayoutOf(const LogFormat& format) {
    // The format's shape: its fixed text with each field as a mark of its
    // role. Apache's %t brings its brackets, nginx's format writes them, and
    // an identity field reads '-' as the built-in grammar requires.
    std::string shape;
    for (const FormatField& field : format.fields) {
        shape += field.literalBefore;
        shape += shapeMarkOf(field.role);
    }
    shape += format.literalAfter;
    std::string_view rest = shape;
    LineLayout layout;
    for (std::string_view prefix : {std::string_view("{v}:{p} "), std::string_view("{v} ")}) {
        if (rest.substr(0, prefix.size()) == prefix) {
            rest.remove_prefix(prefix.size());
            // Host and port count as one field, because no blank stands between them.
            layout.prefixFields = 1;
            break;
        }
    }
    constexpr std::string_view commonShape = "{c} - {u} [{t}] \"{r}\" {s} {b}";
    constexpr std::string_view agentShape = " \"{f}\" \"{a}\"";
    if (rest.substr(0, commonShape.size()) != commonShape) return std::nullopt;
    rest.remove_prefix(commonShape.size());
    if (rest.empty()) return layout;
    if (rest.substr(0, agentShape.size()) != agentShape) return std::nullopt;
    rest.remove_prefix(agentShape.size());
    // After the agent: fields the grammar reads past, each after a blank,
    // bare, quoted or bracketed.
    constexpr std::string_view extraMarks[] = {"{o}", "{p}", "{v}", "{x}", "{b}"};
    while (!rest.empty()) {
        // Exactly one space must precede each field. A second one is left in `rest`, matches no
        // mark, and the format is refused.
        if (rest[0] != ' ') return std::nullopt;
        rest.remove_prefix(1);
        const char open = rest.empty() ? '\0' : rest[0];
        // NUL stands for a bare field. In an opened one the mark must be followed by its closing
        // byte at once, so ` "{x}"` passes and ` "{x} {o}"` does not.
        const char close = open == '"' ? '"' : open == '[' ? ']' : '\0';
        if (close != '\0') rest.remove_prefix(1);
        bool matched = false;
        for (std::string_view mark : extraMarks) {
            if (rest.substr(0, mark.size()) == mark) {
                rest.remove_prefix(mark.size());
                matched = true;
                break;
            }
        }
        // Any role outside the list, a second request for instance, makes the format one to be
        // mapped.
        if (!matched) return std::nullopt;
        if (close != '\0') {
            if (rest.empty() || rest[0] != close) return std::nullopt;
            rest.remove_prefix(1);
        }
    }
    return layout;
}

namespace {

// The complete lines with content among the first bytes, at most
// layoutSampleLines of them.
std::vector<std::string_view> sampleLines(std::string_view bytes) {
    // Nothing from the first 0x1A byte on is sampled.
    if (const size_t end = bytes.find(static_cast<char>(0x1A)); end != std::string_view::npos) {
        bytes = bytes.substr(0, end);
    }
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (lines.size() < static_cast<size_t>(layoutSampleLines)) {
        const size_t end = bytes.find('\n', start);
        // Text after the last line break is left out: the sample may have ended in the middle of
        // that line.
        if (end == std::string_view::npos) break;
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        // The carriage return of a CRLF line would otherwise become part of the last field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines do not count towards the limit, so they cannot crowd out lines that tell
        // something about the layout.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        lines.push_back(line);
    }
    return lines;
}

int fittingLines(const LogFormat& format, const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> values;
    int fit = 0;
    for (std::string_view line : lines) {
        // `values` serves only as working space, reused from line to line; what counts is whether
        // the split succeeds.
        if (splitLine(format, line, values)) ++fit;
    }
    return fit;
}

std::string presetDescription(const LogFormat& format) { return format.name + " (" + format.text + ")"; }

// The presets the detection tries, and the two layouts the built-in grammar
// reads, compiled once: every log file's first lines are held against them.
struct DetectionFormats {
    std::vector<LogFormat> tried;
    LogFormat combined, hosted;
};

const DetectionFormats& detectionFormats() {
    // A function-local static is built on the first call, once even with several threads, and
    // lives until the program ends. chooseLayout can therefore keep pointers to its formats.
    static const DetectionFormats formats = [] {
        DetectionFormats made;
        std::string ignored;
        for (const FormatPreset& preset : formatPresets) {
            if (!preset.detected) continue;
            LogFormat format;
            // `tried` keeps the order of formatPresets, and that order settles ties in
            // chooseLayout.
            if (compileLogFormat(preset.name, format, ignored)) made.tried.push_back(std::move(format));
        }
        compileLogFormat("combined", made.combined, ignored);
        compileLogFormat("vhost_combined", made.hosted, ignored);
        return made;
    }();
    return formats;
}

}  // namespace

// Settles how a log's lines are read: as they are, with choice.native, or mapped through
// choice.format. A named format is taken at its word and firstBytes is not looked at; otherwise
// the sampled lines decide. A failure is told in choice.error, and the rest of the choice then has
// no meaning.
LayoutChoice chooseLayout(const LayoutRequest& request, std::string_view firstBytes) {
    LayoutChoice choice;
    const bool forwarded = request.client == ClientField::forwardedFor;
    if (!request.format.empty()) {
        if (!compileLogFormat(request.format, choice.format, choice.error)) return choice;
        if (forwarded && !choice.format.has(FieldRole::forwardedFor)) {
            choice.error = "the format has no X-Forwarded-For field (%{X-Forwarded-For}i or $http_x_forwarded_for)";
            return choice;
        }
        // Taking the client from the forwarded list always needs the mapping, even for a layout
        // the grammar could read, since the mapping is where the address is put in the client's
        // place.
        const std::optional<LineLayout> native = forwarded ? std::nullopt : nativeLayoutOf(choice.format);
        if (native) {
            choice.native = *native;
        } else {
            choice.mapped = true;
        }
        return choice;
    }
    const std::vector<std::string_view> lines = sampleLines(firstBytes);
    const DetectionFormats& formats = detectionFormats();
    int best = 0;
    const LogFormat* bestFormat = nullptr;
    for (const LogFormat& format : formats.tried) {
        if (forwarded && !format.has(FieldRole::forwardedFor)) continue;
        const int fit = fittingLines(format, lines);
        // Strictly greater, so the earlier preset wins a tie. If no line fits any preset,
        // bestFormat stays null.
        if (fit > best) {
            best = fit;
            bestFormat = &format;
        }
    }
    if (forwarded) {
        // Also keeps the null bestFormat from being used below. A log with no complete line in its
        // sample ends here as well.
        if (best == 0) {
            choice.error = "no layout with an X-Forwarded-For field fits the log's first lines; name the log's "
                           "format with --log-format";
            return choice;
        }
        choice.mapped = true;
        choice.told = presetDescription(*bestFormat);
        choice.format = *bestFormat;
        return choice;
    }
    // The built-in grammar reads its own layouts (with a virtual host or
    // fields after the agent) unless a preset fits more sampled lines.
    choice.native = detectLayout(firstBytes);
    // The larger of the two counts, not their sum, since a line may fit both layouts and would
    // then count twice.
    const int native = std::max(fittingLines(formats.combined, lines), fittingLines(formats.hosted, lines));
    // On a tie the built-in grammar is kept, which saves rewriting each line. With 20 sampled
    // lines, 20 against 20 stays native, while 18 for a preset against 0 is mapped. An empty
    // sample gives 0 against 0 and stays native too.
    if (best > native) {
        choice.mapped = true;
        choice.told = presetDescription(*bestFormat);
        choice.format = *bestFormat;
        return choice;
    }
    // A layout is told only when it differs from the plain one, so `told` stays empty for a log
    // without a virtual host in front.
    if (choice.native.prefixFields > 0) choice.told = presetDescription(formats.hosted);
    return choice;
}
