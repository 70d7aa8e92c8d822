/*
 * Assembles each report as a document of sections: an optional section of what was read, then the
 * analysis sections made by reportSection, scoreSection, comparisonSection or studySection.
 * Category ranges are put in front of a table's analysis. Parts are nested under sections of their
 * own so each test or part keeps its own block. Nothing is written here; a writer from
 * report_writers.h takes the result.
 */
#include "core/report/reports.h"

#include "core/report/reader_study_format.h"
#include "core/report/report_format.h"
#include "core/text/number_text.h"

namespace dalvira::core {
namespace {

// The scores each category spans, when the table has them: "1: 0.1 to 0.64; 2: 0.7".
std::optional<Value> rangesValue(const CategoryTable& table) {
    // Ranges are given only when there is one from-score per category; an empty or mismatched
    // table gives none. The `to` list is read at the same indices as `from`.
    if (table.from.empty() || table.from.size() != table.normal.size()) return std::nullopt;
    DatumList ranges;
    std::string text;
    for (std::size_t k = 0; k < table.from.size(); ++k) {
        ranges.emplace_back(
            DatumList{Datum(table.from[k], Quantity::Units), Datum(table.to[k], Quantity::Units)});
        const std::string from = quantityText(table.from[k], Quantity::Units);
        const std::string to = quantityText(table.to[k], Quantity::Units);
        // Categories are numbered from 1, and a range collapses to one score when its two ends
        // format alike: from 0.7 to 0.7 reads "2: 0.7".
        text += (k ? "; " : "") + integerText(static_cast<std::int64_t>(k + 1)) + ": " +
                (from == to ? from : from + " to " + to);
    }
    return Value{"category_ranges", "Scores by category", std::move(ranges), text};
}

// The ranges, when there are any, over the table's report.
Section rangedReport(const AnalysisReport& report, const std::string& title = {},
                     const MarkerFindings* marker = nullptr) {
    Section s{"", title};
    s.csvBlock = true;
    s.labelWidth = 30;
    // The ranges go first, so they come above the table's analysis.
    if (auto ranges = rangesValue(report.table)) s.add(std::move(*ranges));
    s.add(reportSection(report, marker));
    return s;
}

} // namespace

Section sourceSection(const std::vector<SourceField>& fields, const std::string& heading) {
    Section s{"source", heading, false, "source_"};
    s.labelWidth = 22;
    // The counts of what was read are numbers for machines.
    const auto isCount = [](const std::string& key) {
        // Only these three keys are turned into integers; std::stoll throws when such a value does
        // not start with a number.
        return key == "n_normal" || key == "n_abnormal" || key == "lines_skipped";
    };
    for (const SourceField& f : fields)
        s.add(Value{f.key, f.label,
                    isCount(f.key) ? Datum(std::int64_t{std::stoll(f.value)}) : Datum(f.value)});
    return s;
}

std::vector<Section> tableSections(const AnalysisReport& report,
                                   const std::optional<Section>& source,
                                   const OneTestExtras& extras) {
    std::vector<Section> sections;
    if (source) sections.push_back(*source);
    sections.push_back(rangedReport(report, {}, extras.marker));
    return sections;
}

Document reportTable(const AnalysisReport& report, const std::optional<Section>& source,
                     const OneTestExtras& extras) {
    return tableSections(report, source, extras);
}

Document reportScores(const Section& source, const ScoreAnalysis& ungrouped,
                      const GroupedScores& grouped, const OneTestExtras& extras) {
    Section scores{"ungrouped", "Ungrouped scores"};
    scores.csvBlock = true;
    scores.add(scoreSection(ungrouped, extras.marker, extras.allThresholds));
    // With a grouped analysis, its report follows under a title that counts its categories.
    if (grouped.report)
        return {source, std::move(scores),
                rangedReport(*grouped.report, "Grouped into " +
                                                  integerText(grouped.report->table.categories()) +
                                                  " categories")};
    // With no grouped analysis, this untitled section carries what is left for each medium: the
    // ranges for JSON only, a missing "grouped" value for JSON, and the reason as a value for
    // machines and as a note for people.
    Section none;
    none.csvBlock = true;
    if (grouped.table)
        if (auto ranges = rangesValue(*grouped.table)) {
            ranges->media = kJson;
            none.add(std::move(*ranges));
        }
    none.add(Value{"grouped", "", Missing{}, {}, kJson});
    none.add(Value{"grouped_note", "", grouped.note, {}, kMachines});
    none.add(Note{grouped.note});
    return {source, std::move(scores), std::move(none)};
}

Document reportComparison(const AreaComparison& comparison,
                          const std::array<ComparedTest, 2>& tests,
                          const std::optional<Section>& source) {
    Document document;
    if (source) document.push_back(*source);
    document.push_back(comparisonSection(comparison, {tests[0].name, tests[1].name}));
    // Each test's own sections are nested under "first" or "second", so keys repeated in both
    // tests stay apart.
    for (std::size_t t = 0; t < 2; ++t) {
        Section side{t == 0 ? "first" : "second", tests[t].name};
        side.csvBlock = true;
        for (const Section& section : tests[t].sections)
            side.add(section);
        document.push_back(std::move(side));
    }
    return document;
}

Document reportReaderStudy(const ReaderStudyAnalysis& analysis,
                           const std::vector<SourceField>& source) {
    Document document;
    // A study with no source fields gets no source section.
    if (!source.empty()) document.push_back(studySourceSection(source));
    document.push_back(studySection(analysis, source));
    return document;
}

} // namespace dalvira::core
