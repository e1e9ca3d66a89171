#pragma once

#include <QString>

#include <vector>

// Chapter rules for the common shapes of titles, offered beside the
// built-in rule (which stays the default): each a regular expression for
// RuleScanner.
struct ChapterRulePreset {
    QString name;  // what the user chooses
    QString rule;
};

namespace ChapterRulePresets {

// In menu order: 第X章/回/节/卷 with numbers of any length, "Chapter 12",
// "001.", 【…】.
const std::vector<ChapterRulePreset>& all();

}  // namespace ChapterRulePresets
