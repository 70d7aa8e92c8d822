/*
 * Checks the reader and writer of tables of counts by their results alone. Each accepted layout is
 * a row of kGood whose text must read into exactly the expected CategoryTable. Each refused input
 * is a row of kBad whose text must give no table and exactly the given error text, so any change
 * to a message's wording breaks these tests. Further tests write tables and read them back
 * unchanged, check the looksLikeScores hint on refused files, and check the sentence in `layout`
 * that says how a file was read.
 */
#include "core/input/table_file.h"

#include <gtest/gtest.h>

using namespace dalvira::core;

namespace {

using Counts = std::vector<std::int64_t>;

// One accepted input, compared with what readTable makes of it.
struct GoodCase {
    // Shown by SCOPED_TRACE, so a failure inside the loop names the row that failed.
    const char* what;
    // The raw file content, bytes as a file on disk would hold them; std::string with an explicit
    // length keeps embedded NUL bytes.
    std::string text;
    // Built by aggregate initialisation as title, normal counts and abnormal counts, plus the from
    // and to ranges of grouped scores in the one case that has them; compared whole with
    // operator==.
    CategoryTable expected;
};

// One five-category table shared by most cases, so each layout is shown to reach the same result:
// category i holds kCtNormal[i] normal and kCtAbnormal[i] abnormal cases. The first category, for
// example, is the line "33,3" in the column layouts.
const Counts kCtNormal{33, 6, 6, 11, 2};
// The second line of counts in the row layouts, and the second column in the column layouts.
const Counts kCtAbnormal{3, 2, 2, 11, 33};

// clang-format off
const GoodCase kGood[] = {
    {"two rows", "33,6,6,11,2\n3,2,2,11,33\n", {"", kCtNormal, kCtAbnormal}},
    {"two rows, tabs, blanks, CRLF and a byte-order mark",
     "\xEF\xBB\xBF  33\t 6\t6\t11\t2 \r\n\r\n3\t2\t2\t11\t33\r\n",
     {"", kCtNormal, kCtAbnormal}},
    {"rows padded by a spreadsheet",
     "33,6,6,11,2,,,\n3,2,2,11,33,,,\n,,,\n",
     {"", kCtNormal, kCtAbnormal}},
    {"title then rows",
     "title,CT scans, 1982\n33,6,6,11,2\n3,2,2,11,33",
     {"CT scans, 1982", kCtNormal, kCtAbnormal}},
    {"columns with header",
     "normal,abnormal\n33,3\n6,2\n6,2\n11,11\n2,33\n",
     {"", kCtNormal, kCtAbnormal}},
    {"columns without header", "33,3\n6,2\n6,2\n11,11\n2,33\n", {"", kCtNormal, kCtAbnormal}},
    {"numbered columns in any order, TSV, title after header",
     "category\tnormal\tabnormal\nTitle\tMy "
     "study\n2\t6\t2\n1\t33\t3\n3\t6\t2\n5\t2\t33\n4\t11\t11\n",
     {"My study", kCtNormal, kCtAbnormal}},
    {"a missing category holds no cases",
     "category,normal,abnormal\n1,4,0\n3,0,5\n",
     {"", {4, 0, 0}, {0, 0, 5}}},
    {"two lines of two with a header are columns",
     "normal,abnormal\n5,1\n2,7\n",
     {"", {5, 2}, {1, 7}}},
    {"two lines of two, labelled as rows", "Normal,5,1\nabnormal,2,7\n", {"", {5, 1}, {2, 7}}},
    {"labelled rows in either order, under category names",
     ",low,medium,high\nabnormal,1,3,9\nnormal,8,4,2\n",
     {"", {8, 4, 2}, {1, 3, 9}}},
    {"three categories by rows under a header of names",
     "low,medium,high,highest\n8,4,2,1\n1,3,9,9\n",
     {"", {8, 4, 2, 1}, {1, 3, 9, 9}}},
    {"category lines named in the header, two of them",
     "title,binary test\ncategory,normal,abnormal\n1,40,5\n2,10,45\n",
     {"binary test", {40, 10}, {5, 45}}},
    {"quoted fields and leading zeros",
     "\"title\",\"a \"\"quoted\"\" one\"\nnormal,abnormal\n\"0033\",6\n3,0\n",
     {"a \"quoted\" one", {33, 3}, {6, 0}}},
    {"a quoted title padded by a spreadsheet",
     "title,\"CT, MR\",\n33,6,6,11,2\n3,2,2,11,33\n",
     {"CT, MR", kCtNormal, kCtAbnormal}},
    {"semicolons and CR line ends", "title;CT\r33;6;6;11;2\r3;2;2;11;33\r",
     {"CT", kCtNormal, kCtAbnormal}},
    {"UTF-16 with a byte-order mark, as spreadsheets save Unicode text",
     std::string("\xFF\xFE" "c\0" "a\0" "t\0" "e\0" "g\0" "o\0" "r\0" "y\0" "\t\0" "n\0" "o\0" "r\0" "m\0" "a\0" "l\0"
                 "\t\0" "a\0" "b\0" "n\0" "o\0" "r\0" "m\0" "a\0" "l\0" "\r\0\n\0" "1\0\t\0" "4\0\t\0" "0\0\r\0\n\0", 68),
     {"", {4}, {0}}},
    {"a Windows-1252 title", "title,Caf\xE9 \x96 2024\n33,6,6,11,2\n3,2,2,11,33\n",
     {"Caf\xC3\xA9 \xE2\x80\x93 2024", kCtNormal, kCtAbnormal}},
    {"the ranges of grouped scores",
     "category,normal,abnormal,from,to\n1,5,1,0.1,0.64\n2,1,5,0.85,1.2\n",
     {"", {5, 1}, {1, 5}, {0.1, 0.85}, {0.64, 1.2}}},
    {"a header read by its words, the groups in either order",
     "Abnormal cases,Normal cases\n3,33\n2,6\n2,6\n11,11\n33,2\n",
     {"", kCtNormal, kCtAbnormal}},
    {"a header's words anywhere in its cells, and a total checked and left out",
     "Rating category;No. of normal cases;Non-normal cases;Total\n1;5;2;7\n2;1;6;7\n",
     {"", {5, 1}, {2, 6}}},
    {"a total beside category lines, over exactly two lines",
     "category,normal,abnormal,total\n1,5,2,7\n2,1,6,7\n",
     {"", {5, 1}, {2, 6}}},
    {"rows labelled by their words, with a total at the end",
     ",low,medium,high,Total\nNormal cases,8,4,2,14\nAbnormal cases,1,3,9,13\n",
     {"", {8, 4, 2}, {1, 3, 9}}},
    {"rating names holding the group words name categories, not columns",
     "definitely normal,probably normal,possibly abnormal,probably abnormal,definitely abnormal\n"
     "33,6,6,11,2\n3,2,2,11,33\n",
     {"", kCtNormal, kCtAbnormal}},
    {"ten categories, largest counts",
     "9999,0,0,0,0,0,0,0,0,1\n0,0,0,0,0,0,0,0,0,9999\n",
     {"", {9999, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 9999}}},
};
// clang-format on

TEST(CategoryTable, ReadsEveryLayout) {
    // Every layout goes through the same single readTable call, which picks the layout from the
    // text alone, with no hint from the caller.
    for (const auto& c : kGood) {
        SCOPED_TRACE(c.what);
        const TableFileResult result = readTable(c.text);
        // ASSERT ends the test at the first unread case, so the dereference below never touches an
        // empty result; the reader's own error text is printed to show why it refused.
        ASSERT_TRUE(result.table) << result.error.text();
        // The whole table must match, title included, so a layout that reads the counts right but
        // keeps a header cell as the title still fails.
        EXPECT_EQ(*result.table, c.expected);
    }
}

struct BadCase {
    const char* what;
    std::string text;
    // Compared word for word, so it fixes the escaping and cutting of shown text, as in the
    // control-character case, and the wording of every hint.
    const char* message;
};

// clang-format off
const BadCase kBad[] = {
    {"a letter", "33,6,x,11,2\n3,2,2,11,33\n",
     "line 1, field 3: \"x\" is not a whole number from 0 to 9999"},
    {"a negative count", "\n33,6,6,11,2\n3,2,-2,11,33\n",
     "line 3, field 3: \"-2\" is not a whole number from 0 to 9999"},
    {"five digits", "33,6,6,11,2\n3,2,2,11,33333\n",
     "line 2, field 5: \"33333\" is not a whole number from 0 to 9999"},
    {"a decimal", "normal,abnormal\n1.5,2\n",
     "line 2, field 1: \"1.5\" is not a whole number from 0 to 9999"},
    {"an empty field inside a line", "33,,6\n3,2,2\n", "line 1, field 2: the field is empty"},
    {"one row only", "title,x\n33,6,6,11,2\n",
     "line 2: only one line of counts; a table needs the normal counts on one line and the "
     "abnormal counts on the next"},
    {"three rows", "1,2,3,4\n1,2,3,4\n1,2,3,4\n",
     "line 3: a table written by rows has two lines of counts, normal then abnormal"},
    {"rows of unequal length", "33,6,6,11,2\n3,2,2,11\n", "line 2: 4 fields where line 1 has 5"},
    {"an empty file", "", "no counts: the file holds no table"},
    {"only blanks and a header", " \n\ncategory,normal,abnormal\n\n",
     "no counts: the file holds no table"},
    {"eleven categories by rows", "1,1,1,1,1,1,1,1,1,1,1\n1,1,1,1,1,1,1,1,1,1,1\n",
     "line 1, field 11: more than ten categories"},
    {"eleven categories by columns", "1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n",
     "line 11: more than ten categories"},
    {"category out of range", "category,normal,abnormal\n0,1,1\n",
     "line 2, field 1: category 0 is not from 1 to 10"},
    {"category twice", "category,normal,abnormal\n1,1,1\n2,1,1\n1,3,3\n",
     "line 4, field 1: category 1 is already on line 2"},
    {"two titles", "title,a\ntitle,b\n1,2\n3,4\n", "line 2, field 1: a second title line"},
    {"a quote left open", "title,\"abc\n1,2\n3,4\n", "line 1: a quote is not closed"},
    {"a second line of names", "normal,abnormal\nn,a\n1,2\n",
     "line 2, field 1: \"n\" is not a whole number from 0 to 9999"},
    {"rows of three under a header of names, or category lines?",
     "low,medium,high\n8,4,2\n1,3,9\n",
     "line 2: two lines of 3 counts can be read two ways, as normal and abnormal rows or as one "
     "line per category; start the lines with \"normal\" and \"abnormal\", or put the header "
     "\"category,normal,abnormal\" above them"},
    {"category lines without a header, or rows?", "title,binary test\n1,40,5\n2,10,45\n",
     "line 2: two lines of 3 counts can be read two ways, as normal and abnormal rows or as one "
     "line per category; start the lines with \"normal\" and \"abnormal\", or put the header "
     "\"category,normal,abnormal\" above them"},
    {"a labelled row alone", "normal,1,2\n", "a line starts \"normal\" but none starts \"abnormal\""},
    {"text in a labelled table", "normal,1,2\nabnormal,2,1\nother,1,1\n",
     "line 3, field 1: \"other\" starts a line of a table labelled by rows, whose lines start "
     "\"normal\" or \"abnormal\""},
    {"control characters and long text are shown escaped and cut",
     "33,6\x1b[2J,6,11,2\n3,2,2,11,33\n",
     "line 1, field 2: \"6\\x1b[2J\" is not a whole number from 0 to 9999"},
    {"text after a quoted title", "title,\"a\",b\n1,2\n3,4\n5,6\n", "line 1, field 3: text follows the quoted title"},
    {"NUL bytes", std::string("1,2\0\0\0\0\0,3\n", 11), "the file holds NUL bytes, so it is not a text file"},
    {"over a megabyte", "1,2\n3,4\n" + std::string(1 << 20, '\n'),
     "the file is larger than 1 MB, too large for a table of counts"},
    {"an unknown column beside the counts", "normal,abnormal,notes\n5,1\n2,7\n",
     "line 1, field 3: the header names a column \"notes\", which a table does not have (its "
     "columns are category, normal, abnormal, from, to and total)"},
    {"a total that does not add up", "category,normal,abnormal,total\n1,5,2,7\n2,1,6,8\n",
     "line 3, field 4: the total \"8\" is not the sum of the counts, 7"},
    {"a row total that does not add up", ",a,b,c,total\nnormal,8,4,2,14\nabnormal,1,3,9,12\n",
     "line 3, field 5: the total \"12\" is not the sum of the counts, 13"},
    {"a cell naming two columns", "Normal,Abnormal,Total normal\n5,1,5\n",
     "line 1, field 3: \"Total normal\" names more than one column (normal and total)"},
    {"a column named twice", "category,normal,abnormal,Cut score\n1,5,1,1\n",
     "line 1, field 4: \"Cut score\" names the category column a second time (field 1)"},
    {"a field past the header's columns", "normal,abnormal\n5,1\n2,7,4\n",
     "line 3, field 3: a field beyond the 2 columns the header names"},
    {"\"from\" without \"to\"", "category,normal,abnormal,from\n1,5,1,0.5\n",
     "line 1, field 4: a column \"from\" needs a column \"to\" beside it"},
    {"a header that does not say which column is which",
     "negatives,positives\n33,3\n6,2\n6,2\n11,11\n2,33\n",
     "line 1: the header does not say which column holds the normal counts and which the "
     "abnormal; name them \"normal\" and \"abnormal\" (as in \"normal,abnormal\")"},
    {"a header of a status and a score over ten cases",
     "truth,rating\n0,1\n1,5\n0,2\n1,6\n0,3\n1,7\n0,4\n1,8\n0,5\n1,9\n",
     "line 1: the columns \"truth\" and \"rating\" look like a status and a score: a file of "
     "cases, not a table of counts"},
};
// clang-format on

TEST(CategoryTable, RefusesMalformedTextNamingLineAndField) {
    // Each refusal is checked both ways: no table may come back, and the message must be exact.
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.what);
        // The same entry point as the accepted cases, so each refusal also shows that no layout
        // reading accepted the text.
        const TableFileResult result = readTable(c.text);
        EXPECT_FALSE(result.table);
        EXPECT_EQ(result.error.text(), c.message);
    }
}

