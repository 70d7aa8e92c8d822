/*
 * Builds report documents from sections of values, tables, nested groups and bullet lists, then
 * checks, string for string, what documentText writes for the same document as aligned text, CSV
 * and JSON. It also checks how quantityText prints a number of each Quantity. sample() feeds the
 * three format tests, so a change to it moves all three expectations at once. The last two tests
 * build their own sections to pin down lazy row making, the row sample shown to people, and which
 * medium each item reaches.
 */
#include "core/report/report_document.h"
#include "core/report/report_writers.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvira::core {
namespace {

// A small report holding every kind of item: values of each datum (one missing, one for people
// only, one for machines only), a nested group, a table with a missing interval, both lists.
Document sample() {
    // The escape byte in this title comes back in the text as the four printable characters \x1b,
    // so it is not written raw.
    Section top{"", "Report: \x1b title"};
    top.add(Value{"n", "Cases", std::int64_t{12}});
    top.add(Value{"area", "Area", Datum(0.83291, Quantity::Rate)});
    top.add(Value{"z", "z", Datum(2.5, Quantity::Statistic)});
    top.add(Value{"p", "p", Datum(0.00001, Quantity::P)});
    // Missing carries a reason: text and CSV print "not defined", while JSON prints null.
    top.add(Value{"se", "SE", Missing{"not defined"}});
    // An empty key keeps this value out of CSV and JSON, so it shows only in the text.
    top.add(Value{"", "Both", Datum("a and b"), {}});
    // An empty label keeps this interval out of the text; CSV writes it as two fields, ci,0.1,0.9,
    // and JSON as [0.1, 0.9].
    top.add(Value{"ci", "", Interval{0.1, 0.9}});
    // The lone 0xE9 byte comes out of all three writers as the UTF-8 é.
    top.add(Value{"name", "Name", Datum(std::string("caf\xe9"))});
    // With media kJson this record appears only in JSON, on one line, as an object whose Missing
    // member is null.
    top.add(Value{"levels",
                  "",
                  Record{{"level", "", Datum(0.8, Quantity::Rate)}, {"threshold", "", Missing{}}},
                  {},
                  kJson});
    // Rows come from the lambda by index on demand: row 0 has a missing interval, and row 1 has a
    // label "2 *" that only the text shows in place of the number, since CSV and JSON still write
    // 2. The ci95 column, marked true, splits into ci95_low and ci95_high in CSV.
    Table table{"rows", "By row", {{"cut", "Cut"}, {"ci95", "95% CI", true}}, 2, [](std::size_t i) {
                    return Row{{Datum(static_cast<std::int64_t>(i + 1)),
                                i ? std::optional<std::string>("2 *") : std::nullopt},
                               {i ? Datum(Interval{0.25, 0.5}) : Datum(Missing{"none"})}};
                }};
    top.add(table);
    // The "fit_" prefix goes before each key of this group in CSV (fit_a), while JSON nests it
    // under "fit".
    Section group{"fit", "Fit", true, "fit_"};
    group.add(Value{"a", "a", Datum(1.25, Quantity::Rate)});
    top.add(group);
    top.add(Bullets{Bullets::Kind::Methods, "methods", "Methods", {"One rule."}});
    top.add(Bullets{Bullets::Kind::Warnings, "warnings", "Warnings", {"Look."}});
    // Being first in the document it is written first in every format; a labelWidth of 12 starts
    // its values at column 12 ("Lines" plus seven spaces).
    Section source{"source", "Read from", false, "source_"};
    source.labelWidth = 12;
    source.add(Value{"lines", "Lines", std::int64_t{3}});
    return {source, top};
}

// Labels are padded to the longest label plus three spaces, so "Cases" (5) starts values at column
// 8. Warnings move ahead of the table though added after it, while methods stay last. In the table
// the first column is left-aligned, the other right-aligned to its widest cell, two spaces apart.
TEST(ReportDocument, TextIsAlignedWithWarningsBeforeTheTables) {
    EXPECT_EQ(documentText(sample(), ReportFormat::Text), "Read from\n\n"
                                                          "Lines       3\n"
                                                          "\n"
                                                          "Report: \\x1b title\n\n"
                                                          "Cases   12\n"
                                                          "Area    .8329\n"
                                                          "z       2.500\n"
                                                          "p       < .0001\n"
                                                          "SE      not defined\n"
                                                          "Both    a and b\n"
                                                          "Name    caf\u00e9\n"
                                                          "\n"
                                                          "Warnings\n"
                                                          "- Look.\n"
                                                          "\n"
                                                          "By row\n"
                                                          "Cut          95% CI\n"
                                                          "1              none\n"
                                                          "2 *  .2500 to .5000\n"
                                                          "\n"
                                                          "Fit\n"
                                                          "a   1.2500\n"
                                                          "\n"
                                                          "Methods\n"
                                                          "- One rule.\n");
}

// CSV writes one key,value line per value with numbers at full precision (0.83291, 1e-05) and
// bullets as key,item. Then come a blank line and each table headed by its column keys; a missing
// interval fills both halves with none.
TEST(ReportDocument, CsvPrefixesGroupsAndPutsTablesLast) {
    EXPECT_EQ(documentText(sample(), ReportFormat::Csv), "source_lines,3\n"
                                                         "n,12\n"
                                                         "area,0.83291\n"
                                                         "z,2.5\n"
                                                         "p,1e-05\n"
                                                         "se,not defined\n"
                                                         "ci,0.1,0.9\n"
                                                         "name,caf\u00e9\n"
                                                         "fit_a,1.25\n"
                                                         "methods,One rule.\n"
                                                         "warnings,Look.\n"
                                                         "\n"
                                                         "cut,ci95_low,ci95_high\n"
                                                         "1,none,none\n"
                                                         "2,0.25,0.5\n");
}

// JSON keeps document order, writes the empty-keyed root section's values at top level, and nests
// keyed sections as objects. Missing becomes null and intervals two-element arrays.
TEST(ReportDocument, JsonNestsTypedValues) {
    EXPECT_EQ(documentText(sample(), ReportFormat::Json),
              "{\n"
              "  \"source\": {\n"
              "    \"lines\": 3\n"
              "  },\n"
              "  \"n\": 12,\n"
              "  \"area\": 0.83291,\n"
              "  \"z\": 2.5,\n"
              "  \"p\": 1e-05,\n"
              "  \"se\": null,\n"
              "  \"ci\": [0.1, 0.9],\n"
              "  \"name\": \"caf\u00e9\",\n"
              "  \"levels\": {\"level\": 0.8, \"threshold\": null},\n"
              "  \"rows\": [\n"
              "    {\n"
              "      \"cut\": 1,\n"
              "      \"ci95\": null\n"
              "    },\n"
              "    {\n"
              "      \"cut\": 2,\n"
              "      \"ci95\": [0.25, 0.5]\n"
              "    }\n"
              "  ],\n"
              "  \"fit\": {\n"
              "    \"a\": 1.25\n"
              "  },\n"
              "  \"methods\": [\"One rule.\"],\n"
              "  \"warnings\": [\"Look.\"]\n"
              "}\n");
}

// Rate and P use four decimals, Statistic three, Units the shortest form. Rate drops a leading
// zero below 1 (.0560) but Statistic keeps it (0.000), and P under .0001 prints as "< .0001".
TEST(ReportDocument, OneTextPerQuantity) {
    struct Case {
        double value;
        Quantity quantity;
        const char* text;
    };
    // Streaming the value after a failed check names the failing case.
    for (const Case& c :
         {Case{0.056, Quantity::Rate, ".0560"}, Case{0.0, Quantity::Statistic, "0.000"},
          Case{-1.2345, Quantity::Statistic, "-1.234"}, Case{1.0, Quantity::P, "1.0000"},
          Case{0.00004, Quantity::P, "< .0001"}, Case{2.5, Quantity::Units, "2.5"}})
        EXPECT_EQ(quantityText(c.value, c.quantity), c.text) << c.value;
}

TEST(ReportDocument, RowsAreMadeOnlyWhenWrittenAndPeopleReadTheSampleGiven) {
    std::size_t made = 0;
    Section s{"", ""};
    Table t{"rows", "", {{"i", "i"}}, 1000, [&made](std::size_t i) {
                ++made;
                return Row{{Datum(static_cast<std::int64_t>(i))}};
            }};
    // Text shows only rows 0 and 999 of the thousand, so the generator runs twice, and the column
    // pads to the width of "999".
    t.rowsForPeople = std::vector<std::size_t>{0, 999};
    // Each JSON row then sits on one line, which the find below relies on.
    t.inlineJsonRows = true;
    s.add(t);
    // Adding the table made no rows; rows are made only when a writer asks for them.
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(documentText({s}, ReportFormat::Text), "i  \n0  \n999\n");
    EXPECT_EQ(made, 2u);
    const std::string json = documentText({s}, ReportFormat::Json);
    // Only the last row and the closing brackets are checked, so earlier rows may be laid out in
    // any way.
    EXPECT_NE(json.find("\n    {\"i\": 999}\n  ]\n}\n"), std::string::npos);
}

// Where people and machines lay a thing out apart, each reads only its own: a table is for the
// media it names, and a section with nothing for people leaves no trace in the text, not even an
// empty line.
TEST(ReportDocument, EachMediumReadsOnlyWhatIsForIt) {
    // With no title or labels nothing here is for people: the text has no trace of it, while CSV
    // prefixes its key with source_ and JSON nests it.
    Section source{"source", "", false, "source_"};
    source.add(Value{"file", "", Datum("a.csv")});
    Section top{"study", "Study"};
    top.add(Value{"n", "Cases", std::int64_t{4}});
    // Builds a one-row, one-column table keyed and headed by the arguments, written only to the
    // given media.
    const auto table = [](const char* key, const char* header, unsigned media) {
        Table t{key, "", {{key, header}}, 1, [](std::size_t) { return Row{{Datum("x")}}; }};
        t.inlineJsonRows = true;
        t.media = media;
        return t;
    };
    // Its header "For people" sets the column width, padding x to 10 characters.
    top.add(table("people", "For people", kText));
    top.add(table("json", "", kJson));
    Section machines{"counts", "", false, "counts_"};
    machines.add(Value{"k", "", std::int64_t{2}});
    top.add(machines);
    top.add(table("csv", "", kCsv));
    const Document document = {source, top};
    // Only the titled section, its labelled value and the kText table appear; the untitled table
    // has no title line, so its header follows the blank line directly.
    EXPECT_EQ(documentText(document, ReportFormat::Text), "Study\n\n"
                                                          "Cases   4\n"
                                                          "\n"
                                                          "For people\n"
                                                          "x         \n");
    // Only the kCsv table follows the values, headed by its column key.
    EXPECT_EQ(documentText(document, ReportFormat::Csv), "source_file,a.csv\n"
                                                         "n,4\n"
                                                         "counts_k,2\n"
                                                         "\n"
                                                         "csv\n"
                                                         "x\n");
    // Because study has a key, its values nest under "study"; only the kJson table appears, with
    // its row inline.
    EXPECT_EQ(documentText(document, ReportFormat::Json), "{\n"
                                                          "  \"source\": {\n"
                                                          "    \"file\": \"a.csv\"\n"
                                                          "  },\n"
                                                          "  \"study\": {\n"
                                                          "    \"n\": 4,\n"
                                                          "    \"json\": [\n"
                                                          "      {\"json\": \"x\"}\n"
                                                          "    ],\n"
                                                          "    \"counts\": {\n"
                                                          "      \"k\": 2\n"
                                                          "    }\n"
                                                          "  }\n"
                                                          "}\n");
}

} // namespace
} // namespace dalvira::core
