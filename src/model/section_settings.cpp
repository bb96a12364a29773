// Reading and writing NAME.kel.json: nlohmann::json for the syntax, our own checks for the
// meaning, and a small scanner that finds the line of the value an error is about.
#include "model/section_settings.h"

#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "model/c_format.h"
#include "model/safe_file.h"

namespace keltora {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A step of the way to a value: an object key or an array index.
using PathStep = std::variant<std::string, std::size_t>;
using JsonPath = std::vector<PathStep>;

// A value that is valid JSON but not a valid setting: where it is and why.
struct SettingError {
    // Steps from the document root to the offending value, such as "probability", "variables", 2,
    // "sd". An empty path means the document itself.
    JsonPath path;
    // Complete message for the user, in Japanese. parseSectionSettings puts the file name and line
    // in front of it.
    std::string reason;
};

// Finds the byte offset of the value at `path` in valid JSON text (the text nlohmann just
// accepted), so that an error about a value can name its line.
class ValueLocator {
  public:
    // Keeps only a view of the text, so the caller's string must outlive the locator.
    // parseSectionSettings meets this by using it only inside the catch block.
    explicit ValueLocator(std::string_view text) : s_(text) {}

    // Walks the path one step at a time and returns the offset of the deepest step it reached. If
    // a step is not found, the offset of the enclosing container is returned. An error then still
    // points near its cause rather than at the top of the file.
    std::size_t find(const JsonPath& path)
    {
        p_ = 0;
        // An empty path yields the first non-blank byte, which is where the root value starts.
        space();
        std::size_t found = p_;
        for (const PathStep& step : path) {
            // enter leaves p_ on the first character of the child's value, so the next step starts
            // from inside that child.
            if (!enter(step)) break;
            found = p_;
        }
        return found;
    }

