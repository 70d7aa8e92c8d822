#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dalvira::core {

// A file of cases as read, before any column has been given a meaning: one row per non-blank
// line, split at tabs when the first line holds one and at commas otherwise.
struct ScoreSheet {
    struct Row {
        int line = 0; // 1-based line number in the file, for messages
        std::vector<std::string> cells;
    };
    char delimiter = ',';
    std::vector<std::string> header; // empty when the first line already holds a case
    std::vector<Row> rows;

    // The widest row (or header), so that every column can be offered.
    int columnCount() const;
};

ScoreSheet readScoreSheet(std::string_view text);

// Which column holds what the user means to analyse.
struct ScoreChoice {
    int statusColumn = 0;
    int scoreColumn = 1;
    std::string abnormalValue;
    std::string normalValue;
    bool higherIsAbnormal = true;
};

// Columns named like a status (status, class, group, truth) and a score (score, rating,
// value), else the first two columns.
void guessColumns(const ScoreSheet& sheet, ScoreChoice& choice);

// The distinct non-blank texts of a column, in the order they first appear.
std::vector<std::string> columnValues(const ScoreSheet& sheet, int column);

// Picks the abnormal and the normal status among `values` by the usual words and codes
// (abnormal/normal, 1/0, yes/no, positive/negative...), else the last and first in sort order.
void guessStatusValues(const std::vector<std::string>& values, ScoreChoice& choice);

struct ScoreCases {
    std::vector<double> normal;
    std::vector<double> abnormal;
    // Lines without a finite number in the score column or with a status that is neither
    // of the two chosen values.
    std::vector<int> unreadableLines;
};

ScoreCases readCases(const ScoreSheet& sheet, const ScoreChoice& choice);

// The number at the whole of `text` (blanks around it allowed), when it is a finite one.
bool parseScore(std::string_view text, double& value);

} // namespace dalvira::core
