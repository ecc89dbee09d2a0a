// Constant tables of the log formats: the presets, the Apache directives
// and the nginx variables, each with the role its field plays.
#include "logread/log_format_tables.h"

using R = FieldRole;

// The detected presets are those the first lines of a log are tried against
// when no format is named. Common and Combined Log Format, a virtual host
// before the client and fields after the user agent are read by the
// built-in grammar as they are; the others are read through the mapping.
const std::vector<FormatPreset> formatPresets = {
    {"common", "%h %l %u %t \"%r\" %>s %b", false},
    {"combined", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"", false},
    {"vhost_common", "%v %h %l %u %t \"%r\" %>s %b", false},
    {"vhost_combined", "%v:%p %h %l %u %t \"%r\" %>s %O \"%{Referer}i\" \"%{User-Agent}i\"", false},
    {"combinedio", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" %I %O", false},
    {"nginx",
     "$remote_addr - $remote_user [$time_local] \"$request\" $status $body_bytes_sent \"$http_referer\" "
     "\"$http_user_agent\"",
     false},
    {"nginx_main",
     "$remote_addr - $remote_user [$time_local] \"$request\" $status $body_bytes_sent \"$http_referer\" "
     "\"$http_user_agent\" \"$http_x_forwarded_for\"",
     true},
    {"nginx_host",
     "$host $remote_addr - $remote_user [$time_local] \"$request\" $status $body_bytes_sent "
     "\"$http_referer\" \"$http_user_agent\" $server_port",
     false},
    {"combined_xff", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" \"%{X-Forwarded-For}i\"", true},
    {"combined_time", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" %D", false},
    {"noident_combined", "%h %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"", true},
    {"noident_xff", "%h %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" \"%{X-Forwarded-For}i\"", true},
    {"noident_common", "%h %t \"%r\" %>s %b", true},
    {"nginx_iso",
     "$remote_addr - $remote_user [$time_iso8601] \"$request\" $status $body_bytes_sent \"$http_referer\" "
     "\"$http_user_agent\"",
     true},
};

// Keys carry neither the '%' nor a modifier: the presets' %>s has to be looked up as "s", and
// %{Referer}i as "i" with its argument set aside. A role may occur twice in one format: combinedio
// holds both %b and %O, which are both R::size, so code that wants one size has to choose between
// fields. An R::other entry still matters, because a directive found in no table makes the format
// fail to compile instead of being skipped. The vector is filled during start-up, so a static
// initializer in another source file can't rely on finding it filled.
const std::vector<DirectiveRole> apacheDirectives = {
    {"h", R::client}, {"a", R::client}, {"l", R::identity}, {"u", R::user}, {"t", R::time},
    {"r", R::request}, {"m", R::method}, {"U", R::path}, {"q", R::query}, {"H", R::protocol},
    {"s", R::status}, {"b", R::size}, {"B", R::size}, {"O", R::size}, {"v", R::virtualHost},
    {"V", R::virtualHost}, {"p", R::port},
    // Read past.
    {"A", R::other}, {"C", R::other}, {"D", R::other}, {"e", R::other}, {"f", R::other},
    {"i", R::other}, {"I", R::other}, {"k", R::other}, {"L", R::other}, {"n", R::other},
    {"o", R::other}, {"P", R::other}, {"R", R::other}, {"S", R::other}, {"T", R::other},
    {"X", R::other}, {"^ti", R::other}, {"^to", R::other},
};

// Refines the "i" directive, whose own entry above gives only R::other: the argument of
// %{Referer}i picks the role here, and a request header not listed stays a field that is read
// past. Keys are in lower case while the presets write both "User-agent" and "User-Agent", so the
// argument has to be compared without regard to case, and a new key has to be lower case too.
const std::vector<DirectiveRole> apacheHeaders = {
    {"referer", R::referrer}, {"user-agent", R::agent}, {"x-forwarded-for", R::forwardedFor},
};

// Names stand without their '$'. $uri is a path alone, while $request_uri carries the query as
// well, hence its separate role: treating it as R::path would leave the query inside the path.
const std::vector<DirectiveRole> nginxVariables = {
    {"remote_addr", R::client}, {"remote_user", R::user}, {"time_local", R::localTime},
    {"time_iso8601", R::isoTime}, {"request", R::request}, {"request_method", R::method},
    {"uri", R::path}, {"document_uri", R::path}, {"args", R::query}, {"query_string", R::query},
    {"request_uri", R::pathAndQuery}, {"server_protocol", R::protocol}, {"status", R::status},
    {"body_bytes_sent", R::size}, {"bytes_sent", R::size}, {"http_referer", R::referrer},
    {"http_user_agent", R::agent}, {"http_x_forwarded_for", R::forwardedFor},
    {"host", R::virtualHost}, {"server_name", R::virtualHost}, {"server_port", R::port},
    // Read past.
    {"binary_remote_addr", R::other}, {"connection", R::other}, {"connection_requests", R::other},
    {"content_length", R::other}, {"content_type", R::other}, {"document_root", R::other},
    {"gzip_ratio", R::other}, {"hostname", R::other}, {"https", R::other}, {"is_args", R::other},
    {"msec", R::other}, {"pid", R::other}, {"pipe", R::other}, {"proxy_add_x_forwarded_for", R::other},
    {"proxy_host", R::other}, {"proxy_port", R::other}, {"proxy_protocol_addr", R::other},
    {"realip_remote_addr", R::other}, {"realpath_root", R::other}, {"remote_port", R::other},
    {"request_body", R::other}, {"request_completion", R::other}, {"request_filename", R::other},
    {"request_id", R::other}, {"request_length", R::other}, {"request_time", R::other},
    {"scheme", R::other}, {"server_addr", R::other}, {"tcpinfo_rtt", R::other},
};

// Families of variables whose full names can't be listed, such as $http_ followed by a header's
// name. The exact table has to be searched first: $http_referer also begins with "http_", and a
// prefix match carries no role, so the referrer would be lost. A prefix accepts whatever follows
// it, so a short one added here also lets misspelt names through.
const std::vector<std::string_view> nginxVariablePrefixes = {
    "http_", "sent_http_", "sent_trailer_", "upstream_", "cookie_", "arg_", "ssl_", "geoip_",
    "geoip2_", "limit_", "proxy_protocol_", "realip_", "jwt_", "sent_",
};