  private:
    // Skips exactly the four whitespace characters JSON allows between tokens.
    void space()
    {
        while (p_ < s_.size() &&
               (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
            ++p_;
    }
    // Expects p_ on an opening quote. Returns the raw contents without unescaping, and leaves p_
    // just past the closing quote.
    std::string_view string()
    {
        // The start is one past the opening quote, so the quote is not part of the returned view.
        const std::size_t start = ++p_;
        // A backslash skips two bytes, so an escaped quote such as \" does not end the string
        // early.
        while (p_ < s_.size() && s_[p_] != '"')
            p_ += s_[p_] == '\\' ? 2 : 1;
        // The min keeps the length in range when a trailing escape pushed p_ past the end of the
        // text.
        const std::string_view out = s_.substr(start, std::min(p_, s_.size()) - start);
        ++p_;
        return out;
    }
    // Skips one complete value of any kind, so the scanner can step over siblings that come before
    // the one it wants.
    void value()
    {
        space();
        if (p_ >= s_.size()) return;
        const char c = s_[p_];
        if (c == '"') {
            string();
        } else if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++p_;
            space();
            // Loops until the matching close bracket. Nested containers are consumed by the
            // recursive value() call, so their own brackets never end this loop.
            while (p_ < s_.size() && s_[p_] != close) {
                if (c == '{') {
                    string();
                    space();
                    // The text has already been accepted by nlohmann, so the next non-blank byte
                    // after a key is always the colon.
                    ++p_; // ':'
                }
                value();
                space();
                if (p_ < s_.size() && s_[p_] == ',') ++p_;
                space();
            }
            // Steps past the closing brace or bracket.
            ++p_;
        } else {
            // Numbers, true, false and null have no closing mark. They end at the first separator,
            // closing bracket or whitespace.
            while (p_ < s_.size() && std::string_view(",}] \t\r\n").find(s_[p_]) == s_.npos)
                ++p_;
        }
    }
    // Moves to the value of `step` inside the container at p_; false when it is not there.
    bool enter(const PathStep& step)
    {
        // Only objects and arrays can be entered. A scalar found where the path expects a
        // container stops the walk.
        if (p_ >= s_.size()) return false;
        const bool object = s_[p_] == '{';
        if (!object && s_[p_] != '[') return false;
        ++p_;
        space();
        // index counts members as they are passed. It is compared only for arrays; object members
        // are matched by key.
        for (std::size_t index = 0; p_ < s_.size() && s_[p_] != (object ? '}' : ']'); ++index) {
            bool match = false;
            if (object) {
                const std::string_view key = string();
                space();
                ++p_; // ':'
                // A numeric step never matches an object key and a string step never matches an
                // array element, so a mismatched path simply ends the walk.
                match =
                    std::holds_alternative<std::string>(step) && key == std::get<std::string>(step);
            } else {
                match = std::holds_alternative<std::size_t>(step) &&
                        std::get<std::size_t>(step) == index;
            }
            space();
            // Returns with p_ on the value's first character, which is where find records the
            // position.
            if (match) return true;
            // Skips a member that does not match, then its trailing comma, before looking at the
            // next one.
            value();
            space();
            if (p_ < s_.size() && s_[p_] == ',') ++p_;
            space();
        }
        return false;
    }

    // The accepted JSON text.
    std::string_view s_;
    // Current scan position. find resets it, so one locator can answer several paths.
    std::size_t p_ = 0;
};

int lineAt(const std::string& text, std::size_t offset)
{
    int line = 1;
    // Stops at the end of the text, so an offset past the end counts every newline.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// The position of each key is its BlockParameter value: blocks() casts the index to the enum and
// blockParameterKey indexes back. This order must therefore follow the enum's order.
constexpr std::array<const char*, kBlockParameters> kBlockKeys = {
    "unitWeight",
    "effectiveUnitWeight",
    "K",
    "C0",
    "phi",
    "pileReplacementRatio",
    "stressShareRatio",
    "pileUnitWeight",
    "pileFrictionAngle",
};

// Reads the settings out of a parsed document; every refusal is a SettingError.
class Reader {
  public:
    // Every refusal leaves by throwing SettingError through fail. A normal return means the whole
    // document was accepted.
    SectionSettings read(const Json& root)
    {
        SectionSettings out;
        if (!root.is_object()) fail({}, "全体が { } で囲まれたオブジェクトではありません。");
        // Json is the map-backed nlohmann::json, so keys arrive in sorted order ("format",
        // "noncircular", "probability", "version"). That order decides which error is reported
        // first.
        for (const auto& [key, value] : root.items()) {
            if (key == "format") {
                if (!value.is_string() || value.get<std::string>() != kSectionSettingsFormat)
                    fail({key}, cformat("format は \"%s\" でなければなりません。",
                                        kSectionSettingsFormat));
            } else if (key == "version") {
                // Allows any positive int but refuses versions newer than this program. Older
                // versions are accepted as they are.
                const long long v = integer(value, {key}, 1, std::numeric_limits<int>::max());
                if (v > kSectionSettingsVersion)
                    fail({key}, cformat("新しい版 (%lld) の設定ファイルです。この版のプログラムが"
                                        "読めるのは版 %d までです。",
                                        v, kSectionSettingsVersion));
            } else if (key == "probability") {
                out.probability = probability(value, {key});
            } else if (key == "noncircular") {
                out.noncircular = noncircular(value, {key});
            } else {
                // Unknown top-level keys are kept as compact JSON text. formatSectionSettings
                // parses them back, so they survive a read and write.
                out.otherKeys[key] = value.dump();
            }
        }
        // Checked only after the loop, so a bad value in another key is reported before a missing
        // format or version.
        if (!root.contains("format")) fail({}, "format がありません。");
        if (!root.contains("version")) fail({}, "version がありません。");
        return out;
    }

  private:
    // Marked noreturn, so callers such as variableRef can end on a fail call without a return
    // statement.
    [[noreturn]] static void fail(JsonPath path, std::string reason)
    {
        throw SettingError{std::move(path), std::move(reason)};
    }
    // Names a value by the nearest object key in its path. For example, "noncircular", "windows",
    // 0 gives "windows"; an empty path gives "値".
    static std::string where(const JsonPath& path)
    {
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            if (std::holds_alternative<std::string>(*it)) return std::get<std::string>(*it);
        return "値";
    }
    // Takes the path by value, so the caller's path is unchanged and each nested level builds its
    // own extended copy.
    static JsonPath with(JsonPath path, PathStep step)
    {
        path.push_back(std::move(step));
        return path;
    }

    // Accepts integer and floating JSON numbers alike. A magnitude above 1e9 is refused, so 2e9
    // fails while -1e9 passes.
    static double number(const Json& v, const JsonPath& path)
    {
        if (!v.is_number()) fail(path, where(path) + " には数値を書いてください。");
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e9)
            fail(path, where(path) + " の値が大きすぎます。");
        return d;
    }
    // lo and hi are inclusive. For example, vertices with range 4 to 64 accepts 4 and 64 but
    // refuses 3 and 65.
    static long long integer(const Json& v, const JsonPath& path, long long lo, long long hi)
    {
        if (!v.is_number_integer()) fail(path, where(path) + " には整数を書いてください。");
        // A non-negative integer literal is stored as unsigned. A value above hi is refused here,
        // before get<long long> could turn a value above the long long range into a different
        // number.
        if (v.is_number_unsigned() &&
            v.get<unsigned long long>() > static_cast<unsigned long long>(hi))
            fail(path, cformat("%s は %lld から %lld までです。", where(path).c_str(), lo, hi));
        const long long n = v.get<long long>();
        if (n < lo || n > hi)
            fail(path, cformat("%s は %lld から %lld までです。", where(path).c_str(), lo, hi));
        return n;
    }
    static std::string text(const Json& v, const JsonPath& path)
    {
        if (!v.is_string()) fail(path, where(path) + " には文字列を書いてください。");
        return v.get<std::string>();
    }
    static void requireObject(const Json& v, const JsonPath& path)
    {
        if (!v.is_object())
            fail(path, where(path) + " は { } のオブジェクトでなければなりません。");
    }
    static void requireArray(const Json& v, const JsonPath& path)
    {
        if (!v.is_array()) fail(path, where(path) + " は [ ] の配列でなければなりません。");
    }
    // The error path ends at the unknown key, so the reported line is that key's own line.
    static void unknownKey(const JsonPath& path, const std::string& key)
    {
        fail(with(path, key), "不明なキー \"" + key + "\" です。");
    }

    // Setting present to true marks the section as given, even when the object is empty.
    // formatSectionSettings writes the section back only when present is set.
    NoncircularSettings noncircular(const Json& v, const JsonPath& path)
    {
        requireObject(v, path);
        NoncircularSettings n;
        n.present = true;
        // Keys that do not appear keep the defaults from NoncircularSettings.
        for (const auto& [key, value] : v.items()) {
            const JsonPath at = with(path, key);
            if (key == "method") {
                n.method = text(value, at);
                // The accepted set is the one isNoncircularMethodKey checks. Its four names are
                // the ones this message lists.
                if (!isNoncircularMethodKey(n.method))
                    fail(at, "method は \"spencer\"、\"mp-halfsine\"、\"mp-constant\"、"
                             "\"janbu-corrected\" のいずれかです。");
            } else if (key == "vertices") {
                n.vertices = static_cast<int>(integer(value, at, 4, 64));
            } else if (key == "seed") {
                // Only non-negative integer literals count as unsigned, so 0 passes while -1 and
                // 1.5 are refused.
                if (!value.is_number_unsigned())
                    fail(at, "seed には 0 以上の整数を書いてください。");
                n.seed = value.get<unsigned long long>();
            } else if (key == "trials") {
                n.trials = integer(value, at, 1, 100000000);
            } else if (key == "windows") {
                requireArray(value, at);
                for (std::size_t i = 0; i < value.size(); ++i) {
                    const JsonPath wi = with(at, i);
                    const Json& item = value[i];
                    // Each window must be an object with exactly x1, y1, x2 and y2. Extra keys are
                    // refused inside the loop and missing ones after it.
                    requireObject(item, wi);
                    SurfaceWindow w;
                    for (const auto& [wk, wv] : item.items()) {
                        const JsonPath wat = with(wi, wk);
                        if (wk == "x1")
                            w.x1 = number(wv, wat);
                        else if (wk == "y1")
                            w.y1 = number(wv, wat);
                        else if (wk == "x2")
                            w.x2 = number(wv, wat);
                        else if (wk == "y2")
                            w.y2 = number(wv, wat);
                        else
                            unknownKey(wi, wk);
                    }
                    // Checked after the member loop, so an unknown or non-numeric member of the
                    // same window is reported first.
                    for (const char* need : {"x1", "y1", "x2", "y2"})
                        if (!item.contains(need))
                            fail(wi, std::string("窓に ") + need + " がありません。");
                    n.windows.push_back(w);
                }
            } else if (key == "entry" || key == "exit") {
                requireArray(value, at);
                // Exactly two elements are required. Each is checked by number with its own index
                // in the path, so a bad element reports its own line.
                if (value.size() != 2) fail(at, key + " は [X1, X2] の二つの数値です。");
                const std::array<double, 2> r{number(value[0], with(at, std::size_t{0})),
                                              number(value[1], with(at, std::size_t{1}))};
                (key == "entry" ? n.entry : n.exit) = r;
            } else {
                unknownKey(path, key);
            }
        }
        return n;
    }

    // The result is fully read before checkCorrelations runs. That check needs every block's
    // variables.
    ProbabilitySettings probability(const Json& v, const JsonPath& path)
    {
        requireObject(v, path);
        ProbabilitySettings p;
        p.present = true;
        // Variables first: the blocks and loads refer to them by name.
        if (v.contains("variables")) variables(v["variables"], with(path, "variables"), p);
        for (const auto& [key, value] : v.items()) {
            const JsonPath at = with(path, key);
            if (key == "samples") {
                p.samples = integer(value, at, 1, 1000000000);
            } else if (key == "sampling") {
                const std::string s = text(value, at);
                if (s == "monte-carlo")
                    p.sampling = Sampling::MonteCarlo;
                else if (s == "latin-hypercube")
                    p.sampling = Sampling::LatinHypercube;
                else
                    fail(at, "sampling は \"monte-carlo\" か \"latin-hypercube\" です。");
            } else if (key == "seed") {
                if (!value.is_number_unsigned())
                    fail(at, "seed には 0 以上の整数を書いてください。");
                p.seed = value.get<unsigned long long>();
            } else if (key == "mode") {
                const std::string s = text(value, at);
                if (s == "fresh-search")
                    p.mode = ProbabilityMode::FreshSearch;
                else if (s == "critical-surface")
                    p.mode = ProbabilityMode::CriticalSurface;
                else
                    fail(at, "mode は \"fresh-search\" か \"critical-surface\" です。");
            } else if (key == "threshold") {
                p.threshold = number(value, at);
                // Written as a negated range test. number has already refused non-finite values,
                // so only values outside [0, 1] fail here.
                if (!(p.threshold >= 0.0 && p.threshold <= 1.0))
                    fail(at, "threshold は 0 から 1 までの確率です。");
            } else if (key == "variables") {
                // read above
            } else if (key == "blocks") {
                blocks(value, at, p);
            } else if (key == "section") {
                section(value, at, p);
            } else {
                unknownKey(path, key);
            }
        }
        checkCorrelations(p, path);
        return p;
    }

    // Each variable needs a unique, non-empty name and a known distribution. It may carry only
    // that distribution's parameters, plus optional lower and upper truncation bounds.
    void variables(const Json& v, const JsonPath& path, ProbabilitySettings& p)
    {
        requireArray(v, path);
        std::set<std::string> names;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const JsonPath at = with(path, i);
            const Json& item = v[i];
            requireObject(item, at);
            RandomVariable r;
            if (!item.contains("name")) fail(at, "変数に name がありません。");
            r.name = text(item["name"], with(at, "name"));
            if (r.name.empty()) fail(with(at, "name"), "変数の name が空です。");
            // The set holds the names seen so far in this array. The second definition of a name
            // is the one reported.
            if (!names.insert(r.name).second)
                fail(with(at, "name"), "変数 \"" + r.name + "\" が二度定義されています。");
            if (!item.contains("distribution"))
                fail(at, "変数 \"" + r.name + "\" に distribution がありません。");
            const std::string d = text(item["distribution"], with(at, "distribution"));
            // Lists the parameters the chosen distribution requires. It also limits which other
            // keys are allowed in the loop below.
            std::vector<std::string> needed;
            if (d == "normal" || d == "lognormal") {
                r.distribution = d == "normal" ? Distribution::Normal : Distribution::Lognormal;
                needed = {"mean", "sd"};
            } else if (d == "uniform") {
                r.distribution = Distribution::Uniform;
                needed = {"min", "max"};
            } else if (d == "triangular") {
                r.distribution = Distribution::Triangular;
                needed = {"min", "mode", "max"};
            } else {
                fail(with(at, "distribution"),
                     "分布 \"" + d + "\" は使えません（normal, lognormal, uniform, triangular）。");
            }
            // lower and upper are accepted for every distribution. Any other key must be in
            // needed, which is why the final else can only be "max".
            for (const auto& [key, value] : item.items()) {
                const JsonPath vat = with(at, key);
                const bool wanted = std::find(needed.begin(), needed.end(), key) != needed.end();
                if (key == "name" || key == "distribution") continue;
                if (key == "lower")
                    r.lower = number(value, vat);
                else if (key == "upper")
                    r.upper = number(value, vat);
                else if (!wanted)
                    fail(vat, "分布 " + d + " にキー \"" + key + "\" はありません。");
                else if (key == "mean")
                    r.mean = number(value, vat);
                else if (key == "sd")
                    r.sd = number(value, vat);
                else if (key == "min")
                    r.min = number(value, vat);
                else if (key == "mode")
                    r.mode = number(value, vat);
                else
                    r.max = number(value, vat);
            }
            // Missing parameters are reported after the member loop, so a bad or foreign key is
            // reported first.
            for (const std::string& key : needed)
                if (!item.contains(key))
                    fail(at, "変数 \"" + r.name + "\" に " + key + " がありません。");
            checkVariable(r, at);
            p.variables.push_back(std::move(r));
        }
    }