// Writes each table and reads the text back, requiring an equal table. The writer must therefore
// guard whatever the reader would split, trim or unquote: leading and trailing blanks, commas,
// semicolons, tabs, embedded quotes and a title that starts with a quote. The range values, down
// to 1e-9, must also be written precisely enough to compare equal.
TEST(CategoryTable, WrittenTablesReadBackIdentically) {
    // clang-format off
    const CategoryTable tables[] = {
        {"CT scans", kCtNormal, kCtAbnormal},
        {"", {0, 1}, {1, 0}},
        {"  blanks, commas, \"quotes\"\t", {9999, 0, 0, 0, 0, 0, 0, 0, 0, 1}, Counts(10, 7)},
        {"\"starts with a quote", {1, 2, 3}, {3, 2, 1}},
        {"title", {1, 2}, {3, 4}},
        {"semi;colon, ends with a comma,", {1}, {2}},
        {"ranges", {1, 2}, {3, 4}, {0.125, 1e-9}, {0.5, 12345.678}},
    };
    // clang-format on
    for (const auto& table : tables) {
        // Traced by title; the untitled table gives an empty trace label.
        SCOPED_TRACE(table.title);
        const std::string text = writeTable(table);
        const TableFileResult back = readTable(text);
        // The written text is printed beside the error, to show exactly what the reader could not
        // take back.
        ASSERT_TRUE(back.table) << back.error.text() << "\n" << text;
        EXPECT_EQ(*back.table, table);
    }
    // The exact form written: a title line, a header naming the columns, then one line per
    // category numbered from 1, normal count before abnormal. Here category 1 holds 33 normal and
    // 3 abnormal cases.
    EXPECT_EQ(writeTable({"CT", {33, 6}, {3, 2}}),
              "title,CT\ncategory,normal,abnormal\n1,33,3\n2,6,2\n");
    // A title is one line: a line break in it is written as a blank.
    EXPECT_EQ(readTable(writeTable({"two\nlines", {1, 2}, {2, 1}})).table->title, "two lines");
}

