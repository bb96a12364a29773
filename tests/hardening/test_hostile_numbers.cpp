// Hostile numbers in section files (NaN, infinity, 1e308, negative pitches): every method
// either refuses them with a message or gives finite factors of safety, and never hangs.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <string>

#include "analysis/calculation.h"
#include "analysis/slip_result.h"
#include "model/sdw_file.h"
#include "test_support.h"

namespace keltora {
namespace {

namespace fs = std::filesystem;
using keltora::test::TempDir;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct RunSummary {
    std::string messages;
    bool refused = false;
    bool finiteFactors = true;
    bool cleanText = true; // no "nan" or "inf" in the messages and text dumps
};

RunSummary runHostile(const fs::path& section, int method,
                      const std::function<void(SlopeModel&)>& apply)
{
    TempDir dir;
    SlopeModel source;
    EXPECT_EQ(readDataFile(source, section).status, 0);
    source.conditions.method = method;
    // Through the file, then the hostile value into the model: the reader refuses "nan",
    // "inf" and overflowing numbers as lost data, so the calculation's own guards are
    // tried on the model as a program could still hand it over.
    const fs::path file = dir / "hostile.SDW";
    test::writeBytes(file, formatDataFile(source, "hostile"));
    SlopeModel m;
    readDataFile(m, file);
    apply(m);
    CalculationResults results;
    CalcOptions opts;
    opts.workDir = dir.path();
    opts.threads = 2;
    auto future = std::async(std::launch::async, [&] { return runCalculation(m, results, opts); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // A hung search cannot be stopped from here; end the test program with a reason.
        std::fprintf(stderr, "the run of method %d did not end within a minute\n", method);
        std::_Exit(3);
    }
    const CalcOutcome out = future.get();
    RunSummary s;
    for (const Message& msg : out.messages)
        s.messages += "[" + msg.caption + "] " + msg.text + " ";
    s.refused = out.status != 0;
    for (const auto& table : results.tables)
        for (const SlipResult& r : table)
            if (!std::isfinite(r.f)) s.finiteFactors = false;
    if (results.hasCritical && !std::isfinite(results.critical.f)) s.finiteFactors = false;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        // bishop.dmp holds binary doubles; the other files are text.
        if (name == "hostile.SDW" || name == "bishop.dmp") continue;
        std::string bytes = test::readBytes(e.path());
        for (char& c : bytes)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (bytes.find("nan") != std::string::npos || bytes.find("inf") != std::string::npos)
            s.cleanText = false;
    }
    if (s.messages.find("nan") != std::string::npos || s.messages.find("inf") != std::string::npos)
        s.cleanText = false;
    return s;
}

// Each value is written into a section of every method family and read back through the
// file. Refused: a guard message with caption "error". Accepted: finite factors only.
struct Case {
    std::string what;
    std::function<void(SlopeModel&)> apply;
    const char* refusal; // the start of the guard message; nullptr = the run may go on
    int family = 0;      // the refusal holds for 0 every method, 1 the circular, 2 the straight
};

std::vector<Case> hostileCases()
{
    std::vector<Case> v;
    const std::pair<double, const char*> bads[] = {
        {kNaN, "nan"}, {kInf, "inf"}, {-kInf, "-inf"}, {1e308, "1e308"}, {-1e308, "-1e308"}};
    for (const auto& [bad, name] : bads) {
        auto add = [&, bad = bad, name = name](const char* what, const char* refusal,
                                               std::function<void(SlopeModel&, double)> f,
                                               int family = 0) {
            v.push_back({std::string(what) + " = " + name, [f, bad](SlopeModel& m) { f(m, bad); },
                         refusal, family});
        };
        add("point 2 x", "境界点 2 の座標", [](SlopeModel& m, double d) { m.points[2].x = d; });
        add("point 3 y", "境界点 3 の座標", [](SlopeModel& m, double d) { m.points[3].y = d; });
        add("unit weight", "ブロック 0 の土質定数",
            [](SlopeModel& m, double d) { m.blocks[0].unitWeight = d; });
        add("friction angle", "ブロック 0 の土質定数",
            [](SlopeModel& m, double d) { m.blocks[0].frictionAngle = d; });
        add("cohesion gradient", "ブロック 0 の土質定数",
            [](SlopeModel& m, double d) { m.blocks[0].cohesionGradient = d; });
        add("stress share ratio", "ブロック 0 の土質定数", [](SlopeModel& m, double d) {
            m.blocks[0].hasSandPiles = 1;
            m.blocks[0].pileReplacementRatio = 0.3;
            m.blocks[0].stressShareRatio = d;
        });
        add("kh", "水平震度", [](SlopeModel& m, double d) { m.conditions.seismicCoefficient = d; });
        add("surcharge", "上載荷重 2",
            [](SlopeModel& m, double d) { m.conditions.surchargeQmax[1] = d; });
        add("force", "水平外力 3", [](SlopeModel& m, double d) { m.conditions.forceH[2] = d; });
        add("reference height", "粘着力基準高",
            [](SlopeModel& m, double d) { m.conditions.referenceHeight = d; });
        add("reference line", "粘着力基準線の折れ点 2", [](SlopeModel& m, double d) {
            m.conditions.referenceMode = 1;
            m.referenceLine.count = 2;
            m.referenceLine.x[1] = d;
        });
        add("allowable", "許容安全率",
            [](SlopeModel& m, double d) { m.conditions.allowableSafetyFactor = d; });
        add("sheet pile shear", "矢板", [](SlopeModel& m, double d) {
            m.sheetPile.method = 3;
            m.sheetPile.allowableShear = d;
        });
        add("passive intensity", "矢板", [](SlopeModel& m, double d) {
            m.sheetPile.method = 2;
            m.sheetPile.passiveCount = 1;
            m.sheetPile.passiveIntensity[0] = d;
        });
        // Settings of each method: refused by the method's own guards.
        auto circles = [](SlopeModel& m, Range3 CircleSearchSettings::*range, double d) {
            (m.felleniusCircle.*range).step = d;
            (m.bishopCircle.*range).step = d;
        };
        add(
            "circle radius pitch", "円弧",
            [circles](SlopeModel& m, double d) { circles(m, &CircleSearchSettings::radius, d); },
            1);
        add(
            "circle centre pitch", "円弧",
            [circles](SlopeModel& m, double d) { circles(m, &CircleSearchSettings::centreY, d); },
            1);
        add(
            "circle centre", "円弧",
            [](SlopeModel& m, double d) {
                m.felleniusCircle.centreX.max = d;
                m.bishopCircle.centreX.max = d;
            },
            1);
        add(
            "line pitch", "",
            [](SlopeModel& m, double d) {
                m.lineSlip.angle.step = d;
                m.lineSlip.angle.min = d;
            },
            2);
        add(
            "line point", "", [](SlopeModel& m, double d) { m.lineSlip.startX[0] = d; }, 2);
        add(
            "line force x", "水平外力の作用位置",
            [](SlopeModel& m, double d) { m.lineSlip.forceX = d; }, 2);
        // Clamped to the smallest width, or one slice per interval: the run goes on.
        if (bad != -1e308 && bad != -kInf)
            add("slice width", nullptr,
                [](SlopeModel& m, double d) { m.conditions.sliceWidth = d; });
    }
    v.push_back({"maximum factor nan", [](SlopeModel& m) { m.conditions.maxSafetyFactor = kNaN; },
                 "最大安全率"});
    v.push_back({"maximum factor inf", [](SlopeModel& m) { m.conditions.maxSafetyFactor = kInf; },
                 nullptr});
    v.push_back({"decimals -400", [](SlopeModel& m) { m.draw.decimals[kDecSafetyFactor] = -400; },
                 "安全率の小数点以下の桁数"});
    v.push_back({"negative pitches",
                 [](SlopeModel& m) {
                     m.activeCircle().centreX.step = -1;
                     m.lineSlip.angle.step = -1;
                     m.lineSlip.angle.min = -1;
                 },
                 ""});
    return v;
}

TEST(HostileNumbers, EveryMethodRefusesOrGivesFiniteFactors)
{
    const fs::path sections[] = {test::testDataDir() / "calc" / "quay_coarse.SDW",
                                 test::examplesDir() / "embankment_bishop.SDW",
                                 test::examplesDir() / "wedge_line.SDW",
                                 test::examplesDir() / "wedge_segments.SDW"};
    const std::pair<int, int> methods[] = {{0, 0}, {0, 1}, {1, 2}, {1, 4}, {2, 3}, {3, 5}};
    for (const Case& c : hostileCases()) {
        for (const auto& [section, method] : methods) {
            // The Bishop iteration on 1000 slices per metre is slow but sound; the slice
            // width is the circular methods' concern and is run with Fellenius only.
            if (c.what.rfind("slice width", 0) == 0 && (method == 2 || method == 4)) continue;
            SCOPED_TRACE("method " + std::to_string(method) + ", " + c.what);
            const RunSummary s = runHostile(sections[section], method, c.apply);
            EXPECT_TRUE(s.finiteFactors);
            EXPECT_TRUE(s.cleanText) << s.messages;
            const bool circular = method != 3 && method != 5;
            if (c.refusal && (c.family == 0 || (c.family == 1) == circular)) {
                EXPECT_TRUE(s.refused) << s.messages;
                EXPECT_NE(s.messages.find("[error] " + std::string(c.refusal)), std::string::npos)
                    << s.messages;
            }
        }
    }
}

TEST(HostileNumbers, InfiniteFactorsCountAsNoFactor)
{
    // An overflowing ratio or a power of ten that underflows to 0 gave f = inf, which was
    // stored and judged OK against any allowable factor.
    EXPECT_EQ(truncateSafetyFactor(kInf, 3), kNoSafetyFactor);
    EXPECT_EQ(truncateSafetyFactor(1.5, -400), kNoSafetyFactor);
    EXPECT_EQ(safetyFactorFrom(1e308, 1e-300, 3), kNoSafetyFactor);
    EXPECT_EQ(truncateSafetyFactor(1.2345, 3), 1.234); // floor(1234.5 + 0.0001) / 1000
}

TEST(HostileNumbers, ANaNPointIsRefusedByTheReaderAndByTheCalculation)
{
    TempDir dir;
    SlopeModel m;
    ASSERT_EQ(readDataFile(m, test::examplesDir() / "quay_backfill.SDW").status, 0);
    m.points[4].y = kNaN;
    test::writeBytes(dir / "nan.SDW", formatDataFile(m, "nan"));
    std::string out;
    const int rc = test::runCommand("cd '" + dir.path().string() + "' && '" +
                                        test::cliPath().string() + "' calc nan.SDW --quiet",
                                    &out);
    // The reader takes "nan" for what it is, a value it cannot read: the line, the values'
    // name and the text are named, and nothing is calculated.
    EXPECT_EQ(rc, 2) << out;
    EXPECT_NE(out.find("点番号、Ｘ座標、Ｙ座標」の3番目の値「nan」が数値ではありません"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(dir / "answer1.dmp")) << "refused before the search";
    // Handed over as a model, the calculation's guard refuses it and names the point.
    CalculationResults results;
    CalcOptions opts;
    opts.workDir = dir.path();
    const CalcOutcome o = runCalculation(m, results, opts);
    ASSERT_FALSE(o.messages.empty());
    EXPECT_EQ(o.messages.front().text, "境界点 4 の座標の値が不正です。");
}

} // namespace
} // namespace keltora