    // A standard deviation of 0 is allowed: it describes a single fixed value. A lognormal mean
    // must be above 0. Uniform and triangular need min < max.
    static void checkVariable(const RandomVariable& r, const JsonPath& at)
    {
        const std::string n = "変数 \"" + r.name + "\" ";
        switch (r.distribution) {
        case Distribution::Normal:
            if (!(r.sd >= 0.0)) fail(with(at, "sd"), n + "の標準偏差 sd は 0 以上です。");
            break;
        case Distribution::Lognormal:
            if (!(r.mean > 0.0))
                fail(with(at, "mean"), n + "は対数正規分布なので平均 mean は正の値です。");
            if (!(r.sd >= 0.0)) fail(with(at, "sd"), n + "の標準偏差 sd は 0 以上です。");
            break;
        case Distribution::Uniform:
            if (!(r.min < r.max)) fail(with(at, "max"), n + "は min < max でなければなりません。");
            break;
        case Distribution::Triangular:
            if (!(r.min < r.max && r.min <= r.mode && r.mode <= r.max))
                fail(with(at, "mode"), n + "は min ≦ mode ≦ max, min < max でなければなりません。");
            break;
        }
        // An absent bound becomes an infinity, so only the bounds that are actually given limit
        // the range.
        const double lo = r.lower.value_or(-std::numeric_limits<double>::infinity());
        const double hi = r.upper.value_or(std::numeric_limits<double>::infinity());
        if (r.lower && r.upper && !(lo < hi))
            fail(with(at, "upper"), n + "の打ち切り範囲は lower < upper でなければなりません。");
        // The truncated range must hold some probability.
        bool empty = false;
        // Uniform and triangular values lie in (min, max). For example, with min 10, max 20 and
        // lower 25, lo < max fails and the range is empty.
        if (r.distribution == Distribution::Uniform || r.distribution == Distribution::Triangular)
            empty = !(lo < r.max && hi > r.min);
        else if (r.distribution == Distribution::Lognormal)
            empty = !(hi > 0.0);
        else if (r.sd == 0.0)
            empty = !(lo <= r.mean && r.mean <= hi);
        // A lognormal with sd 0 is a single point at mean. This replaces the positive-support test
        // above: mean 5 with upper 4 is empty.
        if (r.distribution == Distribution::Lognormal && r.sd == 0.0)
            empty = !(lo <= r.mean && r.mean <= hi);
        // The error points at upper when it exists, otherwise at lower. Bounds are the only way
        // the truncated range can be empty.
        if (empty)
            fail(with(at, r.upper ? "upper" : "lower"),
                 n + "の打ち切り範囲に値がありません（分布の範囲と重なりません）。");
    }

