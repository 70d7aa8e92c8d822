#include "core/report/report_format.h"
#include "core/report/report_writing.h"
#include "core/report/score_report_format.h"
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"

#include <gtest/gtest.h>

using namespace dalvira::core;

namespace {

// A title or a name as it may come from outside: a Windows-1252 byte that is no UTF-8, a tab,
// an escape sequence that would clear a terminal, a line break.
const std::string kHostile = "Caf\xE9\t\x1b[2J\nend";
// A C1 control (CSI) in text that is UTF-8.
const std::string kC1 = "\xC3\xA9\xC2\x9B"
                        "end";

TEST(ReportWriting, OneRulePerMedium) {
    const struct {
        const char* medium;
        std::string written;
        std::string expected;
    } cases[] = {
        {"text", plainText(kHostile), "Caf\xC3\xA9\\t\\x1b[2J\\nend"},
        {"text, C1", plainText(kC1), "\xC3\xA9\\u009bend"},
        {"text, plain", plainText("CT scans, 1982"), "CT scans, 1982"},
        {"text, DEL", plainText("a\x7F"), "a\\x7f"},
        {"CSV", delimitedCell(kHostile, ','), "Caf\xC3\xA9\\t\\x1b[2J\\nend"},
        {"CSV, quoted", delimitedCell(" a, \"b\"", ','), "\" a, \"\"b\"\"\""},
        {"CSV, number", delimitedCell("0.25", ','), "0.25"},
        {"tab-separated", delimitedCell("a\tb\nc\x1b", '\t'), "a b c\\x1b"},
        {"JSON", jsonString(kHostile), "\"Caf\xC3\xA9\\u0009\\u001b[2J\\u000aend\""},
        {"JSON, C1", jsonString(kC1), "\"\xC3\xA9\\u009bend\""},
        {"JSON, quotes", jsonString("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\""},
        {"JSON, UTF-8 kept", jsonString("\xC3\xA9\xE2\x82\xAC"), "\"\xC3\xA9\xE2\x82\xAC\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.medium;
    EXPECT_TRUE(isUtf8("caf\xC3\xA9"));
    EXPECT_FALSE(isUtf8("caf\xE9"));
    EXPECT_FALSE(isUtf8("\xC0\xAF")); // overlong
    EXPECT_EQ(asUtf8("caf\xE9"), "caf\xC3\xA9");
}

// Whether a report may reach a terminal or a parser: valid UTF-8 and no control character but
// the line breaks (and the tabs of a tab-separated form) it is laid out with.
bool trustworthy(const std::string& text, bool tabs) {
    if (!isUtf8(text)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && !(tabs && c == '\t')) || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

TEST(ReportWriting, EveryWriterFollowsTheRule) {
    CountTexts fields;
    const char* normal[] = {"33", "6", "6", "11", "2"};
    const char* abnormal[] = {"3", "2", "2", "11", "33"};
    for (int k = 0; k < 5; ++k) {
        fields.normal[k + 1] = normal[k];
        fields.abnormal[k + 1] = abnormal[k];
    }
    AnalysisState state;
    ASSERT_FALSE(calculate(state, fields).stopped);
    const AnalysisReport report = buildReport(state, kHostile);
    const AreaComparison comparison =
        compareIndependent({0.8, 0.03, std::nullopt}, {0.7, 0.04, std::nullopt});
    const struct {
        const char* writer;
        std::string text;
        bool tabs;
    } written[] = {
        {"reportText", reportText(report), false},
        {"reportDelimited ','", reportDelimited(report, ','), false},
        {"reportDelimited tab", reportDelimited(report, '\t'), true},
        {"reportJson", reportJson(report), false},
        {"comparisonText", comparisonText(comparison, {kHostile, kC1}), false},
    };
    for (const auto& w : written) {
        EXPECT_TRUE(trustworthy(w.text, w.tabs)) << w.writer << "\n" << w.text;
        EXPECT_NE(w.text.find("Caf\xC3\xA9"), std::string::npos) << w.writer;
    }
}

} // namespace
