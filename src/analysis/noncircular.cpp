// Non-circular slip surfaces: admissibility, the cut of a polyline through the section and
// the walk into masses and slices with the quantities the comparison methods take.
#include "analysis/noncircular.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/circle_slices.h"
#include "geometry/primitives.h"

namespace keltora {

namespace {

constexpr double kTolGround = 0.01;  // an end this close to the ground lies on it
constexpr double kTolLimit = 0.001;  // slack of the arc-limit tests
constexpr double kTolLocking = 1e-9; // slope decrease (dy/dx) taken as straight
constexpr double kEndReach = 0.05;   // the ends are carried this far into the air
constexpr double kTolExtent = 0.0000001;
constexpr double kMostSlices = 1e7; // slices of one sub-interval

// The surface's end segments carried a little beyond the ends, so that the ground is cut
// by a proper crossing there.
std::vector<Point2> extendedVertices(const SlipPolyline& s)
{
    std::vector<Point2> v = s.vertices;
    Point2 p;
    if (extendSegment(v[1], v[0], kEndReach, p) == 0) v.front() = p;
    const std::size_t n = v.size();
    if (extendSegment(v[n - 2], v[n - 1], kEndReach, p) == 0) v.back() = p;
    return v;
}

// The crossings of the surface with the boundary lines from the right, with the block of
// every interval (found at the surface's height in its middle, as the straight cut does).
CircleCut cutSurface(const PreparedSection& sec, const SlipPolyline& s)
{
    CircleCut cut;
    const std::vector<Point2> v = extendedVertices(s);
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double lo = std::min(v[i].x, v[i + 1].x), hi = std::max(v[i].x, v[i + 1].x);
        const double ylo = std::min(v[i].y, v[i + 1].y), yhi = std::max(v[i].y, v[i + 1].y);
        for (std::size_t e = 0; e < sec.boundary.size(); ++e) {
            const EdgeBox& b = sec.boundaryBoxes[e];
            if (b.xmax < lo - kTolLoop || b.xmin > hi + kTolLoop || b.ymax < ylo - kTolLoop ||
                b.ymin > yhi + kTolLoop)
                continue;
            const BoundaryEdge& edge = sec.boundary[e];
            Point2 q;
            if (segmentIntersection(v[i], v[i + 1], edge.start, edge.end, q) == 0)
                cut.points.push_back({q.x, q.y, edge.startPoint, edge.endPoint});
        }
    }
    std::stable_sort(cut.points.begin(), cut.points.end(),
                     [](const CutPoint& a, const CutPoint& b) { return a.x > b.x; });
    const std::size_t n = cut.points.size();
    cut.blocks.assign(n > 0 ? n - 1 : 0, -1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const CutPoint& a = cut.points[i];
        const CutPoint& b = cut.points[i + 1];
        if (!(a.x - b.x >= kTolBreakpoint)) continue;
        const double xm = (a.x + b.x) / 2, ym = s.heightAt(xm);
        for (std::size_t k = 0; k < sec.blocks.size(); ++k) {
            const VerticalExtent e = sec.cutExtent(sec.blocks[k], xm);
            if (e.bottom - kTolCoincident < ym && ym < e.top - kTolCoincident) {
                cut.blocks[i] = static_cast<int>(k);
                break;
            }
        }
    }
    return cut;
}

struct SubExtent {
    bool has = false;
    double topPrev = 0, topCur = 0, bottomPrev = 0, bottomCur = 0;
};

// The walk over the surface's cut: masses end in air, in water acting as pressure and in
// soil without strength, as on a circle; the slices carry the unit weights the comparison
// methods take on circles (sand piles not read).
class SurfaceWalker {
  public:
    SurfaceWalker(const PreparedSection& s, const SlipPolyline& surface, Point2 centre,
                  std::vector<ComparisonMass>& out)
        : s_(s), surface_(surface), centre_(centre), out_(out), ext_(s.blocks.size())
    {
    }

    void reset()
    {
        resetMass(mass_, 0, centre_.x, centre_.y, 0.0);
        slices_.clear();
    }
    MassState& mass() { return mass_; }