    // Searches only variables already read. This works because probability reads "variables"
    // before any key that refers to them. Returns the name itself.
    std::string variableRef(const Json& v, const JsonPath& at, const ProbabilitySettings& p)
    {
        const std::string name = text(v, at);
        for (const RandomVariable& r : p.variables)
            if (r.name == name) return name;
        fail(at, "変数 \"" + name + "\" は variables にありません。");
    }

    // Block numbers are 0 to 255 and each may appear once. Every other key must be a name from
    // kBlockKeys or c0PhiCorrelation.
    void blocks(const Json& v, const JsonPath& path, ProbabilitySettings& p)
    {
        requireArray(v, path);
        std::set<int> seen;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const JsonPath at = with(path, i);
            const Json& item = v[i];
            requireObject(item, at);
            BlockVariables b;
            if (!item.contains("block")) fail(at, "block（ブロック番号）がありません。");
            b.block = static_cast<int>(integer(item["block"], with(at, "block"), 0, 255));
            if (!seen.insert(b.block).second)
                fail(with(at, "block"), cformat("ブロック %d が二度あります。", b.block));
            for (const auto& [key, value] : item.items()) {
                const JsonPath kat = with(at, key);
                if (key == "block") continue;
                if (key == "c0PhiCorrelation") {
                    b.c0PhiCorrelation = number(value, kat);
                    // The ends are excluded, so 0.99 passes and 1 or -1 is refused.
                    if (!(std::fabs(b.c0PhiCorrelation) < 1.0))
                        fail(kat, "相関係数 c0PhiCorrelation は -1 と 1 の間（両端を除く）です。");
                    continue;
                }
                bool known = false;
                // Matching a key by its position in kBlockKeys is what turns it into a
                // BlockParameter.
                for (int k = 0; k < kBlockParameters; ++k)
                    if (key == kBlockKeys[static_cast<std::size_t>(k)]) {
                        b.variables[static_cast<BlockParameter>(k)] = variableRef(value, kat, p);
                        known = true;
                    }
                if (!known) unknownKey(at, key);
            }
            // A correlation of 0 counts as no correlation. It needs no variables and is left out
            // on writing.
            if (b.c0PhiCorrelation != 0.0) {
                const auto c = b.variables.find(BlockParameter::BaseCohesion);
                const auto f = b.variables.find(BlockParameter::FrictionAngle);
                if (c == b.variables.end() || f == b.variables.end())
                    fail(with(at, "c0PhiCorrelation"),
                         "相関係数には C0 と phi の両方の変数が必要です。");
                // A variable cannot be correlated with itself. Both C0 and phi naming the same
                // variable is refused.
                if (c->second == f->second)
                    fail(with(at, "c0PhiCorrelation"),
                         "C0 と phi が同じ変数なので相関係数は指定できません。");
            }
            p.blocks.push_back(std::move(b));
        }
    }

