// The compiled part of the Python module `keltora` (keltora._core): the section model,
// reading and the safe save, the calculation and the single-circle / single-line evaluations
// of the headless core, with the program's messages as Python exceptions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/bishop.h"
#include "analysis/calculation.h"
#include "analysis/circle_slices.h"
#include "analysis/comparison_run.h"
#include "analysis/line_slip.h"
#include "analysis/results.h"
#include "analysis/slice_table.h"
#include "geometry/block_polygons.h"
#include "model/c_format.h"
#include "model/model.h"
#include "model/sdw_file.h"
#include "model/work_lock.h"
#include "module_support.h"
#include "output/batch_summary.h"

namespace py = pybind11;
using namespace keltora;
using namespace keltora::python;

namespace {

Section readSection(const std::filesystem::path& path, bool acceptWarnings)
{
    Section s;
    ReadResult r = readDataFile(*s.model, path);
    if (r.status != 0) {
        if (r.status == 1) {
            // A missing file is a FileNotFoundError in Python, with the program's words.
            PyErr_SetObject(PyExc_FileNotFoundError,
                            py::str(r.error ? r.error->text : path.string()).ptr());
            throw py::error_already_set();
        }
        throw ReadError(r.error ? r.error->text : path.string());
    }
    if (r.dataLoss() && !acceptWarnings) {
        std::string text = path.string() +
                           ": 値が欠けているか読めない箇所があるため、このままでは使えません "
                           "(accept_warnings=True で読めた値のまま続けます)。";
        for (const FileWarning& w : r.fileWarnings)
            text += "\n" + warningLine(w);
        throw DataLossError(text, r.fileWarnings);
    }
    s.warnings = r.fileWarnings;
    s.dataLoss = r.dataLoss();
    s.path = path;
    return s;
}

// Accepts a method as its code or as its name.
int methodCode(const py::object& method)
{
    if (py::isinstance<py::str>(method)) {
        static const char* const names[] = {"fellenius",     "tschebotarioff",  "bishop",
                                            "line_by_angle", "bishop_modified", "line_by_segments"};
        const std::string name = method.cast<std::string>();
        for (int i = 0; i < 6; ++i)
            if (name == names[i]) return i;
        throw py::value_error("unknown method name: " + name +
                              " (the section's methods: fellenius, tschebotarioff, bishop, "
                              "line_by_angle, bishop_modified, line_by_segments; comparison "
                              "methods: spencer, mp-constant, mp-halfsine, janbu, "
                              "janbu-corrected, bishop-textbook)");
    }
    const int code = method.cast<int>();
    if (code < 0 || code > 5) throw py::value_error(cformat("unknown method code: %d", code));
    return code;
}

// A finished calculation as Python sees it.
struct Result {
    CalcOutcome outcome;
    std::shared_ptr<CalculationResults> results;
    BatchRow row;
    int method = 0;
    int decimals = 3;
    // The slice table of the critical circle, made when first asked for (from the section as
    // it was calculated): most scripts never look at it.
    std::shared_ptr<const SlopeModel> model;
    mutable std::shared_ptr<const SliceTable> slices;
    std::optional<std::filesystem::path> workDir;
    double seconds = 0.0; // wall time of the core's calculation alone
    // A search by a comparison method (no work files, no slice table of the specified method).
    std::optional<ComparisonMethod> comparison;
};

const char* verdictText(Verdict v)
{
    return v == Verdict::Ok ? "OK" : v == Verdict::Out ? "OUT" : nullptr;
}

// The circle search of the section by a comparison method: its own grids and rules, no file.
Result searchByComparison(const Section& section, std::optional<int> threads,
                          ComparisonMethod method)
{
    const auto model = std::make_unique<SlopeModel>(*section.model);
    Result out;
    out.comparison = method;
    out.method = model->conditions.method;
    out.decimals = model->draw.decimals[kDecSafetyFactor];
    out.results = std::make_shared<CalculationResults>();
    InterruptObserver observer;
    ComparisonSearch search;
    {
        py::gil_scoped_release release;
        const auto started = std::chrono::steady_clock::now();
        search = runComparisonSearch(*model, method, threads.value_or(0), *out.results, &observer);
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    observer.check.raiseIfInterrupted();
    out.outcome.messages = search.messages;
    if (search.status != 0) throw CalculationError(joinMessages(search.messages), search.messages);
    out.results->hasCritical = search.hasCritical;
    if (search.hasCritical) out.results->critical = search.critical;
    out.results->validFlag = kResultsValid;
    // Always a circle, whatever the section's own method.
    fillBatchResult(out.row, kMethodBishop, model->conditions.allowableSafetyFactor, out.decimals,
                    *out.results);
    // Values the file did not hold as written give no verdict.
    if (section.dataLoss) out.row.verdict.clear();
    out.outcome.verdict = out.row.verdict == "OK"    ? Verdict::Ok
                          : out.row.verdict == "OUT" ? Verdict::Out
                                                     : Verdict::None;
    return out;
}

Result calculateSection(const Section& section, std::optional<int> threads,
                        const py::object& method,
                        const std::optional<std::filesystem::path>& workDir)
{
    if (threads && (*threads < 1 || *threads > 256))
        throw py::value_error("threads must be 1..256");
    if (py::isinstance<py::str>(method))
        if (auto comparison = comparisonMethodFromKey(method.cast<std::string>())) {
            if (workDir)
                throw py::value_error("a search by a comparison method writes no work files");
            return searchByComparison(section, threads, *comparison);
        }
    auto model = std::make_shared<SlopeModel>(*section.model);
    if (!method.is_none()) model->conditions.method = methodCode(method);

    Result out;
    out.method = model->conditions.method;
    out.decimals = model->draw.decimals[kDecSafetyFactor];
    out.results = std::make_shared<CalculationResults>();
    WorkFolderLock lock;
    CalcOptions options;
    options.threads = threads.value_or(0);
    if (workDir) {
        std::error_code ec;
        std::filesystem::create_directories(*workDir, ec);
        if (!std::filesystem::is_directory(*workDir, ec))
            throw Error(workDir->string() + " はフォルダではありません。");
        WorkLockRequest request;
        request.folder = *workDir;
        request.holder = "keltora (Python)";
        request.wait = false;
        WorkLockResult locked = lockWorkFolder(request);
        if (locked.busy)
            throw Error(workDir->string() + " は別の計算が使用中です (" + locked.heldBy + ")。");
        if (!locked.error.empty()) throw Error(locked.error);
        lock = std::move(locked.lock);
        options.workDir = *workDir;
        out.workDir = workDir;
    } else {
        options.workDir = threadScratchFolder();
    }

    InterruptObserver observer;
    {
        py::gil_scoped_release release;
        const auto started = std::chrono::steady_clock::now();
        out.outcome = calculate(*model, *out.results, options, &observer);
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (section.dataLoss) markLostDataRun(out.outcome, *out.results);
    }
    observer.check.raiseIfInterrupted();
    if (out.outcome.status != 0)
        throw CalculationError(joinMessages(out.outcome.messages), out.outcome.messages);
    fillBatchResult(out.row, out.method, model->conditions.allowableSafetyFactor, out.decimals,
                    *out.results);
    const bool line = out.method == kMethodLineByAngle || out.method == kMethodLineBySegments;
    if (out.results->hasCritical && !line) out.model = std::move(model);
    return out;
}

// The per-centre minima of one grid's stored masses on the grid's lattice: x ascending,
// y ascending, f (and the radius of that minimum) NaN where the centre stored no mass.
py::dict centreMinima(const std::vector<SlipResult>& table)
{
    std::vector<double> xs, ys;
    for (const SlipResult& r : table) {
        xs.push_back(r.cx);
        ys.push_back(r.cy);
    }
    auto unique = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        std::vector<double> u;
        for (double x : v)
            if (u.empty() || std::fabs(x - u.back()) > kTolBreakpoint) u.push_back(x);
        v = std::move(u);
    };
    unique(xs);
    unique(ys);
    auto index = [](const std::vector<double>& v, double x) {
        auto it = std::lower_bound(v.begin(), v.end(), x - kTolBreakpoint);
        return static_cast<py::ssize_t>(it - v.begin());
    };
    const auto nx = static_cast<py::ssize_t>(xs.size());
    const auto ny = static_cast<py::ssize_t>(ys.size());
    py::array_t<double> f({ny, nx}), rr({ny, nx});
    auto fm = f.mutable_unchecked<2>();
    auto rm = rr.mutable_unchecked<2>();
    for (py::ssize_t j = 0; j < ny; ++j)
        for (py::ssize_t i = 0; i < nx; ++i)
            fm(j, i) = rm(j, i) = std::nan("");
    for (const SlipResult& r : table) {
        const py::ssize_t i = index(xs, r.cx), j = index(ys, r.cy);
        if (std::isnan(fm(j, i)) || r.f < fm(j, i)) {
            fm(j, i) = r.f;
            rm(j, i) = r.rr;
        }
    }
    py::dict d;
    d["x"] = py::array_t<double>(static_cast<py::ssize_t>(xs.size()), xs.data());
    d["y"] = py::array_t<double>(static_cast<py::ssize_t>(ys.size()), ys.data());
    d["f"] = f;
    d["r"] = rr;
    return d;
}

// A grid's table of stored masses as a structured NumPy array over the results' own memory
// (no copy); the array keeps the results alive.
py::array tableArray(const std::shared_ptr<CalculationResults>& results, int g)
{
    const auto& table = results->tables[static_cast<std::size_t>(g)];
    auto* owner = new std::shared_ptr<CalculationResults>(results);
    py::capsule base(owner,
                     [](void* p) { delete static_cast<std::shared_ptr<CalculationResults>*>(p); });
    py::array_t<SlipResult> a(static_cast<py::ssize_t>(table.size()), table.data(), base);
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
}

py::list evaluatedMasses(const std::vector<EvaluatedMass>& masses, double maxFs)
{
    py::list out;
    for (const EvaluatedMass& m : masses) {
        py::dict d;
        d["mass"] = m.record;
        d["direction"] = m.directionSign;
        const bool hasSlices = m.record.sx > -999999.0;
        d["has_slices"] = hasSlices;
        d["stored"] = hasSlices && m.record.f <= maxFs;
        out.append(d);
    }
    return out;
}

bool isLineMethod(int method)
{
    return method == kMethodLineByAngle || method == kMethodLineBySegments;
}

py::list evaluateCircle(const Section& section, double cx, double cy, double rr)
{
    // A copy: another Python thread may change the section while this one runs without the GIL.
    const auto copy = std::make_unique<SlopeModel>(*section.model);
    const SlopeModel& model = *copy;
    const int method = model.conditions.method;
    if (isLineMethod(method))
        throw Error(cformat("method %d is a straight slip: evaluate one line with "
                            "Section.line(x, y, angle=A) or end=(X, Y)",
                            method));
    if (!(rr > 0.0)) throw py::value_error("the radius must be greater than 0");
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rr))
        throw py::value_error("the centre and radius must be finite");
    std::vector<EvaluatedMass> masses;
    {
        py::gil_scoped_release release;
        const PolygonTable polygons = buildPolygonTable(model);
        std::unique_ptr<CircleEvaluator> evaluator;
        if (method == kMethodBishop || method == kMethodBishopModified)
            evaluator = std::make_unique<BishopEvaluator>(model, polygons);
        else
            evaluator = std::make_unique<FelleniusEvaluator>(model, polygons);
        evaluator->evaluateCircle(0, cx, cy, rr, evaluator->buildSliceBreaks(cx), masses);
    }
    return evaluatedMasses(masses, model.conditions.maxSafetyFactor);
}

