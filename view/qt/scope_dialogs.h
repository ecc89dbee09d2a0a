// The dialogs of the record scope and pattern commands: Date Range (two date
// fields bounded by the log's first and last day) and Add to Filter (one
// R:ITEM text). Each returns nullopt when it was cancelled.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "view/view_model.h"

std::optional<DayRange> runDateRangeDialog(QWidget* parent, const DayRange& shown, const DayRange& bounds);
std::optional<std::string> runFilterPatternDialog(QWidget* parent);