    // Loads use 1-based slots 1 to 3. For example, "strip": 2 writes index 1 of surchargeQ1 and
    // surchargeQ2.
    void section(const Json& v, const JsonPath& path, ProbabilitySettings& p)
    {
        requireObject(v, path);
        for (const auto& [key, value] : v.items()) {
            const JsonPath at = with(path, key);
            if (key == "seismicCoefficient") {
                p.section.seismicCoefficient = variableRef(value, at, p);
            } else if (key == "surcharges" || key == "forces") {
                // Surcharge items take q1 and q2 under "strip". Force items take H under "force".
                // Any other key is refused for either kind.
                const bool strips = key == "surcharges";
                requireArray(value, at);
                for (std::size_t i = 0; i < value.size(); ++i) {
                    const JsonPath iat = with(at, i);
                    const Json& item = value[i];
                    requireObject(item, iat);
                    const char* indexKey = strips ? "strip" : "force";
                    if (!item.contains(indexKey))
                        fail(iat, std::string(indexKey) + "（1〜3）がありません。");
                    // integer has already limited the slot to 1 to 3, so the index after
                    // subtracting 1 is 0 to 2.
                    const auto n = static_cast<std::size_t>(
                        integer(item[indexKey], with(iat, indexKey), 1, 3) - 1);
                    for (const auto& [k, val] : item.items()) {
                        if (k == indexKey) continue;
                        const JsonPath kat = with(iat, k);
                        if (strips && k == "q1")
                            p.section.surchargeQ1[n] = variableRef(val, kat, p);
                        else if (strips && k == "q2")
                            p.section.surchargeQ2[n] = variableRef(val, kat, p);
                        else if (!strips && k == "H")
                            p.section.forceH[n] = variableRef(val, kat, p);
                        else
                            unknownKey(iat, k);
                    }
                }
            } else {
                unknownKey(path, key);
            }
        }
    }

