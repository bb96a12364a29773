// The studies of the Python module beside the section's own calculation: every method on one
// circle (the comparison methods beside the specified ones) and the probabilistic analysis,
// whole or one part of a run split over several machines.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/calculation.h"
#include "analysis/comparison_run.h"
#include "analysis/probability.h"
#include "model/section_settings.h"
#include "module_support.h"

namespace keltora::python {

namespace {

py::object solvedOrNone(bool solved, double value)
{
    return solved ? py::object(py::float_(value)) : py::object(py::none());
}

py::dict comparisonDict(const ComparisonTable& t)
{
    py::dict d;
    d["circle"] = py::make_tuple(t.cx, t.cy, t.rr);
    d["masses"] = t.masses;
    if (t.mass >= 0) {
        d["mass"] = t.mass + 1;
        d["ends"] = py::make_tuple(t.ex, t.sx);
        d["direction"] = t.directionSign;
    } else {
        d["mass"] = py::none();
        d["ends"] = py::none();
        d["direction"] = py::none();
    }
    py::list rows;
    for (const ComparisonRow& r : t.rows) {
        const bool solved = r.result.solved();
        py::dict row;
        row["method"] = r.key;
        row["name"] = r.name;
        row["specified"] = r.specified;
        // F as the program shows it (cut to the section's decimals) and uncut.
        row["f"] = solvedOrNone(solved, r.shownF);
        row["f_exact"] = solvedOrNone(solved && !r.specified, r.result.f);
        row["lambda"] =
            solvedOrNone(solved && !r.specified && hasLambda(r.result.method), r.result.lambda);
        row["iterations"] =
            r.specified ? py::object(py::none()) : py::object(py::int_(r.result.iterations));
        row["status"] = std::string(statusKey(r.result.status));
        row["reason"] = solved ? py::object(py::none())
                               : py::object(py::str(std::string(statusText(r.result.status))));
        rows.append(row);
    }
    d["methods"] = rows;
    return d;
}

// Every method on the circle given, or on the critical circle of the section's own search
// (run in a scratch folder; the section's work files are not touched).
py::dict compareSection(const Section& section, std::optional<double> cx, std::optional<double> cy,
                        std::optional<double> rr, std::optional<int> threads)
{
    // The circle counts as given once any of cx, cy or r is passed; the next line then requires
    // all three, so passing only cx raises rather than falling back to the section's own search.
    const bool given = cx || cy || rr;
    if (given && !(cx && cy && rr)) throw py::value_error("give all of cx, cy and r, or none");
    // Writing the radius test as !(*rr > 0.0) rejects NaN as well as zero and negative radii,
    // because every comparison with NaN is false.
    if (given &&
        (!std::isfinite(*cx) || !std::isfinite(*cy) || !(*rr > 0.0) || !std::isfinite(*rr)))
        throw py::value_error("the centre must be finite and the radius greater than 0");
    if (threads && (*threads < 1 || *threads > 256))
        throw py::value_error("threads must be 1..256");
    // The comparison runs on a new SlopeModel built from the section's model, and the method
    // checks and calculations below read only this one.
    const auto model = std::make_unique<SlopeModel>(*section.model);
    const int method = model->conditions.method;
    // Only the circular methods can be compared, so sections set to either straight-line slip
    // method are refused before any work starts.
    if (method == kMethodLineByAngle || method == kMethodLineBySegments)
        throw Error("直線すべりの断面では手法別の比較はできません（円弧の手法のみ）。");
    ComparisonTable table;
    if (given) {
        // The GIL is released for the whole comparison, so no Python object may be touched until
        // this block ends.
        py::gil_scoped_release release;
        table = compareOnCircle(*model, *cx, *cy, *rr);
    } else {
        auto results = std::make_unique<CalculationResults>();
        CalcOptions options;
        // When threads is not passed, 0 is handed to the calculation options.
        options.threads = threads.value_or(0);
        // The section's own search writes its work files to this thread's scratch folder, not next
        // to the section.
        options.workDir = threadScratchFolder();
        InterruptObserver observer;
        CalcOutcome outcome;
        {
            py::gil_scoped_release release;
            outcome = calculate(*model, *results, options, &observer);
        }
        // The interrupt is raised only after the GIL is reacquired at the end of the block above,
        // so the Python exception is created while the GIL is held.
        observer.check.raiseIfInterrupted();
        // A non-zero status turns the calculation's messages into one CalculationError, which
        // carries both the joined text and the separate messages.
        if (outcome.status != 0)
            throw CalculationError(joinMessages(outcome.messages), outcome.messages);
        // Even a successful search can end without a critical circle, and without one there is no
        // circle to compare on.
        if (!results->hasCritical)
            throw Error("臨界円が得られなかったため、手法別の比較はできません。");
        const SlipResult& c = results->critical;
        // This release lasts only to the end of the else block, so comparisonDict below builds its
        // Python objects with the GIL held again.
        py::gil_scoped_release release;
        // The ends found by the search are passed as the pair (sx, ex).
        table = compareOnCircle(*model, c.cx, c.cy, c.rr, std::make_pair(c.sx, c.ex));
    }
    return comparisonDict(table);
}

// Tells JSON text from a path by its first non-blank character. For example, "  {\"probability\":
// {}}" gives true, while "a.kel.json", an empty string or an all-blank string give false, as does
// any object that is not a str.
bool isJsonText(const py::object& o)
{
    if (!py::isinstance<py::str>(o)) return false;
    const std::string text = o.cast<std::string>();
    const auto at = text.find_first_not_of(" \t\r\n");
    return at != std::string::npos && text[at] == '{';
}

// The probabilistic settings: a dict, a settings file, its JSON text, or the file beside the
// section.
SectionSettings probabilitySettings(const Section& section, const py::object& settings)
{
    SettingsReadResult read;
    std::string where;
    // Without settings, the settings file beside the section is used, and that is possible only
    // when the section was read from a file.
    if (settings.is_none()) {
        if (section.path.empty())
            throw py::value_error("the section was not read from a file: give settings=");
        const std::filesystem::path path = sectionSettingsPath(section.path);
        read = readSectionSettings(path);
        where = path.string();
        // A file that is missing but was read without error raises here. A read error falls
        // through to the common check below, so it is reported as a ReadError instead.
        if (!read.found && !read.error) throw Error(where + " がありません。");
    } else if (py::isinstance<py::dict>(settings) || isJsonText(settings)) {
        // A dict is serialised with json.dumps, so dicts and JSON text both go through the same
        // parser and give the same errors.
        const py::object text = py::isinstance<py::dict>(settings)
                                    ? py::module_::import("json").attr("dumps")(settings)
                                    : settings;
        read = parseSectionSettings(text.cast<std::string>(), "settings");
        where = "settings";
    } else {
        // Anything else is cast to a filesystem path, so str and pathlib paths both work, and
        // other types fail in the cast.
        const auto path = settings.cast<std::filesystem::path>();
        read = readSectionSettings(path);
        where = path.string();
        if (!read.found && !read.error) {
            // A path the caller named that does not exist raises FileNotFoundError, unlike the
            // sibling-file case above, which raises Error.
            PyErr_SetObject(PyExc_FileNotFoundError, py::str(where + " がありません。").ptr());
            throw py::error_already_set();
        }
    }
    // Parse errors from all three sources are reported here, before the probability block is
    // checked.
    if (read.error) throw ReadError(read.error->text);
    // A settings source that reads without error but has no probability block is refused, with the
    // source named in the message.
    if (!read.settings.probability.present)
        throw ReadError(where + ": 確率解析の設定 (probability) がありません。");
    return read.settings;
}

// Keeps every sample's values, factor and surface for NumPy, and asks about Ctrl+C.
class SampleCollector final : public ProbabilityObserver {
  public:
    // Appends in the order the run reports samples. Values are flattened, one run of per-variable
    // values for each sample, and a sample without a factor gets NaN in f so that f stays as long
    // as index.
    void sampleStored(const SampleRecord& s) override
    {
        index.push_back(s.index);
        values.insert(values.end(), s.values.begin(), s.values.end());
        f.push_back(s.hasFactor ? s.f : std::nan(""));
        surfaces.push_back({s.surface.cx, s.surface.cy, s.surface.rr});
    }
    // The run asks this during the analysis, and it answers with whether the shared InterruptCheck
    // has seen a request.
    bool abortRequested() override { return check.requested(); }

