#pragma once

// The report document written for each medium: aligned text for people, CSV (or the
// tab-separated text a spreadsheet takes from the clipboard) and JSON for scripts. Each writes
// a section as it is given, so a report goes out as it is made.

#include "core/report/report_document.h"
#include "core/report/report_writing.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace dalvira::core {

enum class ReportFormat { Text, Csv, Json };
// "text", "csv" or "json"; anything else reads as text.
ReportFormat reportFormat(std::string_view name);

class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual void write(const Section& section) = 0;
    // Closes the document (JSON's last brace); nothing may be written after.
    virtual void finish() = 0;
};

// The writer of a format; CSV with `separator` ',' or '\t'.
std::unique_ptr<DocumentWriter> documentWriter(std::ostream& out, ReportFormat format,
                                               char separator = ',');

void writeDocument(std::ostream& out, const Document& document, ReportFormat format,
                   char separator = ',');
std::string documentText(const Document& document, ReportFormat format, char separator = ',');

// How people read a datum, and the lines of the values of a section for people.
std::string datumText(const Datum& datum);
std::vector<ReportLine> textLines(const Section& section);
// The header and the rows of a table as people read them (only the sample, when it has one).
std::vector<std::string> textHeader(const Table& table);
std::vector<std::vector<std::string>> textRows(const Table& table);

} // namespace dalvira::core