    void sliceInterval(double xa, double xb, int k, const SliceBreaks& breaks)
    {
        std::size_t j = 0;
        while (j < breaks.size() && breaks[j] >= xa)
            ++j;
        double prev = xa;
        for (;;) {
            const double cur = (j < breaks.size() && breaks[j] > xb) ? breaks[j] : xb;
            subInterval(prev, cur, k);
            if (std::fabs(cur - xb) < kTolCoincident || mass_.invalid) break;
            prev = cur;
            ++j;
        }
    }

    // Finishes the mass as the circle's comparison masses are finished: end-face water,
    // horizontal forces, direction; then the lever arms of the slices about the centre.
    void finish()
    {
        ComparisonMass m;
        SlipResult& r = mass_.rec;
        m.cx = r.cx;
        m.cy = r.cy;
        m.rr = 0.0;
        m.circular = false;
        m.invalid = mass_.invalid;
        m.kh = s_.conditions.seismicCoefficient;
        std::vector<SideForce> right, left;
        addEndForces(s_, mass_, right, left, m.forces);
        // The direction by the section's setting; automatic: towards the lower end of the
        // mass (the sign of a moment about a centre chosen for convenience says nothing).
        int sign = 1;
        if (s_.direction == 1)
            sign = r.ey > r.sy ? -1 : 1;
        else if (s_.direction == 2)
            sign = -1;
        if (sign < 0) r.mdw = -r.mdw;
        r.mrf = 0.0;
        r.md = r.mdw + r.mdh + r.mdk;
        m.directionSign = sign;
        m.drivingMoment = r.md;
        if (sign > 0) {
            m.upslopeWater = std::move(right);
            m.downslopeWater = std::move(left);
        } else {
            m.upslopeWater = std::move(left);
            m.downslopeWater = std::move(right);
            std::reverse(slices_.begin(), slices_.end());
        }
        // In the frame where the mass slides towards +u (u = -sign x): the base runs along
        // (cos a, -sin a), its normal into the mass is (sin a, cos a); r = base middle less
        // the centre. The moment of the shear (against the sliding) is -S (ru sin a + rv cos a),
        // of the normal force N (ru cos a - rv sin a).
        for (ComparisonSlice& sl : slices_) {
            sl.sinAlpha *= sign;
            const double ru = -sign * ((sl.x1 + sl.x2) / 2 - m.cx);
            const double rv = (sl.y1 + sl.y2) / 2 - m.cy;
            sl.shearArm = -(ru * sl.sinAlpha + rv * sl.cosAlpha);
            sl.normalArm = ru * sl.cosAlpha - rv * sl.sinAlpha;
        }
        m.slices = std::move(slices_);
        slices_.clear();
        m.record = r;
        out_.push_back(std::move(m));
    }

  private:
    void subInterval(double prev, double cur, int k)
    {
        if (!(prev > cur + kTolLoop)) return;
        const double d = (prev - cur) / 3;
        const double xa = prev - d, xb = cur + d;
        for (std::size_t i = 0; i < s_.blocks.size(); ++i) {
            SubExtent& e = ext_[i];
            e.has = false;
            const VerticalExtent a = s_.columnExtent(s_.blocks[i], xa);
            if (!(a.bottom < a.top + kTolExtent)) continue;
            const VerticalExtent b = s_.columnExtent(s_.blocks[i], xb);
            if (!(b.bottom < b.top + kTolExtent)) continue;
            e.has = true;
            e.topPrev = a.top + (a.top - b.top);
            e.topCur = b.top - (a.top - b.top);
            e.bottomPrev = a.bottom + (a.bottom - b.bottom);
            e.bottomCur = b.bottom - (a.bottom - b.bottom);
        }
        const double m = std::max(1.0, std::ceil((prev - cur) / s_.sliceWidth));
        if (!(m <= kMostSlices)) { // a width no section of this program can have
            invalidateMass(mass_);
            return;
        }
        const double w = (prev - cur) / m;
        const auto count = static_cast<long>(m);
        for (long i = 0; i < count && !mass_.invalid; ++i) {
            const double x1 = prev - i * w;
            const double x2 = i + 1 == count ? cur : prev - (i + 1) * w;
            slice(x1, x2, prev, cur, k);
        }
    }