    InterruptCheck check;
    std::vector<long long> index;
    std::vector<double> values, f;
    std::vector<std::array<double, 3>> surfaces;
};

// A run of the probabilistic analysis as Python sees it.
struct Probability {
    // The four vectors hold the collector's per-sample data and are parallel to one another, entry
    // i belonging to the same sample.
    ProbabilityResult result;
    std::vector<long long> index;
    std::vector<double> values, f;
    std::vector<std::array<double, 3>> surfaces;
};

Probability probabilitySection(const Section& section, const py::object& settingsArg,
                               std::optional<long long> samples,
                               std::optional<std::string> sampling,
                               std::optional<unsigned long long> seed,
                               std::optional<std::string> mode, std::optional<int> threads,
                               bool sensitivity, long long first, std::optional<long long> count)
{
    // Settings are read before any argument is checked, so a missing or bad settings source is
    // reported first.
    const SectionSettings settings = probabilitySettings(section, settingsArg);
    // Options start from the settings file, and each argument given below overrides its field.
    ProbabilityOptions options = probabilityOptions(settings.probability);
    if (samples) {
        if (*samples < 1) throw py::value_error("samples must be at least 1");
        options.samples = *samples;
    }
    if (sampling) {
        if (*sampling == "mc")
            options.sampling = Sampling::MonteCarlo;
        else if (*sampling == "lhs")
            options.sampling = Sampling::LatinHypercube;
        else
            throw py::value_error("sampling is 'mc' (Monte Carlo) or 'lhs' (Latin hypercube)");
    }
    if (seed) options.seed = *seed;
    if (mode) {
        if (*mode == "fresh")
            options.mode = ProbabilityMode::FreshSearch;
        else if (*mode == "surface")
            options.mode = ProbabilityMode::CriticalSurface;
        else
            throw py::value_error("mode is 'fresh' (every sample searched) or 'surface' "
                                  "(the critical surface at the means evaluated again)");
    }
    if (threads && (*threads < 1 || *threads > 256))
        throw py::value_error("threads must be 1..256");
    options.threads = threads.value_or(0);
    options.sensitivity = sensitivity;
    // first is checked against samples after any override. For example, with samples=1000, first
    // may be 0 to 999.
    if (first < 0 || first >= options.samples)
        throw py::value_error("first must be 0 .. samples - 1");
    if (count && *count < 1) throw py::value_error("count must be at least 1");
    options.firstSample = first;
    // When count is not passed, -1 is stored.
    options.sampleCount = count.value_or(-1);

    // As in compare, the run works on a new SlopeModel built from the section's model.
    const auto model = std::make_unique<SlopeModel>(*section.model);
    SampleCollector collector;
    Probability out;
    {
        py::gil_scoped_release release;
        // The collector's callbacks run while the GIL is released, and they only fill C++ vectors.
        out.result = runProbability(*model, settings.probability, options, &collector);
    }
    // The interrupt is raised before the status check, so an interrupted run surfaces as an
    // interrupt and not as a calculation error.
    collector.check.raiseIfInterrupted();
    if (out.result.status != 0)
        throw CalculationError(joinMessages(out.result.messages), out.result.messages);
    // The collected vectors are moved into the result, leaving the collector empty as it goes out
    // of scope.
    out.index = std::move(collector.index);
    out.values = std::move(collector.values);
    out.f = std::move(collector.f);
    out.surfaces = std::move(collector.surfaces);
    return out;
}

// Copies the factor statistics field by field into a dict with snake_case keys.
py::dict statisticsDict(const FactorStatistics& s)
{
    py::dict d;
    d["evaluated"] = s.evaluated;
    d["with_factor"] = s.withFactor;
    d["without_factor"] = s.withoutFactor;
    d["mean"] = s.mean;
    d["sd"] = s.sd;
    d["min"] = s.minF;
    d["max"] = s.maxF;
    d["below_one"] = s.belowOne;
    d["below_allowable"] = s.belowAllowable;
    d["p_below_one"] = s.pBelowOne;
    d["p_below_allowable"] = s.pBelowAllowable;
    d["beta_normal"] = s.betaNormal;
    d["beta_lognormal"] = s.betaLognormal;
    return d;
}

py::tuple surfaceTuple(const SlipResult& s)
{
    return py::make_tuple(s.cx, s.cy, s.rr);
}

} // namespace

// Registers compare and probability as methods of Section, and the Probability result class on the
// module.
void bindStudies(py::module_& m, py::class_<Section>& section)
{
    // The Python argument r feeds the C++ parameter rr, and threads can be passed only by keyword.
    section.def("compare", &compareSection, py::arg("cx") = py::none(), py::arg("cy") = py::none(),
                py::arg("r") = py::none(), py::kw_only(), py::arg("threads") = py::none(),
                "Every method (the section's and the comparison methods) on the circle given, "
                "or on the critical circle of the section's own search");
    // Every argument after settings is keyword-only, and sensitivity defaults to true.
    section.def("probability", &probabilitySection, py::arg("settings") = py::none(), py::kw_only(),
                py::arg("samples") = py::none(), py::arg("sampling") = py::none(),
                py::arg("seed") = py::none(), py::arg("mode") = py::none(),
                py::arg("threads") = py::none(), py::arg("sensitivity") = true,
                py::arg("first") = 0, py::arg("count") = py::none(),
                "The probabilistic analysis by the section's settings file (NAME.kel.json), "
                "another settings file or its JSON text; first/count evaluate one part of the "
                "run (the same samples and factors as in the whole run)");

    // Every property is read-only and built on demand from the stored result, so each read creates
    // new Python objects.
    py::class_<Probability>(m, "Probability")
        .def_property_readonly("completed", [](const Probability& p) { return p.result.completed; })
        .def_property_readonly("messages", [](const Probability& p) { return p.result.messages; })
        .def_property_readonly("variables", [](const Probability& p) { return p.result.variables; })
        .def_property_readonly("means", [](const Probability& p) { return p.result.centres; })
        .def_property_readonly("allowable", [](const Probability& p) { return p.result.allowable; })
        .def_property_readonly("samples",
                               [](const Probability& p) { return p.result.options.samples; })
        .def_property_readonly("sampling",
                               [](const Probability& p) {
                                   return p.result.options.sampling == Sampling::LatinHypercube
                                              ? "lhs"
                                              : "mc";
                               })
        .def_property_readonly("seed", [](const Probability& p) { return p.result.options.seed; })
        .def_property_readonly("mode",
                               [](const Probability& p) {
                                   return p.result.options.mode == ProbabilityMode::CriticalSurface
                                              ? "surface"
                                              : "fresh";
                               })
        .def_property_readonly("mean_f",
                               [](const Probability& p) {
                                   // mean_f is None when the analysis at the mean values found no
                                   // factor, and mean_surface follows the same rule.
                                   return solvedOrNone(p.result.meanHasFactor,
                                                       p.result.meanCritical.f);
                               })
        .def_property_readonly("mean_surface",
                               [](const Probability& p) -> py::object {
                                   if (!p.result.meanHasFactor) return py::none();
                                   return surfaceTuple(p.result.meanCritical);
                               })
        .def_property_readonly("statistics",
                               [](const Probability& p) { return statisticsDict(p.result.stats); })
        .def_property_readonly("pf",
                               [](const Probability& p) { return p.result.stats.pBelowAllowable; })
        .def_property_readonly("index",
                               [](const Probability& p) {
                                   return py::array_t<long long>(
                                       static_cast<py::ssize_t>(p.index.size()), p.index.data());
                               })
        .def_property_readonly("f",
                               [](const Probability& p) {
                                   return py::array_t<double>(static_cast<py::ssize_t>(p.f.size()),
                                                              p.f.data());
                               })
        .def_property_readonly("values",
                               [](const Probability& p) {
                                   // The row count comes from f and the column count from the
                                   // number of variables, so values must hold n·k numbers. For
                                   // example, 100 samples with 3 variables give 300 values copied
                                   // into a 100×3 array.
                                   const auto n = static_cast<py::ssize_t>(p.f.size());
                                   const auto k =
                                       static_cast<py::ssize_t>(p.result.variables.size());
                                   py::array_t<double> a({n, k});
                                   std::copy(p.values.begin(), p.values.end(), a.mutable_data());
                                   return a;
                               })
        .def_property_readonly("surfaces",
                               [](const Probability& p) {
                                   const auto n = static_cast<py::ssize_t>(p.surfaces.size());
                                   // One row per sample with the columns cx, cy, r, filled in the
                                   // same order as the samples were collected.
                                   py::array_t<double> a({n, static_cast<py::ssize_t>(3)});
                                   double* out = a.mutable_data();
                                   for (const auto& s : p.surfaces)
                                       for (double v : s)
                                           *out++ = v;
                                   return a;
                               })
        .def_property_readonly("mechanisms",
                               [](const Probability& p) {
                                   // Each mechanism becomes a dict holding its surface, the number
                                   // of samples on it, the first sample that found it and its
                                   // lowest factor.
                                   py::list out;
                                   for (const Mechanism& mech : p.result.mechanisms) {
                                       py::dict d;
                                       d["surface"] = surfaceTuple(mech.surface);
                                       d["count"] = mech.count;
                                       d["first_sample"] = mech.firstSample;
                                       d["min_f"] = mech.minF;
                                       out.append(d);
                                   }
                                   return out;
                               })
        .def_property_readonly("histogram",
                               [](const Probability& p) {
                                   // counts are the bin tallies starting at from with the given
                                   // width, and below and above count the factors outside the
                                   // binned range.
                                   const FactorHistogram& h = p.result.histogram;
                                   py::dict d;
                                   d["from"] = h.from;
                                   d["width"] = h.width;
                                   d["counts"] = py::array_t<long long>(
                                       static_cast<py::ssize_t>(h.counts.size()), h.counts.data());
                                   d["below"] = h.below;
                                   d["above"] = h.above;
                                   return d;
                               })
        .def_property_readonly("convergence",
                               [](const Probability& p) {
                                   py::list out;
                                   // Each point is a tuple (samples so far, mean, probability
                                   // below allowable).
                                   for (const ConvergencePoint& c : p.result.convergence)
                                       out.append(
                                           py::make_tuple(c.samples, c.mean, c.pBelowAllowable));
                                   return out;
                               })
        .def_property_readonly("sensitivity", [](const Probability& p) {
            py::dict out;
            // The curves are keyed by variable name. Each point is (probability, value, F), with F
            // None when that point has no factor.
            for (const SensitivityCurve& c : p.result.sensitivity) {
                py::list points;
                for (const SensitivityPoint& s : c.points)
                    points.append(
                        py::make_tuple(s.probability, s.value, solvedOrNone(s.hasFactor, s.f)));
                out[py::str(c.variable)] = points;
            }
            return out;
        });
}

} // namespace keltora::python
