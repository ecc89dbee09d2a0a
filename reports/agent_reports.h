// The user agent reports: every distinct agent, browsers by family and major
// version, operating systems by family and version, and robots by name, with
// what their items stand for in a history, a tracking and the filter.
//
// Contract
// - The agents of a load are classified once, when one of these reports (or
//   an item of one) is first asked (classifyAgents); nothing else pays for
//   the classification. A robot is an agent the pattern file calls a
//   spider, or one whose records fetched /robots.txt.
// - An item of reports 18 to 20 stands for every agent in it: its history
//   and tracking are the records of all of them, and filtering it filters
//   each of them by its own text (the filter holds names), so the filter
//   file stays a list of names.
// - Item numbers are 1-based: an agent's number in the column, or a group's
//   index in its list; every report line is tagged with its item's.
// - Without a pattern file each of the four reports is one line saying so.
#pragma once

#include <cstdint>
#include <string_view>

#include "reports/reports.h"

// Reports 17 to 20.
bool isAgentReport(int16_t number);
void reportAgents(const ReportRequest& r, int16_t sortMode);
void reportBrowsers(const ReportRequest& r, int16_t sortMode);
void reportSystems(const ReportRequest& r, int16_t sortMode);
void reportRobots(const ReportRequest& r, int16_t sortMode);

// Fills the classification cache of the log's agent column, once per load,
// by the process's classifier (or by `classifier`).
class AgentClassifier;
void classifyAgents(const EngineContext& log);
void classifyAgents(const EngineContext& log, const AgentClassifier& classifier);

// The item named `text` in agent report `number` (classifying first), or
// `fallback` when no item has that text and `fallback` is one; 0 when none.
int32_t agentItemOf(const EngineContext& log, int16_t number, std::string_view text, int32_t fallback);

// The item text that stands for every item of the robots report.
inline constexpr std::string_view allRobotsItem = "*";

// Adds (add) or removes every agent of the item to or from the filter; in
// the robots report `allRobotsItem` names every robot. Returns the number of
// agents edited, -1 when the report has no such item, agentFilterFull when
// a fixed symbol table has no room for the agents' names (then nothing is
// edited and the log has no error).
inline constexpr int32_t agentFilterFull = -2;
int32_t editAgentFilter(EngineContext& log, int16_t number, std::string_view text, int32_t fallback, bool add);