    void slice(double x1, double x2, double prev, double cur, int k)
    {
        const double y1 = surface_.heightAt(x1), y2 = surface_.heightAt(x2);
        if (s_.crossesUncutLine({x1, y1}, {x2, y2})) invalidateMass(mass_); // still summed
        const double w = x1 - x2;
        const double xm = (x1 + x2) / 2, ym = (y1 + y2) / 2;
        const double floor = surface_.heightAt(xm);
        const double t = (xm - cur) / (prev - cur);
        double weight = 0, effective = 0, momentY = 0, top = kFarAbove;
        for (std::size_t i = 0; i < s_.blocks.size(); ++i) {
            const SubExtent& e = ext_[i];
            const PreparedBlock& b = s_.blocks[i];
            if (!e.has || !(b.xmin <= xm && xm <= b.xmax && b.ymax >= ym)) continue;
            double ct = e.topCur + (e.topPrev - e.topCur) * t;
            double cb = e.bottomCur + (e.bottomPrev - e.bottomCur) * t;
            ct = std::max(ct, floor);
            cb = std::max(cb, floor);
            const double area = (ct - cb) * w;
            weight += area * b.unitWeight;
            effective += area * b.effectiveUnitWeight;
            momentY += area * b.unitWeight * (ct + cb) / 2;
            top = std::max(top, ct);
            mass_.top = std::max(mass_.top, ct);
            mass_.bottom = std::min(mass_.bottom, cb);
        }
        const PreparedBlock& kb = s_.blocks[static_cast<std::size_t>(k)];
        const BaseChord chord = baseChord(x1, y1, x2, y2);
        ComparisonSlice c;
        c.x1 = x1;
        c.y1 = y1;
        c.x2 = x2;
        c.y2 = y2;
        c.width = w;
        c.length = chord.length;
        c.sinAlpha = chord.sinTheta; // turned to the sliding direction when the mass ends
        c.cosAlpha = chord.cosTheta;
        c.weight = weight;
        c.effective = effective;
        c.weightY = centroidY(weight, momentY);
        c.surcharge = s_.surchargeLoad(x1, x2);
        const double z0 = s_.cohesionReferenceHeight(x1, x2);
        c.cohesion = (z0 - ym) * kb.cohesionGradient + kb.baseCohesion;
        c.tanPhi = kb.tanPhi;
        c.top = std::max(top, ym);
        slices_.push_back(c);
        SlipResult& r = mass_.rec;
        // Driving moments about the centre: the weight and surcharge on the vertical through
        // the middle of the base, kh W at the weight's centroid.
        r.mdw += (c.weight + c.surcharge) * (xm - r.cx);
        const double kh = s_.conditions.seismicCoefficient;
        if (kh != 0.0) r.mdk += kh * c.weight * (r.cy - c.weightY);
        if (x1 > r.sx) r.sx = x1, r.sy = y1;
        if (x2 < r.ex) r.ex = x2, r.ey = y2;
        if (kb.kind == kSoilBlock) {
            if (x1 > r.csx) r.csx = x1, r.csy = y1;
            if (x2 < r.cex) r.cex = x2, r.cey = y2;
        }
    }

