/*
 * Writes a report Document in one of three forms through one DocumentWriter interface: write is
 * called once for each top-level section, in order, and finish is called once at the end.
 * TextWriter writes only what people read, in a fixed order: the section's values, then notes,
 * warnings, tables and subsections, and methods last. CsvWriter writes name/value rows with
 * accumulated prefixes, then each table after an empty line. JsonWriter nests keyed sections as
 * objects inside one object that it opens when built and closes in finish. datumText, textHeader,
 * textRows and textLines give the people's text that the windows also use.
 */
#include "core/report/report_writers.h"

#include "core/report/report_writing.h"
#include "core/text/number_text.h"

#include <sstream>

namespace dalvira::core {
namespace {

// Combines lambdas into one visitor so std::visit can take one lambda per alternative; the
// deduction guide lets it be built from the lambdas alone.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// A value reaches people only with a label and the text medium. A keyed value with an empty label
// is for machines.
bool forPeople(const Value& v) {
    return !v.label.empty() && (v.media & kText) != 0;
}

// Whether people read anything of a section: one for machines alone writes nothing, not even
// the empty line that would set it apart.
bool readByPeople(const Section& s) {
    // A title alone is enough; otherwise one item people read is enough, and subsections are
    // checked recursively.
    if (!s.title.empty()) return true;
    for (const Item& item : s.items) {
        const bool read = std::visit(Overloaded{
                                         [](const Value& v) { return forPeople(v); },
                                         [](const Table& t) { return (t.media & kText) != 0; },
                                         [](const Bullets& b) { return !b.items.empty(); },
                                         [](const Note&) { return true; },
                                         [](const Section& sub) { return readByPeople(sub); },
                                     },
                                     item);
        if (read) return true;
    }
    return false;
}

std::string intervalText(const Interval& ci) {
    return quantityText(ci.low, Quantity::Rate) + " to " + quantityText(ci.high, Quantity::Rate);
}

// --- Text -------------------------------------------------------------------------------------

class TextWriter : public DocumentWriter {
public:
    explicit TextWriter(std::ostream& out) : out_(out) {}
    // Sections with nothing for people are skipped entirely. The empty line between sections comes
    // only before the second and later sections actually written, so a skipped section leaves no
    // gap.
    void write(const Section& section) override {
        if (!readByPeople(section)) return;
        if (wrote_) out_ << '\n';
        wrote_ = true;
        writeSection(section);
    }
    void finish() override {}

private:
    // Blocks (the values, a note, a list, a table, a subsection) apart by an empty line.
    void startBlock(bool& first) {
        // The first block follows the heading with no extra empty line, since a top heading
        // already ends with one. Each later block is set off by one empty line.
        if (!first) out_ << '\n';
        first = false;
    }

    void writeSection(const Section& s) {
        // A top heading is followed by an empty line and a subheading by none, so a subsection's
        // lines sit right under its heading.
        if (!s.title.empty()) out_ << plainText(s.title) << (s.subheading ? "\n" : "\n\n");
        bool first = true;
        // All of the section's own people values form one aligned block, wherever they sit among
        // the items.
        if (const auto lines = textLines(s); !lines.empty()) {
            startBlock(first);
            writeLines(s, lines);
        }
        // What people read before any table: the sentences, then the warnings.
        for (const Item& item : s.items)
            if (const auto* note = std::get_if<Note>(&item)) {
                startBlock(first);
                out_ << note->text << '\n';
            }
        const auto bullets = [&](const Bullets& b) {
            if (b.items.empty()) return;
            startBlock(first);
            out_ << b.title << '\n';
            for (const std::string& item : b.items)
                out_ << "- " << item << '\n';
        };
        // Warnings come before any table and methods after all tables and subsections, whatever
        // their place in items. A list with no items writes nothing, not even its empty line.
        for (const Item& item : s.items)
            if (const auto* b = std::get_if<Bullets>(&item);
                b && b->kind == Bullets::Kind::Warnings)
                bullets(*b);
        // Tables and subsections keep their relative order from items.
        for (const Item& item : s.items) {
            if (const auto* table = std::get_if<Table>(&item); table && (table->media & kText)) {
                startBlock(first);
                writeTable(*table);
            } else if (const auto* sub = std::get_if<Section>(&item); sub && readByPeople(*sub)) {
                startBlock(first);
                writeSection(*sub);
            }
        }
        for (const Item& item : s.items)
            if (const auto* b = std::get_if<Bullets>(&item); b && b->kind == Bullets::Kind::Methods)
                bullets(*b);
    }

