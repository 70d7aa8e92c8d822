/*
 * Turns optional values and lists into the Datum values a report document holds, and gives the one
 * text people read for each kind of number.
 */
#include "core/report/report_document.h"

#include "core/text/number_text.h"

namespace dalvira::core {

// Units leaves the switch and ends at full precision, so a score given in its own units reads back
// exactly as it was given.
std::string quantityText(double value, Quantity quantity) {
    switch (quantity) {
    case Quantity::Rate:
        return formatPicture(value, ".0000");
    case Quantity::Statistic:
        return formatPicture(value, "#0.000");
    case Quantity::P:
        return reportPText(value);
    case Quantity::Units:
        break;
    }
    return fullPrecision(value);
}

// An empty optional becomes Missing carrying the reason, which text and CSV show and JSON writes
// as null; e.g. numberOr({}, Quantity::P, "no test") reads "no test".
Datum numberOr(const std::optional<double>& value, Quantity quantity, const std::string& reason) {
    return value ? Datum(*value, quantity) : Datum(Missing{reason});
}

Datum intervalOr(const std::optional<Interval>& interval, const std::string& reason) {
    return interval ? Datum(*interval) : Datum(Missing{reason});
}

Datum texts(const std::vector<std::string>& items) {
    DatumList list;
    for (const std::string& item : items)
        list.emplace_back(item);
    return list;
}

Datum counts(const std::vector<std::int64_t>& items) {
    DatumList list;
    for (const std::int64_t item : items)
        list.emplace_back(item);
    return list;
}

} // namespace dalvira::core
