#pragma once

// The program's worked examples with the answers Calculate must give for them, read from
// tests/data/worked_examples.csv: the one copy the tests, the benchmarks and the scripts
// (through scripts/lib/worked_examples.sh) share. Plain C++, so the core's tests use it too.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dalvira::test {

struct WorkedExample {
    std::string name;
    // Counts as typed, cut score 1 first; the cut scores after the last one listed stay empty.
    std::vector<std::string> normal;
    std::vector<std::string> abnormal;
    // The texts shown for them: the row totals, the grand total, the total of each cut score
    // in use, and the four results.
    std::string normalTotal;
    std::string abnormalTotal;
    std::string total;
    std::vector<std::string> columnTotals;
    std::string area;
    std::string se;
    std::string z;
    std::string p;
};

namespace worked_examples_detail {

inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (separator != ' ' || !part.empty()) parts.push_back(part);
    return parts;
}

inline std::vector<WorkedExample> read(const char* path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error(std::string("cannot read the worked examples in ") + path);
    std::vector<WorkedExample> examples;
    std::string line;
    std::getline(file, line); // the header
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = split(line, ',');
        if (f.size() != 11)
            throw std::runtime_error(std::string(path) + ": 11 fields expected in: " + line);
        examples.push_back({f[0], split(f[1], ' '), split(f[2], ' '), f[3], f[4], f[5],
                            split(f[6], ' '), f[7], f[8], f[9], f[10]});
    }
    return examples;
}

} // namespace worked_examples_detail

// Counts as numbers, for the arithmetic that takes a table rather than typed fields.
inline std::vector<std::int64_t> numbers(const std::vector<std::string>& texts) {
    std::vector<std::int64_t> values;
    for (const std::string& text : texts)
        values.push_back(std::stoll(text));
    return values;
}

inline const std::vector<WorkedExample>& workedExamples() {
    static const std::vector<WorkedExample> all =
        worked_examples_detail::read(DALVIRA_WORKED_EXAMPLES_FILE);
    return all;
}

inline const WorkedExample& workedExample(std::string_view name) {
    for (const WorkedExample& example : workedExamples())
        if (example.name == name) return example;
    throw std::runtime_error("no worked example named " + std::string(name));
}

// Nine cut scores of 2521 cases.
inline const WorkedExample& firstExample() {
    return workedExample("first");
}

// Five cut scores, a test that separates well.
inline const WorkedExample& secondExample() {
    return workedExample("second");
}

} // namespace dalvira::test
