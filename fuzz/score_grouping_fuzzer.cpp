// libFuzzer target: a file of scored cases, read, guessed and grouped. The first byte picks the
// number of categories and the direction of the scores; the rest is the file. Whatever the
// bytes, the categories must come out in order, hold every case read, and never split a tie; and
// the file read once, looked over and its cases taken together, must give the same cases.
#include "core/input/score_import.h"
#include "core/stats/score_grouping.h"
#include "core/stats/table_area.h"
#include "fuzz/require.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace dalvira::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int groups = data[0] % 12; // 0..11: outside 5..10 too
    const bool higher = (data[0] & 0x80) == 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    ByteSource first(text);
    const ScoreSheet sheet = surveyScores(first);
    if (!sheet.error.empty()) return 0;
    ImportDecision decision = decideImport(sheet, {});
    if (!decision.decided()) return 0;
    ImportChoice& choice = decision.choice;
    require(choice.scores.size() == 1 && choice.status != choice.scores[0]);
    require(choice.abnormal != choice.normal);
    choice.higherIsAbnormal = higher;
    ByteSource second(text);
    const ScoreCases read = readScoreCases(second, sheet, choice);
    require(read.error.empty() && read.columns.size() == 1);
    // Every line of cases is read or left out, none twice.
    require(read.casesRead() + read.linesSkipped == sheet.dataLines);
    const ScoreCases::Scores& cases = read.columns[0];
    // Looked over and read in one reading, the file gives the same choice and the same cases.
    ByteSource once(text);
    const SurveyedCases both = surveyAndReadScores(once, {});
    require(both.sheet.error.empty() && both.sheet.dataLines == sheet.dataLines);
    require(both.readWith && readsAlike(*both.readWith, choice));
    require(both.cases.columns.size() == 1 && both.cases.columns[0].normal == cases.normal &&
            both.cases.columns[0].abnormal == cases.abnormal &&
            both.cases.linesSkipped == read.linesSkipped);

    const CategoryTable table = groupScores(cases.normal, cases.abnormal, groups, higher);
    const int distinct = distinctScores(cases.normal, cases.abnormal);
    const int expected = distinct <= 10 ? distinct : std::clamp(groups, 5, 10);
    require(static_cast<int>(table.categories()) == expected);
    require(table.from.size() == table.categories() && table.to.size() == table.categories());

    for (std::size_t i = 0; i < table.categories(); ++i) {
        const double lowest = table.from[i], highest = table.to[i];
        require(lowest <= highest && table.normal[i] + table.abnormal[i] > 0);
        if (i > 0) {
            // Ranges strictly apart, most normal first: no tied score can sit in two.
            require(higher ? table.to[i - 1] < lowest : table.from[i - 1] > highest);
        }
        const auto within = [&](const std::vector<double>& scores) {
            return std::count_if(scores.begin(), scores.end(),
                                 [&](double s) { return s >= lowest && s <= highest; });
        };
        require(within(cases.normal) == table.normal[i] &&
                within(cases.abnormal) == table.abnormal[i]);
    }
    const std::int64_t nN = table.normalCases(), nA = table.abnormalCases();
    require(nN == static_cast<std::int64_t>(cases.normal.size()));
    require(nA == static_cast<std::int64_t>(cases.abnormal.size()));

    const auto area = mannWhitneyArea(cases.normal, cases.abnormal, higher);
    require(area.has_value() == (nN > 0 && nA > 0));
    if (area) {
        require(*area >= 0 && *area <= 1);
        const auto grouped = trapezoidalArea(table);
        require(grouped && *grouped >= 0 && *grouped <= 1);
        // Grouping the values as they are loses nothing.
        if (distinct <= 10) require(std::fabs(*grouped - *area) < 1e-9);
    }
    return 0;
}
