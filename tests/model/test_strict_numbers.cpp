// Numbers that read only partly are lost data: a field is taken only when the whole field
// is a number of its kind (an integer in range, a finite decimal real), in the section file,
// the settings file, the sheet pile file and the drawing; every file we write or ship reads
// without any warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "model/c_format.h"
#include "model/dxf_import.h"
#include "model/sdw_file.h"
#include "model/settings_file.h"
#include "model/sheet_pile_import.h"
#include "model/text_encoding.h"
#include "model/value_checks.h"
#include "test_support.h"

using namespace keltora;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<SlopeModel> fresh()
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    return m;
}

// The example's text with the value line after `comment` (its first occurrence after
// `from`) replaced.
std::string withValue(std::string text, const std::string& comment, const std::string& value,
                      std::size_t from = 0)
{
    const std::size_t c = text.find(comment + "\r\n", from);
    EXPECT_NE(c, std::string::npos) << comment;
    const std::size_t at = c + comment.size() + 2;
    text.replace(at, text.find("\r\n", at) - at, value);
    return text;
}

std::string exampleText(const char* name)
{
    return cp932ToUtf8(test::readBytes(test::examplesDir() / name));
}

ReadResult parse(const std::string& utf8Text, SlopeModel& m)
{
    return parseDataFile(utf8ToCp932(utf8Text), m, SdwPart::Everything, "t");
}

} // namespace

TEST(StrictNumbers, AFieldIsTakenOnlyWhenItIsWhollyANumberOfItsKind)
{
    int i = 7;
    double d = 7.0;
    FieldProblem p;
    // Accepted, with blanks around; the values are those sscanf gives.
    for (const char* text : {"1.25", " -3.5e2 ", "+.5", "5.", "1E-3", "0", "-0.000001"}) {
        SCOPED_TRACE(text);
        p = {};
        ASSERT_EQ(strictScan(text, "%lf", &p, &d), 1);
        EXPECT_FALSE(p.failed());
        double expected = 0.0;
        ASSERT_EQ(cscan(text, "%lf", &expected), 1);
        EXPECT_EQ(d, expected);
    }
    EXPECT_EQ(strictScan(" 12 ,  -4 ", "%d,%d", &p, &i, &i), 2);
    EXPECT_EQ(i, -4);
    EXPECT_EQ(strictScan("2147483647", "%d", &p, &i), 1);
    EXPECT_EQ(strictScan("-2147483648", "%d", &p, &i), 1);
    EXPECT_EQ(i, -2147483648);
    // Refused: partial numbers, decimal commas, non-finite and hexadecimal reals, integers
    // out of range or with a fraction, trailing text.
    struct Bad {
        const char* text;
        const char* fmt;
        int stored;
        int index;
        const char* found;
    };
    const Bad bads[] = {
        {"1p.000000", "%lf", 0, 0, "1p.000000"},
        {"18,5", "%lf", 0, 0, "18,5"},
        {"nan", "%lf", 0, 0, "nan"},
        {"inf", "%lf", 0, 0, "inf"},
        {"-inf", "%lf", 0, 0, "-inf"},
        {"1e400", "%lf", 0, 0, "1e400"},
        {"0x1p3", "%lf", 0, 0, "0x1p3"},
        {"", "%lf", 0, 0, ""},
        {"2147483648", "%d", 0, 0, "2147483648"},
        {"123456789012345678901234567890.5", "%d", 0, 0, "123456789012345678901234567890.5"},
        {"1e400", "%d", 0, 0, "1e400"},
        {"1.0", "%d", 0, 0, "1.0"},
        {"1,2,3,4", "%d,%d,%d", 2, 2, "3,4"},
        {"1.5,2.5", "%lf,%lf,%lf", 2, 2, ""},
        {"4,21.0,1p.0", "%d,%lf,%lf", 2, 2, "1p.0"},
        {"3 x", "%d", 0, 0, "3 x"},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(std::string(b.text) + " as " + b.fmt);
        p = {};
        int a = 0, c = 0, e = 0;
        double x = 0, y = 0, z = 0;
        const std::string fmt = b.fmt;
        int n = 0;
        if (fmt == "%lf")
            n = strictScan(b.text, "%lf", &p, &x);
        else if (fmt == "%d")
            n = strictScan(b.text, "%d", &p, &a);
        else if (fmt == "%d,%d,%d")
            n = strictScan(b.text, "%d,%d,%d", &p, &a, &c, &e);
        else if (fmt == "%lf,%lf,%lf")
            n = strictScan(b.text, "%lf,%lf,%lf", &p, &x, &y, &z);
        else
            n = strictScan(b.text, "%d,%lf,%lf", &p, &a, &x, &y);
        EXPECT_EQ(n, b.stored);
        EXPECT_TRUE(p.failed());
        EXPECT_EQ(p.index, b.index);
        EXPECT_EQ(p.text, b.found);
    }
}

