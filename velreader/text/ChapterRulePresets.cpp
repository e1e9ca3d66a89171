#include "velreader/text/ChapterRulePresets.h"

namespace ChapterRulePresets {

const std::vector<ChapterRulePreset>& all() {
    // A title is a short line: text after the number may follow, but no
    // sentence punctuation, so "第二回他回家了，……" stays body text.
    static const std::vector<ChapterRulePreset> presets = {
        {QStringLiteral("第X章/回/节/卷（中文或阿拉伯数字）"),
         QStringLiteral("^\\s*第[0-9０-９零〇一二两三四五六七八九十百千万]+[章回节卷集部篇话]"
                        "[^，。！？；,!?;]{0,40}$")},
        {QStringLiteral("Chapter 12"),
         QStringLiteral("^\\s*(?i:chapter)\\s*[0-9]+\\b[^。！？.!?]{0,60}$")},
        {QStringLiteral("001. 标题"),
         QStringLiteral("^\\s*[0-9０-９]{1,5}\\s*[.、．]\\s*[^，。！？；,!?;]{0,40}$")},
        {QStringLiteral("【标题】"), QStringLiteral("^\\s*【[^】]{1,40}】\\s*$")},
    };
    return presets;
}

}  // namespace ChapterRulePresets