// looksLikeScores is a hint carried by a refused result: a file of cases, one status and one score
// per line, is told apart from a malformed table.
TEST(CategoryTable, SaysWhenARefusedFileLooksLikeCases) {
    // Fractional scores under a status and score header.
    EXPECT_TRUE(readTable("status,score\n1,0.5\n0,0.25\n").looksLikeScores);
    // Ten cases with whole-number ratings: the header alone tells them from a table.
    EXPECT_TRUE(readTable("truth,rating\n0,1\n1,5\n0,2\n1,6\n0,3\n1,7\n0,4\n1,8\n0,5\n1,9\n")
                    .looksLikeScores);
    // Twenty identical lines of status 1 and score 2 under the same header, so repeated cases
    // still raise the hint.
    std::string many = "status,score\n";
    for (int i = 0; i < 20; ++i)
        many += "1,2\n";
    // The hint is read on the result even though no table is expected.
    EXPECT_TRUE(readTable(many).looksLikeScores);
    // Counts with a letter among them are refused with the hint left false.
    EXPECT_FALSE(readTable("1,2,x\n3,4,5\n").looksLikeScores);
}

// `layout` is a sentence for the user on how the text was read. It lists header columns in the
// header's own order, as the case with abnormal first shows, and notes when a total was checked.
TEST(CategoryTable, SaysHowItWasRead) {
    // An unnamed local struct, so each case pairs its text with the expected sentence.
    const struct {
        std::string text;
        const char* layout;
    } cases[] = {
        {"Abnormal cases,Normal cases\n3,33\n2,6\n2,6\n",
         "columns named in the header: abnormal, normal"},
        {"category,normal,abnormal,from,to,total\n1,5,1,0,1,6\n",
         "columns named in the header: category, normal, abnormal, from, to, total (checked "
         "against the counts)"},
        {",a,b,c,total\nnormal,8,4,2,14\nabnormal,1,3,9,13\n",
         "rows labelled normal and abnormal, and a total (checked against the counts)"},
        {"33,6,6,11,2\n3,2,2,11,33\n", "two rows of counts, normal then abnormal"},
        {"1,33,3\n2,6,2\n3,6,2\n", "one line per category, unlabelled: category, normal, abnormal"},
    };
    // No trace here, so a failure is identified through the printed text instead.
    for (const auto& c : cases) {
        const TableFileResult result = readTable(c.text);
        // The text and the reader's error are printed together when a case is refused.
        ASSERT_TRUE(result.table) << c.text << result.error.text();
        // The sentence is compared exactly, so its punctuation and the order of the column names
        // are fixed by this test.
        EXPECT_EQ(result.layout, c.layout);
    }
}

} // namespace