// One flipped bit, a decimal comma, a block number beyond every integer, an integer that
// would wrap, a slice width of nan and a negative count: each is a read warning of lost
// data that names the line, the values and the text found, so no verdict comes from it.
TEST(StrictNumbers, DamagedValuesInASectionAreLostDataWithLineFieldAndText)
{
    const std::string quay = exampleText("quay_backfill.SDW");
    struct Case {
        const char* what;
        std::string text;
        const char* said; // part of the warning
    };
    // The value lines of the first point and of the first block's unit weight.
    const std::size_t points = quay.find("$   点番号、Ｘ座標、Ｙ座標\r\n");
    ASSERT_NE(points, std::string::npos);
    const std::size_t firstPoint = points + std::string("$   点番号、Ｘ座標、Ｙ座標\r\n").size();
    const std::string pointLine =
        quay.substr(firstPoint, quay.find("\r\n", firstPoint) - firstPoint);
    std::string flipped = quay;
    {
        std::string line = pointLine;
        const std::size_t dot = line.rfind('.');
        line[dot] = 'p'; // "1.000000" -> "1p000000"
        flipped.replace(firstPoint, pointLine.size(), line);
    }
    const std::size_t blocks = quay.find("$   地形構成ブロック\r\n");
    ASSERT_NE(blocks, std::string::npos);
    auto blockLine = [&](int k, const std::string& value) {
        std::string t = quay;
        std::size_t at = blocks + std::string("$   地形構成ブロック\r\n").size();
        for (int n = 0; n < k; ++n)
            at = t.find("\r\n", at) + 2;
        t.replace(at, t.find("\r\n", at) - at, value);
        return t;
    };
    const Case cases[] = {
        {"a flipped bit in a point", flipped, "が数値ではありません"},
        {"a decimal comma in a unit weight", blockLine(2, "18,5"), "「18,5」"},
        {"a block number beyond every integer", blockLine(0, "123456789012345678901234567890.5"),
         "ブロック番号"},
        {"an integer that would wrap",
         withValue(quay, "$   検討方法 修正ﾌｪﾚ(0) ﾁｪﾎﾞ法(1),ﾋﾞｼｮｯﾌﾟ法(2),直線すべり法(3)",
                   "2147483648"),
         "2147483648"},
        {"a slice width of nan", withValue(quay, "$   許容安全率", "1.000000,nan"), "「nan」"},
        {"a count of -5", withValue(quay, "$   粘着力基準線　点数", "-5"), "負の点数"},
        {"1e400 in an integer", withValue(quay, "$   丸めスイッチ 0:規則A 1:規則B", "1e400"),
         "「1e400」"},
        {"trailing text", withValue(quay, "$   最大安全率", "9999.000000 m"), "9999.000000 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = fresh();
        const ReadResult r = parse(c.text, *m);
        ASSERT_EQ(r.status, 0);
        EXPECT_TRUE(r.dataLoss());
        bool said = false;
        for (const FileWarning& w : r.fileWarnings)
            said = said || (w.dataLoss && w.line > 0 && w.text.find(c.said) != std::string::npos);
        EXPECT_TRUE(said) << (r.warnings.empty() ? "" : r.warnings.back().text);
    }
    // The same file intact reads cleanly.
    auto m = fresh();
    EXPECT_TRUE(parse(quay, *m).fileWarnings.empty());
}

// Values that read cleanly but no calculation can use are findings, as the other value
// checks are.
TEST(StrictNumbers, NonPhysicalConditionsAreFindings)
{
    auto m = fresh();
    ASSERT_EQ(readDataFile(*m, test::examplesDir() / "quay_backfill.SDW").status, 0);
    EXPECT_TRUE(checkPhysicalValues(*m).empty());
    m->conditions.sliceWidth = 0.0;
    m->conditions.allowableSafetyFactor = -1.0;
    const auto f = checkPhysicalValues(*m);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].kind, ValueFinding::Kind::Conditions);
    EXPECT_NE(f[0].text.find("分割幅"), std::string::npos);
    EXPECT_NE(f[1].text.find("許容安全率が -1.000"), std::string::npos);
}