    void writeLines(const Section& s, const std::vector<ReportLine>& lines) {
        // With no set width, the lines are aligned by alignedLines. With a width, each label is
        // padded to it but always keeps at least two spaces before its value; e.g. width 10 and
        // the label "Thresholds" (10 characters) give 12.
        if (s.labelWidth == 0) {
            out_ << alignedLines(lines);
            return;
        }
        for (const ReportLine& line : lines) {
            std::string label = plainText(line.label);
            label.resize(std::max(label.size() + 2, s.labelWidth), ' ');
            out_ << label << plainText(line.value) << '\n';
        }
    }

    void writeTable(const Table& t) {
        if (!t.caption.empty()) out_ << t.caption << '\n';
        out_ << alignedTable(textHeader(t), textRows(t));
    }

    std::ostream& out_;
    bool wrote_ = false;
};

// --- CSV ----------------------------------------------------------------------------------------

void appendCells(std::vector<std::string>& cells, const Datum& d, std::size_t missingWidth) {
    // Numbers go out in full precision. A Missing fills missingWidth cells with its reason, so an
    // interval column's two cells stay in step with the header's _low and _high. Lists and records
    // flatten into one cell per item, each with width 1; e.g. four thresholds become four cells
    // after the name.
    std::visit(Overloaded{
                   [&](const Missing& m) { cells.insert(cells.end(), missingWidth, m.reason); },
                   [&](bool b) { cells.push_back(b ? "true" : "false"); },
                   [&](std::int64_t v) { cells.push_back(integerText(v)); },
                   [&](const Number& n) { cells.push_back(fullPrecision(n.value)); },
                   [&](const std::string& s) { cells.push_back(s); },
                   [&](const Interval& ci) {
                       cells.push_back(fullPrecision(ci.low));
                       cells.push_back(fullPrecision(ci.high));
                   },
                   [&](const Ratio& r) { cells.push_back(ratioText(r, true)); },
                   [&](const DatumList& list) {
                       for (const Datum& item : list)
                           appendCells(cells, item, 1);
                   },
                   [&](const Record& record) {
                       for (const Value& v : record)
                           appendCells(cells, v.datum, 1);
                   },
               },
               d.kind);
}

class CsvWriter : public DocumentWriter {
public:
    CsvWriter(std::ostream& out, char separator) : out_(out), separator_(separator) {}
    // Top-level sections start with no prefix.
    void write(const Section& section) override { writeSection(section, ""); }
    void finish() override {}

private:
    void line(const std::vector<std::string>& cells) {
        out_ << delimitedLine(cells, separator_);
        // Anything written clears blank_, so the next table or block gets its empty line.
        blank_ = false;
    }
    void emptyLine() {
        // Never two empty lines in a row, and none at the very start, since blank_ begins true.
        if (blank_) return;
        out_ << '\n';
        blank_ = true;
    }

    // The values and lists as name/value rows in order, the tables after them.
    void writeSection(const Section& s, const std::string& outer) {
        // A csvBlock section begins after an empty line. Prefixes accumulate down the nesting;
        // e.g. "a" under a section with prefix "binormal_" and an empty outer prefix is written as
        // binormal_a.
        if (s.csvBlock) emptyLine();
        const std::string prefix = outer + s.csvPrefix;
        for (const Item& item : s.items) {
            if (const auto* v = std::get_if<Value>(&item)) {
                // Unkeyed values are for people, and values kept from CSV by their media are
                // skipped.
                if (v->key.empty() || (v->media & kCsv) == 0) continue;
                std::vector<std::string> cells{prefix + v->key};
                appendCells(cells, v->datum, 1);
                line(cells);
            } else if (const auto* b = std::get_if<Bullets>(&item)) {
                // Bullets are always written for machines, even when empty: then the row holds
                // only the key.
                std::vector<std::string> cells{prefix + b->key};
                cells.insert(cells.end(), b->items.begin(), b->items.end());
                line(cells);
            } else if (const auto* sub = std::get_if<Section>(&item)) {
                // A subsection writes its values and then its own tables in this call, so its
                // tables come before the parent's later values and the parent's tables.
                writeSection(*sub, prefix);
            }
        }
        for (const Item& item : s.items)
            if (const auto* table = std::get_if<Table>(&item); table && (table->media & kCsv))
                writeTable(*table);
    }

