#pragma once

// A report as one document, whatever it is written as: ordered sections of labelled, keyed
// values, row tables, bullet lists and nested sections. The writers (report_writers.h) give it
// as aligned text, CSV or JSON; no report is assembled as text by hand.

#include "core/stats/analysis_report.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dalvira::core {

// What a number is, which decides how people read it. Machines always get it in full.
enum class Quantity {
    Rate,      // area, SE, sensitivity, a difference of areas: ".0000"
    Statistic, // z and t: "#0.000"
    P,         // a p as the reports give it: "< .0001" below .0001
    Units,     // a score in the units it was given: in full, as it reads back exactly
};
// The one text of a number of each quantity for people.
std::string quantityText(double value, Quantity quantity);

struct Missing {
    std::string reason; // what people read; machines get null (JSON) or the reason (CSV)
};
struct Number {
    double value = 0;
    Quantity quantity = Quantity::Rate;
};

struct Value;
struct Datum;
using DatumList = std::vector<Datum>;
// Keyed values written inline: {"level": 0.8, "threshold": 4}.
using Record = std::vector<Value>;

struct Datum {
    using Kind = std::variant<Missing, bool, std::int64_t, Number, std::string, Interval, Ratio,
                              DatumList, Record>;
    Kind kind;

    Datum();
    Datum(Missing missing);
    Datum(bool truth);
    Datum(std::int64_t count);
    Datum(int count);
    Datum(std::size_t count);
    Datum(Number number);
    Datum(double value, Quantity quantity);
    Datum(std::string text);
    Datum(const char* text);
    Datum(Interval interval);
    Datum(Ratio ratio);
    Datum(DatumList list);
    Datum(Record record);

    bool missing() const;
};

// A number of its quantity, or missing for the reason given.
Datum numberOr(const std::optional<double>& value, Quantity quantity, const std::string& reason);
Datum intervalOr(const std::optional<Interval>& interval, const std::string& reason);
Datum texts(const std::vector<std::string>& items);
Datum counts(const std::vector<std::int64_t>& items);

// Who reads a value: a value with no key is for people only, one with no label for machines
// only; a few values are for one machine form alone, where CSV and JSON lay a thing out apart.
enum Media : unsigned { kText = 1, kCsv = 2, kJson = 4, kMachines = kCsv | kJson, kAll = 7 };

struct Value {
    Value(std::string key, std::string label, Datum datum, std::optional<std::string> text = {},
          unsigned media = kAll)
        : key(std::move(key)), label(std::move(label)), datum(std::move(datum)),
          text(std::move(text)), media(media) {}

    std::string key;   // the CSV and JSON name; none: for people only
    std::string label; // the name people read; none: for machines only
    Datum datum;
    std::optional<std::string> text; // what people read instead of the datum's own text
    unsigned media = kAll;
};

// Made here, where Value is complete: a Datum may hold a record of Values, and some compilers
// need the whole type wherever the variant is built.
inline Datum::Datum() : kind(Missing{}) {}
inline Datum::Datum(Missing missing) : kind(std::move(missing)) {}
inline Datum::Datum(bool truth) : kind(truth) {}
inline Datum::Datum(std::int64_t count) : kind(count) {}
inline Datum::Datum(int count) : kind(std::int64_t{count}) {}
inline Datum::Datum(std::size_t count) : kind(static_cast<std::int64_t>(count)) {}
inline Datum::Datum(Number number) : kind(number) {}
inline Datum::Datum(double value, Quantity quantity) : kind(Number{value, quantity}) {}
inline Datum::Datum(std::string text) : kind(std::move(text)) {}
inline Datum::Datum(const char* text) : kind(std::string(text)) {}
inline Datum::Datum(Interval interval) : kind(interval) {}
inline Datum::Datum(Ratio ratio) : kind(ratio) {}
inline Datum::Datum(DatumList list) : kind(std::move(list)) {}
inline Datum::Datum(Record record) : kind(std::move(record)) {}
inline bool Datum::missing() const {
    return std::holds_alternative<Missing>(kind);
}

// One cell of a row table: a datum, and what people read where the datum does not say it.
struct Cell {
    Cell(Datum datum, std::optional<std::string> text = {})
        : datum(std::move(datum)), text(std::move(text)) {}

    Datum datum;
    std::optional<std::string> text;
};
using Row = std::vector<Cell>;

struct Column {
    Column(std::string key, std::string header, bool interval = false)
        : key(std::move(key)), header(std::move(header)), interval(interval) {}

    std::string key;    // intervals give two CSV columns, key_low and key_high
    std::string header; // for people
    bool interval = false;
};

// Rows are made when written, one at a time, so a table of a million rows is never held.
struct Table {
    Table(std::string key, std::string caption, std::vector<Column> columns, std::size_t rows,
          std::function<Row(std::size_t)> row)
        : key(std::move(key)), caption(std::move(caption)), columns(std::move(columns)), rows(rows),
          row(std::move(row)) {}

    std::string key;
    std::string caption; // for people, above the table
    std::vector<Column> columns;
    std::size_t rows = 0;
    std::function<Row(std::size_t)> row;
    // People read only these rows, when given (a long table's sample); machines read all.
    std::optional<std::vector<std::size_t>> rowsForPeople;
    bool inlineJsonRows = false; // each row's object on one line
    // Who reads the table, where people and each machine form lay the same rows out apart.
    unsigned media = kAll;
};

// Warnings are read before the tables, methods at the end; both are always listed for machines,
// and shown to people only when there are any.
struct Bullets {
    enum class Kind { Warnings, Methods };
    Kind kind = Kind::Warnings;
    std::string key;
    std::string title;
    std::vector<std::string> items;
};

// A sentence for people, under the values.
struct Note {
    std::string text;
};

struct Section;
using Item = std::variant<Value, Table, Bullets, Note, Section>;

struct Section {
    Section(std::string key = {}, std::string title = {}, bool subheading = false,
            std::string csvPrefix = {})
        : key(std::move(key)), title(std::move(title)), subheading(subheading),
          csvPrefix(std::move(csvPrefix)) {}

    // The JSON member holding the section's values, or none to put them among the parent's.
    std::string key;
    std::string title; // the heading people read; none: no heading
    // People read a heading over a blank line, a subsection's heading right over its lines.
    bool subheading = false;
    // CSV names the values of a group with a prefix ("binormal_a"); a section with its own
    // block in CSV begins after an empty line.
    std::string csvPrefix;
    bool csvBlock = false;
    // The labels padded to at least this width for people; 0: aligned three past the longest.
    std::size_t labelWidth = 0;
    std::vector<Item> items;

    Section& add(Item item) {
        items.push_back(std::move(item));
        return *this;
    }
};

// A whole report: its sections in order, each written as it comes.
using Document = std::vector<Section>;

} // namespace dalvira::core