    // A variable may be correlated with one other variable only, with one coefficient.
    static void checkCorrelations(const ProbabilitySettings& p, const JsonPath& path)
    {
        // Maps each correlated variable to its partner and coefficient. Both directions are
        // stored, so either variable finds the pair.
        std::map<std::string, std::pair<std::string, double>> partner;
        for (std::size_t i = 0; i < p.blocks.size(); ++i) {
            const BlockVariables& b = p.blocks[i];
            if (b.c0PhiCorrelation == 0.0) continue;
            // at() cannot fail here: blocks() already refused a nonzero correlation unless both C0
            // and phi were set.
            const std::string& c = b.variables.at(BlockParameter::BaseCohesion);
            const std::string& f = b.variables.at(BlockParameter::FrictionAngle);
            // Repeating the same pair with the same coefficient in another block is allowed. For
            // example, c with f at 0.3 twice passes, but c with g, or c with f at 0.5, is refused.
            for (const auto& [self, other] : {std::pair{c, f}, std::pair{f, c}}) {
                const auto it = partner.find(self);
                if (it != partner.end() &&
                    (it->second.first != other || it->second.second != b.c0PhiCorrelation))
                    fail(with(with(with(path, "blocks"), i), "c0PhiCorrelation"),
                         "変数 \"" + self +
                             "\" には別の相関がすでに指定されています（相関は変数の組ごとに"
                             "一つです）。");
                // Error paths are built as probability/blocks/i/c0PhiCorrelation, pointing at the
                // later block's coefficient.
                partner[self] = {other, b.c0PhiCorrelation};
            }
        }
    }
};

} // namespace