// Every section we ship or test with, every file the program writes, the bundled sheet
// pile file and drawings read without a single warning.
TEST(StrictNumbers, EverythingWeWriteOrShipReadsWithoutAWarning)
{
    int sections = 0;
    for (const fs::path& root : {test::examplesDir(), test::testDataDir()}) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::string ext = e.path().extension().string();
            for (char& ch : ext)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (ext != ".SDW") continue;
            SCOPED_TRACE(e.path().string());
            ++sections;
            auto m = fresh();
            const ReadResult r = readDataFile(*m, e.path());
            ASSERT_EQ(r.status, 0);
            EXPECT_TRUE(r.fileWarnings.empty()) << (r.warnings.empty() ? "" : r.warnings[0].text);
            // Written back and read again: nothing to say either.
            auto again = fresh();
            const ReadResult w =
                parseDataFile(formatDataFile(*m, "x"), *again, SdwPart::Everything, "x");
            EXPECT_TRUE(w.fileWarnings.empty()) << (w.warnings.empty() ? "" : w.warnings[0].text);
        }
    }
    EXPECT_GE(sections, 15);

    Settings s;
    s.dataDirectory = "/data/";
    s.recentFiles[0] = "/data/a.SDW";
    EXPECT_TRUE(parseSettings(formatSettings(s), "/start").warnings.empty());

    auto m = fresh();
    const SheetPileImportResult piles = importSheetPile(*m, test::examplesDir() / "EXP_TVR1.DAT");
    EXPECT_EQ(piles.status, 0);
    EXPECT_FALSE(piles.dataLoss);
    EXPECT_TRUE(piles.warnings.empty());
    for (const char* dxf : {"embankment.DXF", "quay_backfill.DXF"}) {
        const DxfReadResult d = readDxfFile(test::examplesDir() / dxf);
        EXPECT_EQ(d.status, 0) << dxf;
        EXPECT_FALSE(d.drawing.dataLoss) << dxf;
    }
}

// A settings line that reads only partly keeps the default and says so.
TEST(StrictNumbers, SettingsSizesMustBeWholeNumbers)
{
    Settings s;
    std::string text = formatSettings(s);
    const std::size_t sizes = text.find("\r\n", text.find("\r\n") + 2);
    std::size_t line = 0;
    for (int k = 0; k < 5; ++k)
        line = text.find("\r\n", line) + 2; // past the folder and the five recent files
    line = text.find("\r\n", line) + 2;
    (void)sizes;
    text.replace(line, text.find("\r\n", line) - line, "640 48O 0 0");
    const Settings read = parseSettings(text, "/start");
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_NE(read.warnings[0].text.find("640 48O 0 0"), std::string::npos);
    EXPECT_EQ(read.windowSizes[0].width, Settings::defaultWindowSizes()[0].width);
}

// Imports that did not read whole say so: a drawing cut inside a polyline, a sheet pile
// file cut before its rows reach the toe.
TEST(StrictNumbers, ImportsCutShortAreLostData)
{
    const std::string dxf = test::readBytes(test::examplesDir() / "embankment.DXF");
    // Cut 31 lines after the polyline starts, between a group code and its value.
    std::size_t cut = dxf.find("LWPOLYLINE");
    ASSERT_NE(cut, std::string::npos);
    for (int k = 0; k < 31; ++k)
        cut = dxf.find('\n', cut) + 1;
    const DxfReadResult d = parseDxf(dxf.substr(0, cut), "cut.DXF");
    ASSERT_EQ(d.status, 0);
    EXPECT_TRUE(d.drawing.dataLoss);
    EXPECT_FALSE(parseDxf(dxf, "whole.DXF").drawing.dataLoss);

    auto m = fresh();
    const std::string piles = "3.000\r\n-14.000\r\n19100.0\r\n3.000\r\n-3.000,0.000\r\n"
                              "-8.000,60.000\r\n";
    const SheetPileImportResult r = parseSheetPile(*m, piles, "cut.DAT");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.dataLoss);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_NE(r.warnings.back().text.find("-14.000"), std::string::npos);
    const SheetPileImportResult whole =
        parseSheetPile(*m, piles + "-14.000,180.000\r\n", "whole.DAT");
    EXPECT_FALSE(whole.dataLoss);
    EXPECT_TRUE(whole.warnings.empty());
}
