// Constant tables of the log formats: the Apache directives and nginx
// variables the format compiler knows, with the role of each. Used only by
// logread/log_format.cpp and its tests.
#pragma once

#include <string_view>
#include <vector>

#include "logread/log_format.h"

struct DirectiveRole {
    std::string_view name;
    FieldRole role;
};

// Apache: the directive's letter(s) after '%' and its modifiers; a `{name}`
// argument comes before them.
extern const std::vector<DirectiveRole> apacheDirectives;
// Apache `%{Header}i` headers the engine reads (compared without case).
extern const std::vector<DirectiveRole> apacheHeaders;
// nginx: whole variable names, and name prefixes of variable families
// (`$http_...`, `$upstream_...`), all read past unless named in the first.
extern const std::vector<DirectiveRole> nginxVariables;
extern const std::vector<std::string_view> nginxVariablePrefixes;