    void writeTable(const Table& t) {
        // Each table starts after one empty line, and an interval column gives two header names.
        // Rows are made through t.row and written one at a time, so the whole table is never held.
        emptyLine();
        std::vector<std::string> header;
        for (const Column& c : t.columns) {
            if (c.interval)
                header.insert(header.end(), {c.key + "_low", c.key + "_high"});
            else
                header.push_back(c.key);
        }
        line(header);
        for (std::size_t i = 0; i < t.rows; ++i) {
            const Row row = t.row(i);
            std::vector<std::string> cells;
            // The column's interval flag decides how many cells a Missing fills: two for an
            // interval column, one otherwise.
            for (std::size_t c = 0; c < row.size(); ++c)
                appendCells(cells, row[c].datum,
                            c < t.columns.size() && t.columns[c].interval ? 2 : 1);
            line(cells);
        }
    }

    std::ostream& out_;
    char separator_;
    bool blank_ = true; // nothing written yet counts as after an empty line
};

// --- JSON ---------------------------------------------------------------------------------------

std::string jsonDatum(const Datum& d) {
    // Everything is written on one line. Missing becomes null, lists become arrays, and records
    // become objects keyed by each Value's key. Numbers go through jsonNumber from the full value,
    // not through the people text.
    return std::visit(Overloaded{
                          [](const Missing&) { return std::string("null"); },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                          [](std::int64_t v) { return integerText(v); },
                          [](const Number& n) { return jsonNumber(n.value); },
                          [](const std::string& s) { return jsonString(s); },
                          [](const Interval& ci) { return jsonInterval(ci); },
                          [](const Ratio& r) { return jsonRatio(r); },
                          [](const DatumList& list) {
                              std::string out = "[";
                              for (std::size_t i = 0; i < list.size(); ++i)
                                  out.append(i ? ", " : "").append(jsonDatum(list[i]));
                              return out + "]";
                          },
                          [](const Record& record) {
                              std::string out = "{";
                              for (std::size_t i = 0; i < record.size(); ++i)
                                  out.append(i ? ", " : "")
                                      .append(jsonString(record[i].key))
                                      .append(": ")
                                      .append(jsonDatum(record[i].datum));
                              return out + "}";
                          },
                      },
                      d.kind);
}

std::string pad(int depth) {
    // Two spaces for each level of depth.
    return std::string(static_cast<std::size_t>(2 * depth), ' ');
}

class JsonWriter : public DocumentWriter {
public:
    // The top-level object is opened here and closed only by finish, so the JSON is incomplete
    // until finish is called after the last write.
    explicit JsonWriter(std::ostream& out) : out_(out) { out_ << '{'; }
    // All top-level sections share first_, so their members fall into one object, separated by
    // commas.
    void write(const Section& section) override { members(section, 0, first_); }
    void finish() override { out_ << "\n}\n"; }

private:
    // Starts the member `key` of an object at `depth`.
    void key(const std::string& name, int depth, bool& first) {
        // The first member of an object begins on a new line, later ones after a comma. `first`
        // belongs to the object being filled.
        out_ << (first ? "\n" : ",\n") << pad(depth + 1) << jsonString(name) << ": ";
        first = false;
    }

    // The section's members within the object at `depth`; a section with a key is an object.
    void members(const Section& s, int depth, bool& first) {
        // A keyed section opens a nested object with a fresh first flag. An unkeyed one puts its
        // members straight into the parent's object and continues the parent's flag; e.g.
        // reportSection's values are top-level members, and the binormal values go under
        // "binormal".
        if (!s.key.empty()) {
            key(s.key, depth, first);
            out_ << '{';
            bool inner = true;
            body(s, depth + 1, inner);
            out_ << '\n' << pad(depth + 1) << '}';
            return;
        }
        body(s, depth, first);
    }

    void body(const Section& s, int depth, bool& first) {
        for (const Item& item : s.items) {
            if (const auto* v = std::get_if<Value>(&item)) {
                // The same skip rule as in CSV: unkeyed values, or values kept from JSON by their
                // media.
                if (v->key.empty() || (v->media & kJson) == 0) continue;
                key(v->key, depth, first);
                out_ << jsonDatum(v->datum);
            } else if (const auto* b = std::get_if<Bullets>(&item)) {
                // Bullets are always an array of strings, empty when there are no items.
                key(b->key, depth, first);
                out_ << jsonDatum(texts(b->items));
            } else if (const auto* sub = std::get_if<Section>(&item)) {
                members(*sub, depth, first);
            } else if (const auto* t = std::get_if<Table>(&item); t && (t->media & kJson)) {
                key(t->key, depth, first);
                table(*t, depth);
            }
        }
    }

