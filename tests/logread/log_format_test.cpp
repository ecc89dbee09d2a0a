// Log formats: format strings (Apache and nginx) compiled and read against
// lines, the combined line each gives, unknown directives, the forwarded-for
// client, which formats the built-in grammar reads, and the layout the first
// lines choose.
#include <gtest/gtest.h>

#include "logread/log_format.h"

namespace {

// The brackets are part of the value: Apache's %t covers them, while the nginx rows write them as
// fixed text around $time_local. Keep it above combinedLine, whose initializer reads it, since
// objects here are initialized in order of definition.
const std::string time = "[10/Oct/1999:13:55:36 -0700]";
// Ends in a line feed because the written line does. Rows whose formats add fields or leave out
// the identity must still come out as exactly this text.
const std::string combinedLine =
    "10.0.0.1 - - " + time + " \"GET /a.html?x=1 HTTP/1.1\" 200 5 \"http://r.example/\" \"Agent/1.0\"\n";

// The combined line a format gives for `line`, or "(no fit)".
std::string mapped(const std::string& formatText, const std::string& line,
                   ClientField client = ClientField::connectingAddress) {
    // One string carries three outcomes, so a row needs a single expected value: "(error) " marks
    // a format that does not compile, "(no fit)" a line the format cannot split, and the rest is
    // the written line.
    LogFormat format;
    std::string error;
    if (!compileLogFormat(formatText, format, error)) return "(error) " + error;
    // Views own no text, so what they refer to must live until the line is written; `line` belongs
    // to the caller and outlasts this call.
    std::vector<std::string_view> values;
    if (!splitLine(format, line, values)) return "(no fit)";
    std::string out;
    writeCombinedLine(fieldMapOf(format), values, client, out);
    return out;
}

// Rows that expect a compile error never use their line, since mapped returns before splitting it.
TEST(LogFormat, FormatStringsAgainstLines) {
    struct Case {
        const char* name;
        std::string format, line, expected;
    };
    // Has a blank at both ends, so rows join it to the stamp and the status without adding their
    // own. The row with several blanks adds one on purpose, putting two before its status.
    const std::string r = " \"GET /a.html?x=1 HTTP/1.1\" ";
    // Where a field is absent decides the output. A format without referrer and agent ends after
    // the size, as in "404 0"; a format that has them writes "-" for each when the line stops at
    // its status. A status missing from the format becomes '-', but one missing from the line
    // means no fit. ISO stamps are rewritten and lose their fraction: 1999-10-10T13:55:36.250Z
    // gives [10/Oct/1999:13:55:36 +0000].
    const std::vector<Case> cases = {
        {"apache combined", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"",
         "10.0.0.1 - - " + time + r + "200 5 \"http://r.example/\" \"Agent/1.0\"", combinedLine},
        {"pasted with its escapes", "%h %l %u %t \\\"%r\\\" %>s %b \\\"%{Referer}i\\\" \\\"%{User-Agent}i\\\"",
         "10.0.0.1 - - " + time + r + "200 5 \"http://r.example/\" \"Agent/1.0\"", combinedLine},
        {"no identity and user", "%h %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"",
         "10.0.0.1 " + time + r + "200 5 \"http://r.example/\" \"Agent/1.0\"", combinedLine},
        {"virtual host, port, times and forwarded-for read past",
         "%v:%p %a %l %u %t \"%r\" %s %O %D %T \"%{Referer}i\" \"%{User-Agent}i\" \"%{X-Forwarded-For}i\" %{ms}T %{c}h",
         "w.example:443 10.0.0.1 - - " + time + r + "200 5 1234 0 \"http://r.example/\" \"Agent/1.0\" \"1.2.3.4\" 1 x",
         combinedLine},
        {"user and bytes with %B", "%h %l %u %t \"%r\" %<s %B", "h - bob " + time + r + "404 0",
         "h - bob " + time + r + "404 0\n"},
        {"request from method, path, query and protocol", "%h %t %m %U%q %H %>s %b",
         "10.0.0.1 " + time + " GET /a.html?x=1 HTTP/1.1 200 5", "10.0.0.1 - - " + time + r + "200 5\n"},
        {"a literal percent", "%h %t \"%r\" %>s %b 100%%", "h " + time + r + "200 5 100%", "h - - " + time + r + "200 5\n"},
        {"nginx combined", "$remote_addr - $remote_user [$time_local] \"$request\" $status $body_bytes_sent \"$http_referer\" \"$http_user_agent\"",
         "10.0.0.1 - - " + time + r + "200 5 \"http://r.example/\" \"Agent/1.0\"", combinedLine},
        {"nginx host first, port and request time after",
         "$host $remote_addr - $remote_user [$time_local] \"$request\" $status $bytes_sent \"$http_referer\" "
         "\"$http_user_agent\" $server_port $request_time $upstream_response_time ${http_x_real_ip}",
         "w.example 10.0.0.1 - - " + time + r + "200 5 \"http://r.example/\" \"Agent/1.0\" 443 0.003 0.002 -",
         combinedLine},
        {"nginx request from its parts, user and ISO time",
         "$remote_addr $remote_user $time_iso8601 $request_method $uri?$args $server_protocol $status",
         "h bob 1999-10-10T13:55:36-07:00 GET /a.html?x=1 HTTP/1.1 200",
         "h - bob [10/Oct/1999:13:55:36 -0700] \"GET /a.html?x=1 HTTP/1.1\" 200 -\n"},
        {"nginx ISO time in UTC with fractions", "$remote_addr [$time_iso8601] \"$request\" $status",
         "h [1999-10-10T13:55:36.250Z]" + r + "200", "h - - [10/Oct/1999:13:55:36 +0000]" + r + "200 -\n"},
        {"request uri with its query", "$remote_addr [$time_local] \"$request_method $request_uri\" $status",
         "h [10/Oct/1999:13:55:36 -0700] \"GET /a.html?x=1\" 200", "h - - " + time + " \"GET /a.html?x=1\" 200 -\n"},
        {"escaped quotes stay in quoted fields", "%h %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"",
         "h " + time + " \"GET /a\\\"b HTTP/1.1\" 200 5 \"-\" \"say \\\"hi\\\"\"",
         "h - - " + time + " \"GET /a\\\"b HTTP/1.1\" 200 5 \"-\" \"say \\\"hi\\\"\"\n"},
        {"several blanks where the format has one", "%h %t \"%r\" %>s %b", "h   " + time + r + " 200\t5",
         "h - - " + time + r + "200 5\n"},
        {"fewer fields than the format: the rest is '-'", "%h %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"",
         "h " + time + r + "200", "h - - " + time + r + "200 - \"-\" \"-\"\n"},
        {"a line that ends before its status", "%h %t \"%r\" %>s %b", "h " + time + r, "(no fit)"},
        {"a line that ends after the client", "%h %t \"%r\" %>s %b", "h", "(no fit)"},
        {"no status and no size in the format", "%h %t \"%r\"", "h " + time + " \"GET / HTTP/1.0\"",
         "h - - " + time + " \"GET / HTTP/1.0\" - -\n"},
        {"fixed text that does not match", "%h [%t] \"%r\"", "h " + time + r, "(no fit)"},
        {"status that is not a number", "%h %t \"%r\" %>s %b", "h " + time + r + "OK 5", "(no fit)"},
        {"time that is no time stamp", "%h %t \"%r\" %>s %b", "h [yesterday]" + r + "200 5", "(no fit)"},
        {"unknown apache directive", "%h %t %Z", "", "(error) unknown directive \"%Z\""},
        {"unknown apache directive after modifiers", "%h %t %>Q", "", "(error) unknown directive \"%>Q\""},
        {"unclosed apache argument", "%h %t %{Referer", "", "(error) unclosed '{' in directive \"%{Referer\""},
        {"unknown nginx variable", "$remote_addr [$time_local] $no_such_thing", "",
         "(error) unknown variable \"$no_such_thing\""},
        {"a lone dollar", "$remote_addr [$time_local] $ x", "", "(error) unknown variable \"$\""},
        {"no client", "%t \"%r\" %>s", "", "(error) the format names no client (%h, %a or $remote_addr)"},
        {"no time stamp", "%h \"%r\" %>s", "",
         "(error) the format names no time stamp (%t, $time_local or $time_iso8601)"},
        {"no field at all", "plain words", "", "(error) the format \"plain words\" names no field (and is no preset)"},
    };
    for (const Case& c : cases) EXPECT_EQ(mapped(c.format, c.line), c.expected) << c.name;
}

// A preset's name compiles in place of a format string, and the result keeps both the name and the
// text it stands for. Walking formatPresets covers a preset added later without a change here.
TEST(LogFormat, PresetsCompileAndNameTheirFormat) {
    for (const FormatPreset& preset : formatPresets) {
        LogFormat format;
        std::string error;
        EXPECT_TRUE(compileLogFormat(preset.name, format, error)) << preset.name << ": " << error;
        EXPECT_EQ(format.name, preset.name);
        EXPECT_EQ(format.text, preset.text);
    }
    EXPECT_EQ(presetFormat("no_such_preset"), "");
}

TEST(LogFormat, ForwardedForClientIsTheFirstPublicAddress) {
    struct Case {
        const char* list;
        const char* expected;
    };
    const Case cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {"10.1.2.3, 203.0.113.9, 198.51.100.1", "203.0.113.9"},
        {"192.168.0.1,172.16.5.4,  198.51.100.1", "198.51.100.1"},
        {"172.15.255.255", "172.15.255.255"},  // just outside 172.16.0.0/12
        {"172.32.0.1", "172.32.0.1"},
        {"172.31.255.255, 100.64.0.1, 127.0.0.1, 169.254.1.1, 0.0.0.0", ""},
        {"unknown, 2001:db8::7", "2001:db8::7"},
        {"::1, fe80::1, fd00::2, fc00::3, 2a00:1450::1", "2a00:1450::1"},
        {"", ""},
        {"-", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(publicForwardedAddress(c.list), c.expected) << c.list;
    const std::string format = "%h %t \"%r\" %>s %b \"%{X-Forwarded-For}i\"";
    const std::string line = "10.0.0.9 " + time + " \"GET / HTTP/1.0\" 200 5 \"10.0.0.1, 2001:db8::7\"";
    EXPECT_EQ(mapped(format, line, ClientField::forwardedFor), "2001:db8::7 - - " + time + " \"GET / HTTP/1.0\" 200 5\n");
    EXPECT_EQ(mapped(format, line), "10.0.0.9 - - " + time + " \"GET / HTTP/1.0\" 200 5\n");
    const std::string privateOnly = "10.0.0.9 " + time + " \"GET / HTTP/1.0\" 200 5 \"10.0.0.1\"";
    EXPECT_EQ(mapped(format, privateOnly, ClientField::forwardedFor), "10.0.0.9 - - " + time + " \"GET / HTTP/1.0\" 200 5\n")
        << "without a public member the connecting address stays";
}

TEST(LogFormat, FormatsTheBuiltInGrammarReads) {
    struct Case {
        const char* format;
        int prefixFields;  // -1: read through the mapping
    };
    // The grammar tolerates extra fields after a quoted agent and one field before the client. The
    // last rows show what breaks the fit: referrer and agent swapped, a referrer without an agent,
    // a second %u at the end, text glued to the closing quote, or two fields ahead of the client.
    const Case cases[] = {
        {"common", 0},
        {"combined", 0},
        {"nginx", 0},
        {"vhost_common", 1},
        {"vhost_combined", 1},
        {"nginx_host", 1},
        {"combinedio", 0},
        {"combined_xff", 0},
        {"combined_time", 0},
        {"%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" [%{ms}T] %p", 0},
        {"noident_combined", -1},
        {"nginx_iso", -1},
        {"%h %l %u %t \"%r\" %>s %b \"%{User-agent}i\" \"%{Referer}i\"", -1},
        {"%h %l %u %t \"%r\" %>s %b \"%{Referer}i\"", -1},
        {"%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" %u", -1},
        {"%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"x", -1},
        {"%v %p %h %l %u %t \"%r\" %>s %b", -1},
    };
    for (const Case& c : cases) {
        LogFormat format;
        std::string error;
        ASSERT_TRUE(compileLogFormat(c.format, format, error)) << c.format << ": " << error;
        const std::optional<LineLayout> native = nativeLayoutOf(format);
        // An empty optional is folded into -1, which no row uses as a real count, so one
        // comparison covers both whether the grammar reads the format and how many fields precede
        // the client.
        EXPECT_EQ(native ? native->prefixFields : -1, c.prefixFields) << c.format;
    }
}

TEST(LogFormat, FirstLinesChooseTheLayout) {
    struct Case {
        const char* name;
        std::string firstBytes;
        LayoutRequest request;
        // True when lines must be read through a compiled format, false when the built-in grammar
        // takes them as they are.
        bool mapped;
        int prefixFields;
        std::string told;   // its first word
        std::string error;  // its start
    };
    const std::string noident = "10.0.0.1 " + time + " \"GET / HTTP/1.1\" 200 5 \"-\" \"A\"\n";
    const std::string iso = "10.0.0.1 - - [1999-10-10T13:55:36+02:00] \"GET / HTTP/1.1\" 200 5 \"-\" \"A\"\n";
    // Used under both requests: by default the built-in grammar reads past the last quoted field,
    // while a forwarded-for client needs it and so leads to the mapped nginx_main.
    const std::string xff = "10.0.0.1 - - " + time + " \"GET / HTTP/1.1\" 200 5 \"-\" \"A\" \"203.0.113.9\"\n";
    const LayoutRequest none;
    const LayoutRequest forwarded{"", ClientField::forwardedFor};
    // Two combined lines outweigh one without identity, so that log stays native. A named format
    // wins over what the lines look like, as where vhost_combined is asked for and the line has no
    // virtual host. Unreadable text falls back to the native layout, but is an error once the
    // forwarded-for client is wanted.
    const std::vector<Case> cases = {
        {"combined", combinedLine + combinedLine, none, false, 0, "", ""},
        {"combined with fields after the agent", xff + xff, none, false, 0, "", ""},
        {"a virtual host", "v:443 " + combinedLine, none, false, 1, "vhost_combined", ""},
        {"no identity and user", noident + noident, none, true, 0, "noident_combined", ""},
        {"mostly combined", combinedLine + combinedLine + noident, none, false, 0, "", ""},
        {"ISO time stamps", iso + iso, none, true, 0, "nginx_iso", ""},
        {"nothing readable", "garbage\n", none, false, 0, "", ""},
        {"forwarded-for client", xff, forwarded, true, 0, "nginx_main", ""},
        {"forwarded-for client without identity", "10.0.0.1 " + time + " \"GET / HTTP/1.1\" 200 5 \"-\" \"A\" \"1.2.3.4\"\n",
         forwarded, true, 0, "noident_xff", ""},
        {"forwarded-for client, nothing fits", "garbage\n", forwarded, false, 0, "", "no layout with an X-Forwarded-For"},
        {"a named native format", noident, LayoutRequest{"vhost_combined", ClientField::connectingAddress}, false, 1, "", ""},
        {"a named mapped format", combinedLine, LayoutRequest{"noident_combined", ClientField::connectingAddress}, true, 0, "", ""},
        {"a named format without the forwarded-for field", combinedLine, LayoutRequest{"combined", ClientField::forwardedFor},
         false, 0, "", "the format has no X-Forwarded-For"},
        {"a named format that does not compile", combinedLine, LayoutRequest{"%h %t %Z", ClientField::connectingAddress},
         false, 0, "", "unknown directive"},
    };
    for (const Case& c : cases) {
        const LayoutChoice choice = chooseLayout(c.request, c.firstBytes);
        // Compares only as much of the message as the row gives, so the wording after that start
        // can change freely.
        EXPECT_EQ(choice.error.substr(0, c.error.size()), c.error) << c.name << ": " << choice.error;
        // In rows that expect an error, mapped and prefixFields are mere fill and are not
        // compared.
        if (!c.error.empty()) continue;
        EXPECT_EQ(choice.mapped, c.mapped) << c.name;
        EXPECT_EQ(choice.native.prefixFields, c.prefixFields) << c.name;
        // With no blank in the text, find gives npos and substr takes the whole of it.
        EXPECT_EQ(choice.told.substr(0, choice.told.find(' ')), c.told) << c.name;
    }
}

}  // namespace