// The same four names are accepted by the reader and listed in its error message.
bool isNoncircularMethodKey(const std::string& key)
{
    return key == "spencer" || key == "mp-halfsine" || key == "mp-constant" ||
           key == "janbu-corrected";
}

// Indexes kBlockKeys directly, so the enum value must be below kBlockParameters.
const char* blockParameterKey(BlockParameter p)
{
    return kBlockKeys[static_cast<std::size_t>(p)];
}

const char* distributionKey(Distribution d)
{
    switch (d) {
    case Distribution::Normal: return "normal";
    case Distribution::Lognormal: return "lognormal";
    case Distribution::Uniform: return "uniform";
    case Distribution::Triangular: return "triangular";
    }
    // Reached only for a value outside the four enumerators, which then falls back to "normal".
    return "normal";
}

// replace_extension() removes only the last extension before kSectionSettingsSuffix is appended.
// For example, "dir/a.b.sec" becomes "dir/a.b" followed by the suffix.
std::filesystem::path sectionSettingsPath(const std::filesystem::path& sectionPath)
{
    std::filesystem::path p = sectionPath;
    p.replace_extension();
    p += kSectionSettingsSuffix;
    return p;
}

// found is true here even on failure. Every refusal also resets settings to defaults, so callers
// get defaults together with the error.
SettingsReadResult parseSectionSettings(const std::string& bytes, const std::string& displayName)
{
    SettingsReadResult out;
    out.found = true;
    // A line of 0 means no line is known, and the message becomes "name: reason".
    auto refuse = [&](int line, const std::string& reason) {
        out.line = line;
        out.settings = SectionSettings{};
        out.error = Message{line > 0 ? cformat("%s:%d: ", displayName.c_str(), line) + reason
                                     : displayName + ": " + reason,
                            "error"};
    };
    Json root;
    try {
        root = Json::parse(bytes);
    } catch (const Json::parse_error& e) {
        // e.byte is one past the byte that stopped the parser.
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        refuse(lineAt(bytes, at), "JSON として読めません（" + std::string(e.what()) + "）。");
        return out;
    }
    try {
        out.settings = Reader().read(root);
    } catch (const SettingError& e) {
        ValueLocator locator(bytes);
        // The locator scans the same bytes that were parsed, turning the failing value's path into
        // a line number.
        refuse(lineAt(bytes, locator.find(e.path)), e.reason);
    } catch (const Json::exception& e) {
        // Catches other nlohmann exceptions raised while reading values. No path is known for
        // these, so no line is given.
        refuse(0, std::string("設定ファイルを読めません（") + e.what() + "）。");
    }
    return out;
}

SettingsReadResult readSectionSettings(const std::filesystem::path& path)
{
    std::error_code ec;
    // A missing file, or an error while checking for it, returns a default result. This is the
    // only path that does not set found.
    if (!std::filesystem::exists(path, ec)) return {};
    std::string why;
    // The third argument is 16u << 20, which is 16,777,216 bytes. why receives the reason when
    // reading fails.
    const std::optional<std::string> bytes = readWholeFile(path, &why, 16u << 20);
    if (!bytes) {
        SettingsReadResult out;
        out.found = true;
        out.error = Message{path.string() + ": 設定ファイルを読めません（" + why + "）。", "error"};
        return out;
    }
    return parseSectionSettings(*bytes, path.string());
}

