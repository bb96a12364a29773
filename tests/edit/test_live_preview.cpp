// The factor of safety while editing: the same critical value as the calculation command,
// no file written, a superseded run stops, a section that cannot be calculated says why,
// and the panel's words and the drawn surface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>

#include "analysis/calculation.h"
#include "edit/live_preview.h"
#include "model/c_format.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace fs = std::filesystem;

namespace {

// Runs `fn` with the working directory in a fresh folder; returns what the folder holds.
template <typename Fn> std::vector<std::string> inEmptyFolder(Fn fn)
{
    test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    fn();
    fs::current_path(before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(LivePreview, SameCriticalValueAsTheCalculationAndNoFiles)
{
    for (const char* example : {"embankment.SDW", "wedge_line.SDW"}) {
        auto model = std::make_unique<SlopeModel>();
        ASSERT_EQ(readDataFile(*model, test::examplesDir() / example).status, 0);
        test::TempDir work;
        CalcOptions options;
        options.workDir = work.path();
        options.threads = 1;
        const CalculationRun official = calculate(*model, options);
        ASSERT_TRUE(official.results->hasCritical) << example;

        std::atomic<bool> cancel{false};
        PreviewResult p;
        const auto files = inEmptyFolder([&] { p = runPreview(*model, cancel, 2); });
        EXPECT_TRUE(files.empty()) << example << ": " << (files.empty() ? "" : files[0]);
        ASSERT_TRUE(p.f.has_value()) << example << ": " << p.why;
        EXPECT_EQ(*p.f, official.results->critical.f) << example;
        EXPECT_FALSE(p.surface.empty());
        EXPECT_EQ(previewPanelText(p, false),
                  "試算 Fs = " + std::string(cformat("%1.3f", *p.f)));
        EXPECT_EQ(previewPanelText(p, true),
                  "試算 Fs = " + std::string(cformat("%1.3f", *p.f)) + "（計算中…）");
        // The model read is not the document: it keeps its flags.
        EXPECT_EQ(model->calcState, 0);
    }
}

TEST(LivePreview, CancelledRunsAndSectionsThatCannotBeCalculated)
{
    auto model = std::make_unique<SlopeModel>();
    ASSERT_EQ(readDataFile(*model, test::examplesDir() / "embankment.SDW").status, 0);
    std::atomic<bool> cancel{true};
    const PreviewResult stopped = runPreview(*model, cancel);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.f.has_value());
    EXPECT_EQ(previewPanelText(std::nullopt, true), "試算 Fs = －（計算中…）");

    // An empty section: no value, and the reason from the search.
    auto empty = std::make_unique<SlopeModel>();
    resetModel(*empty);
    cancel = false;
    const PreviewResult none = runPreview(*empty, cancel);
    EXPECT_FALSE(none.cancelled);
    EXPECT_FALSE(none.f.has_value());
    EXPECT_FALSE(none.why.empty());
    EXPECT_EQ(previewPanelText(none, false).rfind("試算できません：", 0), 0u);
    EXPECT_EQ(previewPanelText(none, false).find("計算："), std::string::npos);
}

TEST(LivePreview, TheSurfaceFollowsTheCriticalCircleBelowItsCentre)
{
    SlipResult c;
    c.cx = 10.0;
    c.cy = 20.0;
    c.csx = 10.0 + 10.0 * std::cos(-0.3); // right end, a little below the centre
    c.csy = 20.0 + 10.0 * std::sin(-0.3);
    c.cex = 10.0 + 10.0 * std::cos(-2.6); // left end
    c.cey = 20.0 + 10.0 * std::sin(-2.6);
    const std::vector<Point2> pts = previewSurface(c, kMethodFellenius);
    ASSERT_GE(pts.size(), 10u);
    EXPECT_EQ(pts.front().x, 10.0);
    EXPECT_EQ(pts.back().y, 20.0);
    double lowest = 1e9;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        EXPECT_NEAR(std::hypot(pts[i].x - 10.0, pts[i].y - 20.0), 10.0, 1e-9);
        EXPECT_LT(pts[i].y, 20.0) << "the arc runs below the centre";
        lowest = std::min(lowest, pts[i].y);
    }
    EXPECT_NEAR(lowest, 10.0, 0.05);
    // A straight slip: its line from the start point to the far end.
    SlipResult l;
    l.cx = 0.0;
    l.cy = 0.0;
    l.sx = 5.0;
    l.sy = 1.0;
    l.ex = 1.0;
    l.ey = 0.2;
    const std::vector<Point2> line = previewSurface(l, kMethodLineByAngle);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].x, 5.0);
}
