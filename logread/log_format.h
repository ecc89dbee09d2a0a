// Log formats: a server's access-log format string (an Apache LogFormat
// string, an nginx log_format string, or the name of a preset) compiled into
// the fields of a line, and what reads a line through it.
//
// Contract
// - compileLogFormat never throws: it fills `format` or returns false with a
//   message naming the first directive it does not know ("%Z", "$foo") or
//   what the format lacks (a client, a time stamp).
// - Every directive the engine knows gives its field a role; every other
//   valid directive is a field that is read past (FieldRole::other).
// - splitLine reads a line (without its line end) through a format: the
//   values of its fields, in the format's order, inside the line's bytes. A
//   line that ends early, after its status, leaves the fields after it
//   empty (absent); a line that ends before its status, whose fixed text
//   does not match the format, or whose status or time stamp is not one,
//   does not fit (false).
// - writeCombinedLine writes the fields the engine reads as one line of
//   Combined Log Format, the line end included: a field the format lacks is
//   written as the '-' a log writes for a missing value, so it takes the
//   same symbols. It allocates nothing once `out` has grown to a line's size.
// - nativeLayoutOf: a format whose lines the built-in grammar reads as they
//   are (Common or Combined Log Format, a virtual host before the client,
//   fields after the user agent) gives the layout that reads them there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logread/log_layout.h"

enum class FieldRole : uint8_t {
    other,          // read past
    client,         // the connecting address or host
    forwardedFor,   // an X-Forwarded-For list
    identity,
    user,
    time,           // [10/Oct/1999:13:55:36 -0700], brackets in the value (%t)
    localTime,      // the same without its brackets ($time_local)
    isoTime,        // 1999-10-10T13:55:36-07:00
    request,        // GET /path?query HTTP/1.0
    method,
    path,
    query,          // with its '?' (%q) or without it ($args)
    pathAndQuery,   // $request_uri
    protocol,
    status,
    size,
    referrer,
    agent,
    virtualHost,    // read past; a native layout steps over it
    port,           // read past
};

// Where the visitor of a record comes from.
enum class ClientField : uint8_t { connectingAddress, forwardedFor };

// Where a field's value ends in a line, known once the format is compiled.
enum class FieldEnd : uint8_t {
    closingQuote,   // quoted: at the first quote no backslash escapes
    closingBracket, // %t: after its ']'
    atByte,         // at the first byte that the fixed text after it opens with
    atBlank,        // at the next blank (or the line's end)
};

struct FormatField {
    FieldRole role = FieldRole::other;
    std::string directive;       // as the format writes it, for messages
    std::string literalBefore;   // the fixed text before the field
    bool quoted = false;         // between a quote before and a quote after: read to the closing quote
    FieldEnd end = FieldEnd::atBlank;
    char endByte = 0;            // for FieldEnd::atByte
    bool blankBefore = false;    // the fixed text before is one blank
};

struct LogFormat {
    std::string name;            // the preset's name, or empty
    std::string text;            // the format string
    std::vector<FormatField> fields;
    std::string literalAfter;    // the fixed text after the last field
    int statusIndex = -1;        // the status field (-1: none)

    int indexOf(FieldRole role) const;
    bool has(FieldRole role) const { return indexOf(role) >= 0; }
};

// The presets, by name; and the format string of one (empty: no such name).
struct FormatPreset {
    std::string_view name;
    std::string_view text;
    bool detected;   // tried when a log's first lines choose its layout
};
extern const std::vector<FormatPreset> formatPresets;
std::string_view presetFormat(std::string_view name);

bool compileLogFormat(std::string_view textOrPreset, LogFormat& format, std::string& error);

// `values` is resized to the format's field count.
bool splitLine(const LogFormat& format, std::string_view line, std::vector<std::string_view>& values);

// The indexes of the fields the engine reads, found once per format.
struct FieldMap {
    int client = -1, forwardedFor = -1, user = -1, time = -1, request = -1, method = -1, path = -1,
        query = -1, protocol = -1, status = -1, size = -1, referrer = -1, agent = -1;
    FieldRole timeRole = FieldRole::time;
    FieldRole pathRole = FieldRole::path;
    bool queryHasMark = true;  // %q writes its '?'; $args does not
};
FieldMap fieldMapOf(const LogFormat& format);

void writeCombinedLine(const FieldMap& map, const std::vector<std::string_view>& values, ClientField client,
                       std::string& out);
// The same at `to`, which holds at least combinedLineBound(values) bytes;
// returns the end of the line written.
size_t combinedLineBound(const std::vector<std::string_view>& values);
char* writeCombinedLine(const FieldMap& map, const std::vector<std::string_view>& values, ClientField client, char* to);

// The first address of an X-Forwarded-For list that is not private,
// loopback or link-local (IPv4 or IPv6); empty when there is none.
std::string_view publicForwardedAddress(std::string_view list);

std::optional<LineLayout> nativeLayoutOf(const LogFormat& format);

// What a front end asks of the reading: a format (empty: told by the log's
// first lines) and where the visitor comes from.
struct LayoutRequest {
    std::string format;
    ClientField client = ClientField::connectingAddress;
};

// How one source's lines are read: by the built-in grammar (with its line
// layout) or through a format. `told` names the layout when it is neither
// Common nor Combined Log Format and was found by the first lines (empty
// otherwise); `error` is set when no layout can be read.
struct LayoutChoice {
    LineLayout native;
    bool mapped = false;
    LogFormat format;
    std::string told;
    std::string error;
};

// The layout of a source from its first bytes (complete lines), as the
// request asks: a named format is compiled; otherwise the built-in grammar
// reads the lines unless a detected preset fits more of the sampled lines.
// With the forwarded-for client only layouts that have that field are
// tried. A function of the first bytes alone, run again for every file.
LayoutChoice chooseLayout(const LayoutRequest& request, std::string_view firstBytes);