py::list evaluateLine(const Section& section, double x, double y, std::optional<double> angle,
                      std::optional<std::pair<double, double>> end)
{
    if (angle.has_value() == end.has_value())
        throw py::value_error("give either angle=A or end=(X, Y)");
    if (angle && !(std::fabs(*angle) <= 90.0)) throw py::value_error("angle must be -90..90");
    const auto copy = std::make_unique<SlopeModel>(*section.model);
    const SlopeModel& model = *copy;
    std::vector<EvaluatedMass> masses;
    {
        py::gil_scoped_release release;
        const auto polygons = std::make_unique<PolygonTable>(buildPolygonTable(model));
        const auto lineSection = std::make_unique<LineSection>(model, *polygons);
        StraightLine line;
        SliceBreaks breaks;
        if (angle) {
            line = lineByAngle(x, y, std::fabs(*angle), *angle > 0.0 ? 1 : -1);
            breaks = lineSection->breaks({x});
        } else {
            line = lineBetween({x, y}, {end->first, end->second});
            breaks = lineSection->breaks({x, end->first});
        }
        walkLine(*lineSection, line, 0, breaks, masses);
    }
    return evaluatedMasses(masses, model.conditions.maxSafetyFactor);
}

// Rows of a fixed table below its count, every slot (free ones included, so that the line
// table's point numbers index this list), as references into the model.
template <typename T, std::size_t N> std::vector<T*> slots(std::array<T, N>& table, int32_t count)
{
    std::vector<T*> out;
    const auto n = static_cast<std::size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(N)));
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(&table[i]);
    return out;
}