// ordered_json keeps insertion order, so the output starts with format and version and follows the
// order of this code. Sections are written only when their present flag is set.
std::string formatSectionSettings(const SectionSettings& settings)
{
    OrderedJson root;
    root["format"] = kSectionSettingsFormat;
    root["version"] = kSectionSettingsVersion;
    const ProbabilitySettings& p = settings.probability;
    if (p.present) {
        OrderedJson prob;
        prob["samples"] = p.samples;
        prob["sampling"] = p.sampling == Sampling::MonteCarlo ? "monte-carlo" : "latin-hypercube";
        prob["seed"] = p.seed;
        prob["mode"] = p.mode == ProbabilityMode::FreshSearch ? "fresh-search" : "critical-surface";
        prob["threshold"] = p.threshold;
        OrderedJson vars = OrderedJson::array();
        for (const RandomVariable& r : p.variables) {
            OrderedJson v;
            v["name"] = r.name;
            v["distribution"] = distributionKey(r.distribution);
            // Writes only the parameters of the chosen distribution. The reader refuses any
            // others, so the output reads back.
            switch (r.distribution) {
            case Distribution::Normal:
            case Distribution::Lognormal:
                v["mean"] = r.mean;
                v["sd"] = r.sd;
                break;
            case Distribution::Uniform:
                v["min"] = r.min;
                v["max"] = r.max;
                break;
            case Distribution::Triangular:
                v["min"] = r.min;
                v["mode"] = r.mode;
                v["max"] = r.max;
                break;
            }
            if (r.lower) v["lower"] = *r.lower;
            if (r.upper) v["upper"] = *r.upper;
            vars.push_back(std::move(v));
        }
        prob["variables"] = std::move(vars);
        OrderedJson blocks = OrderedJson::array();
        for (const BlockVariables& b : p.blocks) {
            OrderedJson o;
            o["block"] = b.block;
            for (const auto& [param, name] : b.variables)
                o[blockParameterKey(param)] = name;
            if (b.c0PhiCorrelation != 0.0) o["c0PhiCorrelation"] = b.c0PhiCorrelation;
            blocks.push_back(std::move(o));
        }
        prob["blocks"] = std::move(blocks);
        // The section object is always written once probability is present, even as an empty {}.
        OrderedJson section = OrderedJson::object();
        const SectionVariables& s = p.section;
        if (!s.seismicCoefficient.empty()) section["seismicCoefficient"] = s.seismicCoefficient;
        OrderedJson strips = OrderedJson::array();
        OrderedJson forces = OrderedJson::array();
        // Load slots 0 to 2 are written as 1-based indices. Slots with no variable names are left
        // out.
        for (std::size_t i = 0; i < 3; ++i) {
            if (!s.surchargeQ1[i].empty() || !s.surchargeQ2[i].empty()) {
                OrderedJson o;
                o["strip"] = i + 1;
                if (!s.surchargeQ1[i].empty()) o["q1"] = s.surchargeQ1[i];
                if (!s.surchargeQ2[i].empty()) o["q2"] = s.surchargeQ2[i];
                strips.push_back(std::move(o));
            }
            if (!s.forceH[i].empty()) {
                OrderedJson o;
                o["force"] = i + 1;
                o["H"] = s.forceH[i];
                forces.push_back(std::move(o));
            }
        }
        if (!strips.empty()) section["surcharges"] = std::move(strips);
        if (!forces.empty()) section["forces"] = std::move(forces);
        prob["section"] = std::move(section);
        root["probability"] = std::move(prob);
    }
    const NoncircularSettings& n = settings.noncircular;
    if (n.present) {
        OrderedJson o;
        o["method"] = n.method;
        o["vertices"] = n.vertices;
        o["seed"] = n.seed;
        o["trials"] = n.trials;
        OrderedJson windows = OrderedJson::array();
        for (const SurfaceWindow& w : n.windows) {
            OrderedJson wo;
            wo["x1"] = w.x1;
            wo["y1"] = w.y1;
            wo["x2"] = w.x2;
            wo["y2"] = w.y2;
            windows.push_back(std::move(wo));
        }
        o["windows"] = std::move(windows);
        // Two plain numbers in braces become a two-element JSON array, which is the [X1, X2] form
        // the reader expects.
        if (n.entry) o["entry"] = {(*n.entry)[0], (*n.entry)[1]};
        if (n.exit) o["exit"] = {(*n.exit)[0], (*n.exit)[1]};
        root["noncircular"] = std::move(o);
    }
    // Keys the reader did not know are added last. They were stored with dump(), so they parse
    // back unchanged.
    for (const auto& [key, text] : settings.otherKeys)
        root[key] = OrderedJson::parse(text);
    // Two-space indentation with a closing newline.
    return root.dump(2) + "\n";
}

std::optional<Message> writeSectionSettings(const std::filesystem::path& path,
                                            const SectionSettings& settings)
{
    // An empty optional means the file was written. Otherwise the text from writeFileAtomically is
    // wrapped in an error Message.
    if (auto error = writeFileAtomically(path, formatSectionSettings(settings)))
        return Message{path.string() + " を書き込めませんでした（" + *error + "）。", "error"};
    return std::nullopt;
}

} // namespace keltora
