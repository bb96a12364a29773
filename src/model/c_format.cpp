// Locale-independent printf/scanf: switches the calling thread to the "C" locale for the
// duration of one call (uselocale is per thread and cheap).
#include "model/c_format.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace keltora {
namespace {

locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class CLocaleScope {
  public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};

} // namespace

std::string cformat(const char* fmt, ...)
{
    CLocaleScope scope;
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

int cscan(const char* text, const char* fmt, ...)
{
    CLocaleScope scope;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsscanf(text, fmt, ap);
    va_end(ap);
    return n;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]digits, nothing else.
bool looksInteger(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// [+-](digits[.digits*] | .digits)([eE][+-]digits), nothing else: no hexadecimal, no
// "nan" or "inf", no decimal comma.
bool looksReal(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

} // namespace

std::optional<double> strictReal(std::string_view text)
{
    const std::string s(trimBlanks(text));
    if (!looksReal(s)) return std::nullopt;
    // strtod_l is what sscanf's %lf uses, so the value is the same to the last bit.
    errno = 0;
    const double v = strtod_l(s.c_str(), nullptr, cLocale());
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> strictInt(std::string_view text)
{
    const std::string s(trimBlanks(text));
    if (!looksInteger(s)) return std::nullopt;
    errno = 0;
    const long long v = strtoll_l(s.c_str(), nullptr, 10, cLocale());
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

int strictScan(std::string_view text, const char* fmt, FieldProblem* problem, ...)
{
    va_list ap;
    va_start(ap, problem);
    int stored = 0;
    std::size_t pos = 0;
    auto fail = [&](std::string found) {
        if (problem) *problem = FieldProblem{stored, std::move(found)};
        va_end(ap);
        return stored;
    };
    for (const char* f = fmt; *f;) {
        if (*f == '%') {
            const bool real = f[1] == 'l' && f[2] == 'f';
            f += real ? 3 : 2;
            // The field runs to the next literal separator of the format, or to the end
            // of the line after the last conversion.
            std::size_t end = text.size();
            if (*f == ' ') {
                std::size_t start = pos;
                while (start < text.size() && isBlank(text[start]))
                    ++start;
                end = start;
                while (end < text.size() && !isBlank(text[end]))
                    ++end;
            } else if (*f) {
                const std::size_t sep = text.find(*f, pos);
                if (sep != std::string_view::npos) end = sep;
            }
            const std::string_view field = text.substr(pos, end - pos);
            if (real) {
                const auto v = strictReal(field);
                if (!v) return fail(std::string(trimBlanks(field)));
                *va_arg(ap, double*) = *v;
            } else {
                const auto v = strictInt(field);
                if (!v) return fail(std::string(trimBlanks(field)));
                *va_arg(ap, int*) = *v;
            }
            ++stored;
            pos = end;
        } else if (*f == ' ') {
            while (*f == ' ')
                ++f;
            while (pos < text.size() && isBlank(text[pos]))
                ++pos;
        } else {
            // A literal separator: the field before it ended here, so it is either
            // there or the line has ended.
            if (pos >= text.size()) return fail(std::string());
            ++pos;
            ++f;
        }
    }
    if (!trimBlanks(text.substr(pos)).empty())
        return fail(std::string(trimBlanks(text.substr(pos))));
    va_end(ap);
    return stored;
}

} // namespace keltora