    void table(const Table& t, int depth) {
        // An array of row objects keyed by column names, each row made as it is written. With
        // inlineJsonRows a row's object is on one line; otherwise each member gets its own line.
        // Cells past the last column are dropped, and an interval stays one member.
        out_ << '[';
        for (std::size_t i = 0; i < t.rows; ++i) {
            const Row row = t.row(i);
            out_ << (i ? ",\n" : "\n") << pad(depth + 2);
            if (t.inlineJsonRows) {
                Record record;
                for (std::size_t c = 0; c < row.size() && c < t.columns.size(); ++c)
                    record.push_back({t.columns[c].key, {}, row[c].datum, {}, kAll});
                out_ << jsonDatum(record);
                continue;
            }
            out_ << '{';
            for (std::size_t c = 0; c < row.size() && c < t.columns.size(); ++c)
                out_ << (c ? ",\n" : "\n") << pad(depth + 3) << jsonString(t.columns[c].key) << ": "
                     << jsonDatum(row[c].datum);
            out_ << '\n' << pad(depth + 2) << '}';
        }
        // With no rows, only a newline separates the brackets.
        out_ << '\n' << pad(depth + 1) << ']';
    }

    std::ostream& out_;
    bool first_ = true;
};

} // namespace

ReportFormat reportFormat(std::string_view name) {
    // Any other name, the empty one included, gives Text.
    return name == "json"  ? ReportFormat::Json
           : name == "csv" ? ReportFormat::Csv
                           : ReportFormat::Text;
}

std::unique_ptr<DocumentWriter> documentWriter(std::ostream& out, ReportFormat format,
                                               char separator) {
    // Only the CSV writer uses the separator. Text is also what any unmatched format falls to.
    switch (format) {
    case ReportFormat::Csv:
        return std::make_unique<CsvWriter>(out, separator);
    case ReportFormat::Json:
        return std::make_unique<JsonWriter>(out);
    case ReportFormat::Text:
        break;
    }
    return std::make_unique<TextWriter>(out);
}

void writeDocument(std::ostream& out, const Document& document, ReportFormat format,
                   char separator) {
    // The writer lives only for this call. Each section is written in order, then finish once,
    // which JSON needs to close its object.
    const auto writer = documentWriter(out, format, separator);
    for (const Section& section : document)
        writer->write(section);
    writer->finish();
}

std::string documentText(const Document& document, ReportFormat format, char separator) {
    std::ostringstream out;
    writeDocument(out, document, format, separator);
    return out.str();
}

std::string datumText(const Datum& d) {
    // The people text of a datum: a number through quantityText, a Missing by its reason, a list
    // joined by spaces, and a record by ", " with its keys dropped; e.g. counts {3, 7, 12} read "3
    // 7 12".
    return std::visit(Overloaded{
                          [](const Missing& m) { return m.reason; },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                          [](std::int64_t v) { return integerText(v); },
                          [](const Number& n) { return quantityText(n.value, n.quantity); },
                          [](const std::string& s) { return s; },
                          [](const Interval& ci) { return intervalText(ci); },
                          [](const Ratio& r) { return ratioText(r, false); },
                          [](const DatumList& list) {
                              std::string out;
                              for (std::size_t i = 0; i < list.size(); ++i)
                                  out.append(i ? " " : "").append(datumText(list[i]));
                              return out;
                          },
                          [](const Record& record) {
                              std::string out;
                              for (std::size_t i = 0; i < record.size(); ++i)
                                  out.append(i ? ", " : "").append(datumText(record[i].datum));
                              return out;
                          },
                      },
                      d.kind);
}

std::vector<std::string> textHeader(const Table& table) {
    std::vector<std::string> header;
    for (const Column& c : table.columns)
        header.push_back(c.header);
    return header;
}

std::vector<std::vector<std::string>> textRows(const Table& table) {
    std::vector<std::vector<std::string>> rows;
    // A cell's own text overrides its datum's text.
    const auto add = [&](std::size_t i) {
        std::vector<std::string> cells;
        for (const Cell& cell : table.row(i))
            cells.push_back(cell.text ? *cell.text : datumText(cell.datum));
        rows.push_back(std::move(cells));
    };
    // When rowsForPeople is set, only those indices are made, in the order given; otherwise every
    // row is made.
    if (table.rowsForPeople)
        for (const std::size_t i : *table.rowsForPeople)
            add(i);
    else
        for (std::size_t i = 0; i < table.rows; ++i)
            add(i);
    return rows;
}

std::vector<ReportLine> textLines(const Section& s) {
    std::vector<ReportLine> lines;
    // Only the section's own values, not those of nested sections. A value's text replaces its
    // datum's text, so a line such as withCi's stands in for the plain SE.
    for (const Item& item : s.items)
        if (const auto* v = std::get_if<Value>(&item); v && forPeople(*v))
            lines.push_back({v->label, v->text ? *v->text : datumText(v->datum)});
    return lines;
}

} // namespace dalvira::core