    const PreparedSection& s_;
    const SlipPolyline& surface_;
    Point2 centre_;
    std::vector<ComparisonMass>& out_;
    std::vector<SubExtent> ext_;
    std::vector<ComparisonSlice> slices_;
    MassState mass_;
};

bool finite(Point2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

double SlipPolyline::heightAt(double x) const
{
    if (vertices.empty()) return 0.0;
    if (x <= vertices.front().x) return vertices.front().y;
    if (x >= vertices.back().x) return vertices.back().y;
    const auto it = std::upper_bound(vertices.begin(), vertices.end(), x,
                                     [](double v, const Point2& p) { return v < p.x; });
    const Point2& b = *it;
    const Point2& a = *(it - 1);
    if (!(b.x - a.x > 0)) return b.y;
    return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

std::string_view surfaceStatusKey(SurfaceStatus status)
{
    switch (status) {
    case SurfaceStatus::Ok: return "ok";
    case SurfaceStatus::TooFewVertices: return "too-few-vertices";
    case SurfaceStatus::NotIncreasing: return "not-increasing";
    case SurfaceStatus::Locking: return "locking";
    case SurfaceStatus::EndOffGround: return "end-off-ground";
    case SurfaceStatus::AboveGround: return "above-ground";
    case SurfaceStatus::BelowSection: return "below-section";
    case SurfaceStatus::OutsideLimits: return "outside-limits";
    case SurfaceStatus::LimitNotReached: return "limit-not-reached";
    case SurfaceStatus::CrossesUncut: return "crosses-uncut-line";
    case SurfaceStatus::CrossesSheetPile: return "crosses-sheet-pile";
    case SurfaceStatus::ThroughStructure: return "through-structure";
    case SurfaceStatus::NoMass: return "no-mass";
    }
    return "unknown";
}

std::string_view surfaceStatusText(SurfaceStatus status)
{
    switch (status) {
    case SurfaceStatus::Ok: return "有効";
    case SurfaceStatus::TooFewVertices: return "折れ点が足りません";
    case SurfaceStatus::NotIncreasing: return "折れ点のXが増加していません";
    case SurfaceStatus::Locking: return "下に凸でない折れ点があります（土塊がかみ合います）";
    case SurfaceStatus::EndOffGround: return "始点・終点が地表面上にありません";
    case SurfaceStatus::AboveGround: return "折れ点が地表面より上にあります";
    case SurfaceStatus::BelowSection: return "折れ点が断面の下端より下にあります";
    case SurfaceStatus::OutsideLimits: return "円弧限界線（大）・円弧限界点（大）を越えます";
    case SurfaceStatus::LimitNotReached: return "円弧限界線（小）・円弧限界点（小）に届きません";
    case SurfaceStatus::CrossesUncut: return "不切線を切ります";
    case SurfaceStatus::CrossesSheetPile: return "矢板（不切り）を切ります";
    case SurfaceStatus::ThroughStructure: return "構造物ブロックを通ります";
    case SurfaceStatus::NoMass: return "すべり土塊がありません";
    }
    return "";
}

bool suitsNoncircular(ComparisonMethod method)
{
    return method == ComparisonMethod::Spencer || method == ComparisonMethod::MpHalfSine ||
           method == ComparisonMethod::MpConstant || method == ComparisonMethod::JanbuCorrected;
}

NoncircularSection::NoncircularSection(const SlopeModel& model, const PolygonTable& polygons)
    : line_(model, polygons), pile_(model.sheetPile)
{
    // The mass's top and bottom decide whether horizontal forces 1 and 2 act.
    line_.section.massHeights = true;
    const int lines = std::min(model.lineCount, kMaxLines);
    for (int i = 0; i < lines; ++i) {
        const TerrainLine& l = model.lines[static_cast<std::size_t>(i)];
        if (l.kind < kArcLimitLineSmall || l.kind > kArcLimitPointLarge) continue;
        const std::optional<Point2> a = terrainPoint(model, l.startPoint);
        const std::optional<Point2> b = terrainPoint(model, l.endPoint);
        if (!a || !b) continue;
        const bool same = l.startPoint == l.endPoint;
        switch (l.kind) {
        case kArcLimitLineSmall: smallLines_.push_back({*a, *b, same}); break;
        case kArcLimitLineLarge: largeLines_.push_back({*a, *b, same}); break;
        case kArcLimitPointSmall: smallPoints_.push_back(*a); break;
        default: largePoints_.push_back(*a); break;
        }
    }
    const PreparedSection& s = line_.section;
    xmin_ = std::numeric_limits<double>::infinity();
    xmax_ = -xmin_;
    for (std::size_t k = 0; k < s.blocks.size(); ++k) {
        if (s.blocks[k].kind == kWaterPressureBlock) continue;
        groundBlocks_.push_back(static_cast<int>(k));
        xmin_ = std::min(xmin_, s.blocks[k].xmin);
        xmax_ = std::max(xmax_, s.blocks[k].xmax);
    }
    if (groundBlocks_.empty()) xmin_ = xmax_ = 0.0;
}

VerticalExtent NoncircularSection::groundExtent(double x) const
{
    const PreparedSection& s = line_.section;
    VerticalExtent out;
    for (int k : groundBlocks_) {
        const PreparedBlock& b = s.blocks[static_cast<std::size_t>(k)];
        if (x < b.xmin - kTolCoincident || x > b.xmax + kTolCoincident) continue;
        const VerticalExtent e = s.cutExtent(b, x);
        if (!e.has()) continue;
        out.top = std::max(out.top, e.top);
        out.bottom = std::min(out.bottom, e.bottom);
    }
    return out;
}

double NoncircularSection::groundHeight(double x) const
{
    return groundExtent(x).top;
}

double NoncircularSection::sectionBottom(double x) const
{
    return groundExtent(x).bottom;
}

Point2 NoncircularSection::momentCentre(const SlipPolyline& surface)
{
    const Point2 a = surface.vertices.front(), b = surface.vertices.back();
    return {(a.x + b.x) / 2, std::max(a.y, b.y) + (b.x - a.x) / 2};
}

// Whether the surface reaches limit line l: passes through it, or runs below some of it.
bool NoncircularSection::reaches(const SlipPolyline& s, const LimitLine& l) const
{
    if (l.horizontal) {
        double lowest = std::numeric_limits<double>::infinity();
        for (const Point2& v : s.vertices)
            lowest = std::min(lowest, v.y);
        return lowest <= l.a.y + kTolLimit;
    }
    for (std::size_t i = 0; i + 1 < s.vertices.size(); ++i) {
        Point2 q;
        if (segmentIntersection(s.vertices[i], s.vertices[i + 1], l.a, l.b, q) == 0) return true;
    }
    for (const Point2& p : {l.a, l.b})
        if (p.x > s.left() && p.x < s.right() && s.heightAt(p.x) <= p.y + kTolLimit) return true;
    return false;
}

// Whether limit line l lies inside the mass above the surface, or the surface crosses it.
bool NoncircularSection::entersMass(const SlipPolyline& s, const LimitLine& l) const
{
    if (l.horizontal) {
        for (const Point2& v : s.vertices)
            if (v.y < l.a.y - kTolLimit) return true;
        return false;
    }
    for (std::size_t i = 0; i + 1 < s.vertices.size(); ++i) {
        Point2 q;
        if (segmentIntersection(s.vertices[i], s.vertices[i + 1], l.a, l.b, q) != 0) continue;
        // Touching the line at its end or at the surface's end is not entering it.
        const bool atEnd =
            std::hypot(q.x - l.a.x, q.y - l.a.y) < kTolLimit ||
            std::hypot(q.x - l.b.x, q.y - l.b.y) < kTolLimit ||
            (i == 0 && std::hypot(q.x - s.vertices[0].x, q.y - s.vertices[0].y) < kTolLimit) ||
            (i + 2 == s.vertices.size() &&
             std::hypot(q.x - s.vertices.back().x, q.y - s.vertices.back().y) < kTolLimit);
        if (!atEnd) return true;
    }
    const Point2 m{(l.a.x + l.b.x) / 2, (l.a.y + l.b.y) / 2};
    return m.x > s.left() && m.x < s.right() && s.heightAt(m.x) < m.y - kTolLimit &&
           m.y < groundHeight(m.x) - kTolLimit;
}

SurfaceStatus NoncircularSection::admissible(const SlipPolyline& s) const
{
    const std::vector<Point2>& v = s.vertices;
    if (v.size() < 2) return SurfaceStatus::TooFewVertices;
    for (const Point2& p : v)
        if (!finite(p)) return SurfaceStatus::TooFewVertices;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (!(v[i + 1].x - v[i].x >= kTolLoop)) return SurfaceStatus::NotIncreasing;
    // Concave upward: the slope never decreases from left to right.
    for (std::size_t i = 0; i + 2 < v.size(); ++i) {
        const double a1 = std::atan2(v[i + 1].y - v[i].y, v[i + 1].x - v[i].x);
        const double a2 = std::atan2(v[i + 2].y - v[i + 1].y, v[i + 2].x - v[i + 1].x);
        if (a2 < a1 - kTolLocking) return SurfaceStatus::Locking;
    }
    for (const Point2& p : {v.front(), v.back()}) {
        const double g = groundHeight(p.x);
        if (!(std::fabs(g - p.y) <= kTolGround)) return SurfaceStatus::EndOffGround;
    }
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
        if (!(v[i].y < groundHeight(v[i].x))) return SurfaceStatus::AboveGround;
    // Nor between them: surface and ground are straight between their own bends, so the
    // ground's bends decide.
    for (double x : line_.section.pointXs)
        if (x > s.left() + kTolGround && x < s.right() - kTolGround) {
            const double g = groundHeight(x);
            if (g > kFarAbove && s.heightAt(x) > g + kTolLimit) return SurfaceStatus::AboveGround;
        }
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
        if (!(v[i].y > sectionBottom(v[i].x))) return SurfaceStatus::BelowSection;

    for (const LimitLine& l : largeLines_)
        if (entersMass(s, l)) return SurfaceStatus::OutsideLimits;
    for (const Point2& p : largePoints_)
        if (p.x > s.left() && p.x < s.right() && s.heightAt(p.x) < p.y - kTolLimit)
            return SurfaceStatus::OutsideLimits;
    if (!smallLines_.empty()) {
        bool any = false;
        for (const LimitLine& l : smallLines_)
            any = any || reaches(s, l);
        if (!any) return SurfaceStatus::LimitNotReached;
    }
    for (const Point2& p : smallPoints_)
        if (!(p.x > s.left() && p.x < s.right() && s.heightAt(p.x) <= p.y + kTolLimit))
            return SurfaceStatus::LimitNotReached;

    const PreparedSection& sec = line_.section;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (sec.crossesUncutLine(v[i], v[i + 1])) return SurfaceStatus::CrossesUncut;
    if (pile_.method == 1 && pile_.x > s.left() && pile_.x < s.right()) {
        const double y = s.heightAt(pile_.x);
        const double lo = std::min(pile_.toeY, pile_.topY), hi = std::max(pile_.toeY, pile_.topY);
        if (y >= lo - kTolBreakpoint && y <= hi + kTolBreakpoint)
            return SurfaceStatus::CrossesSheetPile;
    }
    return SurfaceStatus::Ok;
}

std::vector<ComparisonMass> NoncircularSection::masses(const SlipPolyline& surface,
                                                       Point2 centre) const
{
    std::vector<ComparisonMass> out;
    if (surface.vertices.size() < 2) return out;
    const PreparedSection& sec = line_.section;
    std::vector<double> xs;
    xs.reserve(surface.vertices.size());
    for (const Point2& p : surface.vertices)
        xs.push_back(p.x);
    const SliceBreaks breaks = line_.breaks(xs);
    const CircleCut cut = cutSurface(sec, surface);
    SurfaceWalker walker(sec, surface, centre, out);
    walker.reset();
    const std::size_t n = cut.points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const CutPoint& a = cut.points[i];
        const CutPoint& b = cut.points[i + 1];
        if (a.x - b.x < kTolBreakpoint) continue; // the surface meets two lines at one place
        const int k = cut.blocks[i];
        const PreparedBlock* blk = k >= 0 ? &sec.blocks[static_cast<std::size_t>(k)] : nullptr;
        if (!blk || blk->kind == kWaterPressureBlock || blk->noStrength) {
            walker.finish();
            walker.reset();
            continue;
        }
        if (blk->kind == kStructureBlock) {
            invalidateMass(walker.mass()); // and the rest of the surface is not examined
            break;
        }
        if (!walker.mass().invalid) walker.sliceInterval(a.x, b.x, k, breaks);
    }
    walker.finish();
    return out;
}

SurfaceEvaluation evaluateSurface(const NoncircularSection& section, const SlipPolyline& surface,
                                  ComparisonMethod method)
{
    SurfaceEvaluation out;
    out.result.method = method;
    out.result.status = SolutionStatus::NoSlices;
    out.status = section.admissible(surface);
    if (out.status != SurfaceStatus::Ok) return out;
    std::vector<ComparisonMass> masses =
        section.masses(surface, NoncircularSection::momentCentre(surface));
    bool any = false;
    for (ComparisonMass& m : masses) {
        if (m.invalid) {
            // The geometry passed, so only a structure block can have made it invalid (the
            // uncut lines are refused with the whole surface).
            out.status = SurfaceStatus::ThroughStructure;
            out.result.status = SolutionStatus::InvalidMass;
            out.mass = std::move(m);
            return out;
        }
        if (m.slices.empty()) continue;
        const MethodResult r = solveComparison(m, method);
        if (r.solved()) {
            if (!out.result.solved() || r.f < out.f) {
                out.result = r;
                out.f = r.f;
                out.mass = std::move(m);
            }
        } else if (!any && !out.result.solved()) {
            out.result = r;
            out.mass = std::move(m);
        }
        any = true;
    }
    if (!any) out.status = SurfaceStatus::NoMass;
    return out;
}

} // namespace keltora