template <typename T> std::string fieldsRepr(const char* name, const T& obj)
{
    return std::string(name) + "(" + py::str(py::cast(obj).attr("__dict__")).cast<std::string>() +
           ")";
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "KELTORA: slope stability of a 2-D section (compiled core)";
    PYBIND11_NUMPY_DTYPE(SlipResult, grid, cx, cy, dx, dy, sx, sy, ex, ey, csx, csy, cex, cey, rr,
                         mrf, mrc, mry, mr, mdw, mdh, mdk, md, f, valid, cx2, cy2);
    PYBIND11_NUMPY_DTYPE(SliceRow, x, width, weight, baseAngle, baseLength, cohesion, friction,
                         resisting, driving, block);

    // Exceptions: Error is the base of every error the program reports in its own words.
    static py::exception<Error> error(m, "Error", PyExc_RuntimeError);
    static py::exception<ReadError> readError(m, "ReadError", error.ptr());
    static py::exception<DataLossError> dataLossError(m, "DataLossError", readError.ptr());
    static py::exception<WriteError> writeError(m, "WriteError", error.ptr());
    static py::exception<CalculationError> calcError(m, "CalculationError", error.ptr());
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const DataLossError& e) {
            py::object exc = py::handle(dataLossError.ptr())(e.what());
            py::list warnings;
            for (const FileWarning& w : e.warnings)
                warnings.append(py::cast(w));
            exc.attr("warnings") = warnings;
            PyErr_SetObject(dataLossError.ptr(), exc.ptr());
        } catch (const CalculationError& e) {
            py::object exc = py::handle(calcError.ptr())(e.what());
            py::list messages;
            for (const Message& msg : e.messages)
                messages.append(py::cast(msg));
            exc.attr("messages") = messages;
            PyErr_SetObject(calcError.ptr(), exc.ptr());
        } catch (const WriteError& e) {
            writeError(e.what());
        } catch (const ReadError& e) {
            readError(e.what());
        } catch (const Error& e) {
            error(e.what());
        }
    });

    py::class_<Message>(m, "Message")
        .def_readonly("text", &Message::text)
        .def_readonly("caption", &Message::caption)
        .def("__repr__", [](const Message& msg) { return "[" + msg.caption + "] " + msg.text; });
    py::class_<FileWarning>(m, "FileWarning")
        .def_readonly("line", &FileWarning::line)
        .def_readonly("text", &FileWarning::text)
        .def_readonly("data_loss", &FileWarning::dataLoss)
        .def("__str__", &warningLine)
        .def("__repr__",
             [](const FileWarning& w) { return "FileWarning(" + warningLine(w) + ")"; });

    py::class_<Point2>(m, "Point2")
        .def(py::init<>())
        .def_readwrite("x", &Point2::x)
        .def_readwrite("y", &Point2::y)
        .def("__repr__", [](const Point2& p) { return cformat("Point2(%g, %g)", p.x, p.y); });
    py::class_<Range3>(m, "Range3")
        .def(py::init<>())
        .def(py::init([](double lo, double hi, double step) {
            return Range3{lo, hi, step};
        }))
        .def_readwrite("min", &Range3::min)
        .def_readwrite("max", &Range3::max)
        .def_readwrite("step", &Range3::step)
        .def("__repr__", [](const Range3& r) {
            return cformat("Range3(min=%g, max=%g, step=%g)", r.min, r.max, r.step);
        });
    py::class_<TerrainPoint>(m, "TerrainPoint")
        .def_readwrite("number", &TerrainPoint::number)
        .def_readwrite("x", &TerrainPoint::x)
        .def_readwrite("y", &TerrainPoint::y)
        .def("__repr__", [](const TerrainPoint& p) {
            return cformat("TerrainPoint(number=%d, x=%g, y=%g)", p.number, p.x, p.y);
        });
    py::class_<TerrainLine>(m, "TerrainLine")
        .def_readwrite("kind", &TerrainLine::kind)
        .def_readwrite("startPoint", &TerrainLine::startPoint)
        .def_readwrite("endPoint", &TerrainLine::endPoint)
        .def_readwrite("drawFlag", &TerrainLine::drawFlag)
        .def("__repr__", [](const TerrainLine& l) {
            return cformat("TerrainLine(kind=%d, startPoint=%d, endPoint=%d)", l.kind, l.startPoint,
                           l.endPoint);
        });
    py::class_<SoilBlock>(m, "SoilBlock")
        .def_readwrite("number", &SoilBlock::number)
        .def_readwrite("seed", &SoilBlock::seed)
        .def_readwrite("unitWeight", &SoilBlock::unitWeight)
        .def_readwrite("effectiveUnitWeight", &SoilBlock::effectiveUnitWeight)
        .def_readwrite("cohesionGradient", &SoilBlock::cohesionGradient)
        .def_readwrite("baseCohesion", &SoilBlock::baseCohesion)
        .def_readwrite("frictionAngle", &SoilBlock::frictionAngle)
        .def_readwrite("pileReplacementRatio", &SoilBlock::pileReplacementRatio)
        .def_readwrite("stressShareRatio", &SoilBlock::stressShareRatio)
        .def_readwrite("pileUnitWeight", &SoilBlock::pileUnitWeight)
        .def_readwrite("pileFrictionAngle", &SoilBlock::pileFrictionAngle)
        .def_readwrite("labelMode", &SoilBlock::labelMode)
        .def_readwrite("labelPos", &SoilBlock::labelPos)
        .def_readwrite("kind", &SoilBlock::kind)
        .def_readwrite("hasSandPiles", &SoilBlock::hasSandPiles)
        .def("__repr__", [](const SoilBlock& b) {
            return cformat("SoilBlock(number=%d, kind=%d, unitWeight=%g, baseCohesion=%g, "
                           "frictionAngle=%g)",
                           b.number, b.kind, b.unitWeight, b.baseCohesion, b.frictionAngle);
        });
    // Array fields are handed over as lists (copies): assign a whole list to change them.
    py::class_<CalcConditions>(m, "CalcConditions")
        .def_readwrite("method", &CalcConditions::method)
        .def_readwrite("seismicCoefficient", &CalcConditions::seismicCoefficient)
        .def_readwrite("seismicOnSurcharge", &CalcConditions::seismicOnSurcharge)
        .def_readwrite("surchargeXmin", &CalcConditions::surchargeXmin)
        .def_readwrite("surchargeXmax", &CalcConditions::surchargeXmax)
        .def_readwrite("surchargeQmin", &CalcConditions::surchargeQmin)
        .def_readwrite("surchargeQmax", &CalcConditions::surchargeQmax)
        .def_readwrite("forceY", &CalcConditions::forceY)
        .def_readwrite("forceH", &CalcConditions::forceH)
        .def_readwrite("referenceMode", &CalcConditions::referenceMode)
        .def_readwrite("referenceHeight", &CalcConditions::referenceHeight)
        .def_readwrite("maxSafetyFactor", &CalcConditions::maxSafetyFactor)
        .def_readwrite("sandPileFormula", &CalcConditions::sandPileFormula)
        .def_readwrite("fsTableWithRadius", &CalcConditions::fsTableWithRadius)
        .def_readwrite("allowableSafetyFactor", &CalcConditions::allowableSafetyFactor)
        .def_readwrite("roundingRule", &CalcConditions::roundingRule)
        .def_readwrite("sliceWidth", &CalcConditions::sliceWidth);
    py::class_<CohesionReferenceLine>(m, "CohesionReferenceLine")
        .def_readwrite("count", &CohesionReferenceLine::count)
        .def_readwrite("x", &CohesionReferenceLine::x)
        .def_readwrite("y", &CohesionReferenceLine::y);
    py::class_<CircleSearchSettings>(m, "CircleSearchSettings")
        .def_readwrite("entered", &CircleSearchSettings::entered)
        .def_readwrite("centreX", &CircleSearchSettings::centreX)
        .def_readwrite("centreY", &CircleSearchSettings::centreY)
        .def_readwrite("radius", &CircleSearchSettings::radius)
        .def_readwrite("firstGridExtension", &CircleSearchSettings::firstGridExtension)
        .def_readwrite("finestGrid", &CircleSearchSettings::finestGrid)
        .def_readwrite("direction", &CircleSearchSettings::direction);
    py::class_<LineSlipSettings>(m, "LineSlipSettings")
        .def_readwrite("entered", &LineSlipSettings::entered)
        .def_readwrite("lineSpecSwitch", &LineSlipSettings::lineSpecSwitch)
        .def_readwrite("startX", &LineSlipSettings::startX)
        .def_readwrite("startY", &LineSlipSettings::startY)
        .def_readwrite("angle", &LineSlipSettings::angle)
        .def_readwrite("forceX", &LineSlipSettings::forceX)
        .def_readwrite("direction", &LineSlipSettings::direction)
        .def_readwrite("angleRefinement", &LineSlipSettings::angleRefinement);
    py::class_<SheetPileSettings>(m, "SheetPileSettings")
        .def_readwrite("method", &SheetPileSettings::method)
        .def_readwrite("x", &SheetPileSettings::x)
        .def_readwrite("topY", &SheetPileSettings::topY)
        .def_readwrite("toeY", &SheetPileSettings::toeY)
        .def_readwrite("passiveCount", &SheetPileSettings::passiveCount)
        .def_readwrite("passiveY", &SheetPileSettings::passiveY)
        .def_readwrite("passiveIntensity", &SheetPileSettings::passiveIntensity)
        .def_readwrite("allowableShear", &SheetPileSettings::allowableShear)
        .def_readwrite("sectionArea", &SheetPileSettings::sectionArea)
        .def_readwrite("lm1", &SheetPileSettings::lm1);
    py::class_<SlipResult>(m, "SlipResult")
        .def_readonly("grid", &SlipResult::grid)
        .def_readonly("cx", &SlipResult::cx)
        .def_readonly("cy", &SlipResult::cy)
        .def_readonly("dx", &SlipResult::dx)
        .def_readonly("dy", &SlipResult::dy)
        .def_readonly("sx", &SlipResult::sx)
        .def_readonly("sy", &SlipResult::sy)
        .def_readonly("ex", &SlipResult::ex)
        .def_readonly("ey", &SlipResult::ey)
        .def_readonly("rr", &SlipResult::rr)
        .def_readonly("mrf", &SlipResult::mrf)
        .def_readonly("mrc", &SlipResult::mrc)
        .def_readonly("mry", &SlipResult::mry)
        .def_readonly("mr", &SlipResult::mr)
        .def_readonly("mdw", &SlipResult::mdw)
        .def_readonly("mdh", &SlipResult::mdh)
        .def_readonly("mdk", &SlipResult::mdk)
        .def_readonly("md", &SlipResult::md)
        .def_readonly("f", &SlipResult::f)
        .def_readonly("valid", &SlipResult::valid)
        .def("__repr__", [](const SlipResult& r) {
            return cformat("SlipResult(cx=%.3f, cy=%.3f, rr=%.3f, f=%.3f, mr=%.3f, md=%.3f)", r.cx,
                           r.cy, r.rr, r.f, r.mr, r.md);
        });
    py::class_<GridMinimum>(m, "GridMinimum")
        .def_readonly("f", &GridMinimum::f)
        .def_readonly("cx", &GridMinimum::cx)
        .def_readonly("cy", &GridMinimum::cy)
        .def_readonly("rr", &GridMinimum::rr)
        .def_readonly("directionSign", &GridMinimum::directionSign);

    py::class_<Section> section(m, "Section");
    section.def(py::init<>(), "A new, empty section")
        .def_property(
            "title", [](const Section& s) { return s.model->title; },
            [](Section& s, const std::string& t) { s.model->title = t; })
        .def_property_readonly("dataName", [](const Section& s) { return s.model->dataName; })
        .def_property_readonly("path", [](const Section& s) { return s.path; })
        .def_property_readonly("warnings", [](const Section& s) { return s.warnings; })
        .def_property_readonly("data_loss", [](const Section& s) { return s.dataLoss; })
        .def_property_readonly(
            "points", [](Section& s) { return slots(s.model->points, s.model->pointCount); },
            py::return_value_policy::reference_internal)
        .def_property_readonly(
            "lines", [](Section& s) { return slots(s.model->lines, s.model->lineCount); },
            py::return_value_policy::reference_internal)
        .def_property_readonly(
            "blocks", [](Section& s) { return slots(s.model->blocks, s.model->blockCount); },
            py::return_value_policy::reference_internal)
        .def_property(
            "conditions", [](Section& s) { return &s.model->conditions; },
            [](Section& s, const CalcConditions& c) { s.model->conditions = c; },
            py::return_value_policy::reference_internal)
        .def_property(
            "referenceLine", [](Section& s) { return &s.model->referenceLine; },
            [](Section& s, const CohesionReferenceLine& c) { s.model->referenceLine = c; },
            py::return_value_policy::reference_internal)
        .def_property(
            "felleniusCircle", [](Section& s) { return &s.model->felleniusCircle; },
            [](Section& s, const CircleSearchSettings& c) { s.model->felleniusCircle = c; },
            py::return_value_policy::reference_internal)
        .def_property(
            "bishopCircle", [](Section& s) { return &s.model->bishopCircle; },
            [](Section& s, const CircleSearchSettings& c) { s.model->bishopCircle = c; },
            py::return_value_policy::reference_internal)
        .def_property_readonly(
            "activeCircle", [](Section& s) { return &s.model->activeCircle(); },
            py::return_value_policy::reference_internal)
        .def_property(
            "lineSlip", [](Section& s) { return &s.model->lineSlip; },
            [](Section& s, const LineSlipSettings& c) { s.model->lineSlip = c; },
            py::return_value_policy::reference_internal)
        .def_property(
            "sheetPile", [](Section& s) { return &s.model->sheetPile; },
            [](Section& s, const SheetPileSettings& c) { s.model->sheetPile = c; },
            py::return_value_policy::reference_internal)
        .def("copy",
             [](const Section& s) {
                 Section c;
                 *c.model = *s.model;
                 c.warnings = s.warnings;
                 c.dataLoss = s.dataLoss;
                 c.path = s.path;
                 return c;
             })
        .def(
            "write",
            [](Section& s, const std::filesystem::path& path) {
                WriteResult w = writeDataFile(*s.model, path);
                if (!w.ok) throw WriteError(w.error ? w.error->text : path.string());
                return w.warnings;
            },
            py::arg("path"),
            "Writes the section (CP932, CR LF) through the safe save; returns its warnings")
        .def("calculate", &calculateSection, py::arg("threads") = py::none(),
             py::arg("method") = py::none(), py::arg("workdir") = py::none())
        .def("circle", &evaluateCircle, py::arg("cx"), py::arg("cy"), py::arg("r"))
        .def("line", &evaluateLine, py::arg("x"), py::arg("y"), py::kw_only(),
             py::arg("angle") = py::none(), py::arg("end") = py::none());

    bindStudies(m, section);

    py::class_<Result>(m, "Result")
        .def_property_readonly("verdict",
                               [](const Result& r) -> py::object {
                                   const char* v = verdictText(r.outcome.verdict);
                                   return v ? py::str(v) : py::object(py::none());
                               })
        .def_property_readonly("has_result", [](const Result& r) { return r.row.hasResult; })
        .def_property_readonly("f",
                               [](const Result& r) -> py::object {
                                   if (!r.row.hasResult) return py::none();
                                   return py::float_(r.row.f);
                               })
        .def_property_readonly("allowable", [](const Result& r) { return r.row.allowable; })
        .def_property_readonly("method",
                               [](const Result& r) -> py::object {
                                   if (r.comparison)
                                       return py::str(std::string(comparisonKey(*r.comparison)));
                                   return py::int_(r.method);
                               })
        .def_property_readonly("decimals", [](const Result& r) { return r.decimals; })
        .def_property_readonly("grid", [](const Result& r) { return r.row.grid; })
        .def_property_readonly("grids_searched",
                               [](const Result& r) { return r.row.gridsSearched; })
        .def_property_readonly("circle",
                               [](const Result& r) -> py::object {
                                   if (!r.row.hasResult || r.row.line) return py::none();
                                   return py::make_tuple(r.row.x, r.row.y, r.row.radius);
                               })
        .def_property_readonly("line",
                               [](const Result& r) -> py::object {
                                   if (!r.row.hasResult || !r.row.line) return py::none();
                                   py::dict d;
                                   d["x"] = r.row.x;
                                   d["y"] = r.row.y;
                                   d["angle"] = r.row.angle;
                                   d["end"] =
                                       r.row.hasEnd
                                           ? py::object(py::make_tuple(r.row.endX, r.row.endY))
                                           : py::object(py::none());
                                   return d;
                               })
        .def_property_readonly("critical",
                               [](const Result& r) -> py::object {
                                   if (!r.results->hasCritical) return py::none();
                                   return py::cast(r.results->critical);
                               })
        .def_property_readonly("moments",
                               [](const Result& r) -> py::object {
                                   if (!r.results->hasCritical) return py::none();
                                   const SlipResult& c = r.results->critical;
                                   py::dict d;
                                   d["mrf"] = c.mrf;
                                   d["mrc"] = c.mrc;
                                   d["mry"] = c.mry;
                                   d["mr"] = c.mr;
                                   d["mdw"] = c.mdw;
                                   d["mdh"] = c.mdh;
                                   d["mdk"] = c.mdk;
                                   d["md"] = c.md;
                                   return d;
                               })
        .def_property_readonly("messages", [](const Result& r) { return r.outcome.messages; })
        .def_property_readonly("warnings", [](const Result& r) { return r.results->warnings; })
        .def_property_readonly("files_failed",
                               [](const Result& r) { return r.outcome.filesFailed; })
        .def_property_readonly("workdir", [](const Result& r) { return r.workDir; })
        .def_property_readonly("seconds", [](const Result& r) { return r.seconds; })
        .def_property_readonly("circles_evaluated",
                               [](const Result& r) { return r.results->circlesEvaluated; })
        .def_property_readonly("minima",
                               [](const Result& r) {
                                   std::vector<GridMinimum> out;
                                   for (int g = 0; g < r.results->gridsRun && g < kMaxGrids; ++g)
                                       out.push_back(
                                           r.results->minima[static_cast<std::size_t>(g)]);
                                   return out;
                               })
        .def_property_readonly("tables",
                               [](const Result& r) {
                                   py::list out;
                                   for (int g = 0; g < r.results->gridsRun && g < kMaxGrids; ++g)
                                       out.append(tableArray(r.results, g));
                                   return out;
                               })
        .def_property_readonly(
            "centre_minima",
            [](const Result& r) {
                py::list out;
                for (int g = 0; g < r.results->gridsRun && g < kMaxGrids; ++g)
                    out.append(centreMinima(r.results->tables[static_cast<std::size_t>(g)]));
                return out;
            })
        .def_property_readonly("slices", [](const Result& r) -> py::object {
            if (!r.slices && r.model) {
                std::shared_ptr<const SliceTable> made;
                {
                    py::gil_scoped_release release;
                    made = std::make_shared<const SliceTable>(
                        criticalSliceTable(*r.model, r.results->critical));
                }
                if (!r.slices) r.slices = std::move(made); // with the GIL held again
            }
            if (!r.slices || !r.slices->found) return py::none();
            const SliceTable& t = *r.slices;
            py::dict d;
            d["rows"] =
                py::array_t<SliceRow>(static_cast<py::ssize_t>(t.rows.size()), t.rows.data());
            d["sumResisting"] = t.sumResisting;
            d["sumDriving"] = t.sumDriving;
            d["mass"] = t.mass;
            return d;
        });

    m.def("read", &readSection, py::arg("path"), py::arg("accept_warnings") = false,
          "Reads a section file; a file that read with values missing raises DataLossError "
          "unless accept_warnings=True");
    m.def("method_name", &methodName, py::arg("method"),
          "The method's name as the report names it");
}
