// The path a log is known by: the absolute form of the path it was opened
// by, so that the title, the statistics and the recent-file list name the
// same file from any folder.
//
// Contract
// - A relative path is taken from the current folder; "." segments and
//   doubled separators are dropped. A path with a ".." segment keeps it, as
//   a symbolic link before it may lead elsewhere than the text suggests.
// - An empty path stays empty, and `-` (standard input) stays `-`; when the
//   current folder cannot be known the path is returned as it was given.
// - printablePath shows a path on one line: a control character becomes its
//   C escape (\n, \t, \r) or \xHH; every other byte stays.
#pragma once

#include <string>
#include <string_view>

std::string absoluteLogPath(std::string_view path);
std::string printablePath(std::string_view path);
