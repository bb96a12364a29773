// printf/scanf with the "C" locale whatever the environment says, so numbers in files
// always use a dot ("%lf" means 12.500000 everywhere).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace keltora {

// printf into a std::string, formatted in the "C" locale.
std::string cformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// sscanf in the "C" locale; returns the number of fields assigned (EOF as -1).
int cscan(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));

// The field of a line that did not read as a number of its kind.
struct FieldProblem {
    int index = -1;   // 0-based field of the format; -1: none (the line read whole)
    std::string text; // the text found ("" when the line ended before the field)
    bool failed() const { return index >= 0; }
};

// Reads a line of numbers strictly: fmt holds %d and %lf conversions separated by literal
// characters (a blank in fmt stands for one or more blanks). Every field must be a whole
// number of its kind with at most blanks around it: %d a decimal integer within int's range,
// %lf a finite decimal real ("1p.0", "18,5" in a single field, "nan", "inf", "1e400",
// "0x1p3" are refused); nothing may follow the last field. Returns the number of fields
// stored, in order, before the first that failed; that field (or the text after the last
// field, with index = the number of fields) is described in *problem.
// The values are those sscanf would give for the same text.
int strictScan(std::string_view text, const char* fmt, FieldProblem* problem, ...)
    __attribute__((format(scanf, 2, 4)));

// One number with nothing but blanks around it, as strictScan reads "%lf" / "%d".
std::optional<double> strictReal(std::string_view text);
std::optional<int> strictInt(std::string_view text);

} // namespace keltora
