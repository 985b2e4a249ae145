// Which side of a target a dynamically glued end sits on: the side facing the other end, the
// nearest pair of sides, or, between figures with several dynamically glued neighbours, the
// sides that keep the connectors from crossing those neighbours.

#include "core/numeric_functions.h"
#include "figure/figure.h"
#include "figure/link_registry.h"
#include "view/draw_context.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// Picks handle indexes for the two ends of a connector by comparing the edge midpoints of the
// joined figures in page units. ChooseDynamicGlueSides takes the nearest pair when the figures
// meet, when both have fewer than two partners, or when no pattern fits. Otherwise it classifies
// how the two bounds lie, fixes one end on the side facing the other figure, and lets
// ChooseSideAmong give the other end its facing side or an alternative, depending on which
// partners lie in the way. Inside these choices a side is a direction on the page; ExtremeSide
// turns it into a handle index at the end.
constexpr int kEdgeMidpoints[] = {1, 3, 5, 7};

// Directions on the page, not handle indexes, so they hold for a rotated figure too. GreatestY
// goes with the bottom of a CDRect, which holds the larger y.
struct Side {
    static constexpr int LeastX = 0;
    static constexpr int GreatestY = 1;
    static constexpr int GreatestX = 2;
    static constexpr int LeastY = 3;
};

double DrawingScale(const CFigure& figure)
{
    const CDrawContext* context = figure.GetContext();
    // Without a context the scale is 1, so margins and tolerances stay usable.
    return context ? context->GetDrawingScale() : 1.0;
}

CDPoint SidePoint(CFigure& figure, int side)
{
    return figure.LocalToPage(figure.HandleRecordPoint(figure.ExtremeSide(side)));
}

CDRect BoundsOf(CFigure& figure)
{
    CDRect bounds;
    figure.SideBounds(bounds);
    return bounds;
}

CDRect Spanning(CDPoint a, CDPoint b, double shrink)
{
    CDRect rect(a.x, a.y, b.x, b.y);
    // The points may come in any order, so they are sorted before the shrink. For (10, 50) and
    // (40, 20) with shrink 1 the result runs from 11 to 39 in x and from 21 to 49 in y, leaving
    // the ends just outside.
    rect.NormalizeRect();
    rect.left += shrink;
    rect.top += shrink;
    rect.right -= shrink;
    rect.bottom -= shrink;
    return rect;
}

bool Meets(const CDRect& a, const CDRect& b)
{
    CDRect overlap;
    return overlap.IntersectRect(a, b) != FALSE;
}

using PartnerSpan = std::span<const DynamicPartner>;

template <class Test>
int CountPartners(PartnerSpan partners, Test test)
{
    int count = 0;
    for (const DynamicPartner& partner : partners) {
        if (test(partner.bounds))
            ++count;
    }
    return count;
}

// Measures each figure once, so later tests compare stored rectangles. Null entries are dropped,
// so the result may be shorter than the list.
std::vector<DynamicPartner> PartnersWithBounds(const CFigureList& figures)
{
    std::vector<DynamicPartner> partners;
    partners.reserve(figures.size());
    for (CFigure* figure : figures) {
        if (figure)
            partners.push_back({figure, BoundsOf(*figure)});
    }
    return partners;
}

// The side of x for an end joined to the side s of y: p, the side facing y, unless a partner
// of x or y lies in the way from the other side a to y, then a when a partner lies in the
// straight way from p. The partners' bounds are taken as listed.
int ChooseSideAmong(CFigure& self, CFigure& x, PartnerSpan partnersX, CFigure& y,
                    PartnerSpan partnersY, int p, int a, int s)
{
    // p, a and s are directions, while the result is a handle index of x. The three points are
    // taken once because both ways end at the same point on y.
    const CDPoint pointP = SidePoint(x, p);
    const CDPoint pointA = SidePoint(x, a);
    const CDPoint pointS = SidePoint(y, s);
    const double shrink = DrawingScale(self);
    const CDRect straight = Spanning(pointP, pointS, shrink);
    const CDRect other = Spanning(pointA, pointS, shrink);
    auto blocks = [&](PartnerSpan partners, const CDRect& way) {
        for (const DynamicPartner& partner : partners) {
            // The two joined figures can appear among the partners and touch the ends of the way,
            // so they do not count as obstacles.
            if (partner.figure != &x && partner.figure != &y && Meets(partner.bounds, way))
                return true;
        }
        return false;
    };
    // The order of these tests is the rule. Partners of x decide before those of y, and a blocked
    // way from a is checked first, so p stays when both ways are blocked. If a partner of x blocks
    // only the straight way, a wins even when a partner of y blocks the way from a.
    if (blocks(partnersX, other))
        return x.ExtremeSide(p);
    if (blocks(partnersX, straight))
        return x.ExtremeSide(a);
    if (blocks(partnersY, other))
        return x.ExtremeSide(p);
    if (blocks(partnersY, straight))
        return x.ExtremeSide(a);
    return x.ExtremeSide(p);
}

CLinkRegistry* RegistryOf(CFigure& figure)
{
    return figure.GetLinkRegistry();
}

} // namespace

// Compares midpoints after the transform to the page, so the answer changes as the figure turns.
// Midpoints 1, 3, 5 and 7 at x = 0, 50, 100 and 50 give 5 for GreatestX. Ties keep the lower
// index, and an unknown direction gives 1.
int CFigure::ExtremeSide(int side)
{
    int best = 1;
    CDPoint bestPoint = LocalToPage(HandleRecordPoint(1));
    for (int i : kEdgeMidpoints) {
        const CDPoint p = LocalToPage(HandleRecordPoint(i));
        bool better = false;
        switch (side) {
        case Side::LeastX: better = p.x < bestPoint.x; break;
        case Side::GreatestY: better = p.y > bestPoint.y; break;
        case Side::GreatestX: better = p.x > bestPoint.x; break;
        case Side::LeastY: better = p.y < bestPoint.y; break;
        default: break;
        }
        if (better) {
            best = i;
            bestPoint = p;
        }
    }
    return best;
}

// Spans the four edge midpoints, not the corners. A square of side 100 turned by 45 degrees gets
// bounds about 71 wide, though its corners span about 141. Starting from a midpoint keeps the page
// origin out.
void CFigure::SideBounds(CDRect& bounds)
{
    const CDPoint first = LocalToPage(HandleRecordPoint(1));
    bounds = CDRect(first.x, first.y, first.x, first.y);
    for (int i : kEdgeMidpoints) {
        const CDPoint p = LocalToPage(HandleRecordPoint(i));
        bounds.left = std::min(bounds.left, p.x);
        bounds.right = std::max(bounds.right, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
}

int CFigure::NearestSideTo(CDPoint pagePoint)
{
    int best = -1;
    double bestDistance = 0.0;
    for (int i : kEdgeMidpoints) {
        // Squared distances sort the same way as distances, so no root is needed. On a tie the
        // lower index stays.
        const double d = SquaredDistance(LocalToPage(HandleRecordPoint(i)), pagePoint);
        if (best == -1 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int CFigure::FindFacingSide(CDPoint q)
{
    CDRect r;
    SideBounds(r);
    // The bounds grow by two scale units, so a point on or just outside the figure goes to the
    // nearest side instead of being judged by direction.
    const double grow = 2.0 * DrawingScale(*this);
    r.left -= grow;
    r.top -= grow;
    r.right += grow;
    r.bottom += grow;
    if (r.PtInRect(q))
        return NearestSideTo(q);
    // With bounds 0 to 100 by 0 to 60 and scale 1, the grown box runs from -2 to 102 and from -2
    // to 62. The point (50, 90) lies in its column and beyond 62, so GreatestY is chosen; (150,
    // 90) is off a corner and falls through to the nearest side.
    if (r.left < q.x && q.x < r.right) {
        if (q.y > r.bottom)
            return ExtremeSide(Side::GreatestY);
        if (q.y < r.top)
            return ExtremeSide(Side::LeastY);
    }
    if (r.top < q.y && q.y < r.bottom) {
        if (q.x > r.right)
            return ExtremeSide(Side::GreatestX);
        if (q.x < r.left)
            return ExtremeSide(Side::LeastX);
    }
    return NearestSideTo(q);
}

// Tries all 16 pairs of midpoints and keeps the first of equal ones. If either end has no figure,
// both indexes keep the values the caller gave.
void CFigure::NearestSidePair(int& beginIndex, int& endIndex)
{
    if (!m_pBeginConnect || !m_pEndConnect)
        return;
    double bestDistance = 0.0;
    bool found = false;
    for (int i : kEdgeMidpoints) {
        const CDPoint a = m_pBeginConnect->LocalToPage(m_pBeginConnect->HandleRecordPoint(i));
        for (int j : kEdgeMidpoints) {
            const CDPoint b = m_pEndConnect->LocalToPage(m_pEndConnect->HandleRecordPoint(j));
            const double d = SquaredDistance(a, b);
            if (!found || d < bestDistance) {
                found = true;
                bestDistance = d;
                beginIndex = i;
                endIndex = j;
            }
        }
    }
}

// Takes plain figure lists and measures the partners afresh on each call; ChooseDynamicGlueSides
// works from bounds it already holds and skips this step.
int CFigure::ChooseSide(CFigure& x, const CFigureList& partnersX, CFigure& y,
                        const CFigureList& partnersY, int p, int a, int s)
{
    return ChooseSideAmong(*this, x, PartnersWithBounds(partnersX), y,
                           PartnersWithBounds(partnersY), p, a, s);
}

void CFigure::ChooseDynamicGlueSides(int& beginIndex, int& endIndex)
{
    // Both stay at -1 when an end has no figure, which tells the caller that no side was chosen.
    beginIndex = -1;
    endIndex = -1;
    if (!m_pBeginConnect || !m_pEndConnect)
        return;
    CFigure& b = *m_pBeginConnect;
    CFigure& e = *m_pEndConnect;
    const CDRect rB = BoundsOf(b);
    const CDRect rE = BoundsOf(e);
    // Figures that meet have no clear facing sides, so distance alone decides.
    if (Meets(rB, rE)) {
        NearestSidePair(beginIndex, endIndex);
        return;
    }
    // The partners with their side bounds, listed once here or kept by the registry for a
    // batch of connectors of one figure (CPartnerCacheScope).
    std::vector<DynamicPartner> scratchB;
    // The spans below may point into these vectors, so the vectors must live as long as the spans
    // are used. Without a registry the spans stay empty and the nearest pair is taken.
    std::vector<DynamicPartner> scratchE;
    PartnerSpan lB;
    PartnerSpan lE;
    if (CLinkRegistry* registry = RegistryOf(*this)) {
        lB = registry->GetDynamicPartners(&b, scratchB);
        lE = registry->GetDynamicPartners(&e, scratchE);
    }
    if (lB.size() < 2 && lE.size() < 2) {
        NearestSidePair(beginIndex, endIndex);
        return;
    }
    // A tiny share of the drawing scale, so rounding does not turn level edges into offset ones.
    const double tol = DrawingScale(*this) * 0.00001;
    const int code = RectRelativePosition(rB, rE, tol);

    // The branches treat the bits as places around the begin figure: 0x02 is the lower x side,
    // 0x08 the greater y side, 0x20 the greater x side and 0x80 the lower y side, with 0x01, 0x04,
    // 0x10 and 0x40 as the corners between them. Codes of several bits combine neighbouring
    // places.
    switch (code) {
    case 0x02:
    case 0x20:
    case 0x80:
    case 0x08:
    case 0x07:
    case 0x70:
    case 0xC1:
    case 0x1C: {
        const bool apartInX = code == 0x02 || code == 0x07 || code == 0x20 || code == 0x70;
        int facingB = 0;
        int facingE = 0;
        switch (code) {
        case 0x02:
        case 0x07: facingB = Side::LeastX, facingE = Side::GreatestX; break;
        case 0x20:
        case 0x70: facingB = Side::GreatestX, facingE = Side::LeastX; break;
        case 0x80:
        case 0xC1: facingB = Side::LeastY, facingE = Side::GreatestY; break;
        default: facingB = Side::GreatestY, facingE = Side::LeastY; break;
        }
        // One end is fixed on its facing side and only the other may move. Single-bit codes fix
        // the begin end, three-bit codes the end one, so one piece of code serves both by swapping
        // roles.
        const bool fixedIsBegin = code == 0x02 || code == 0x20 || code == 0x80 || code == 0x08;
        CFigure& fixed = fixedIsBegin ? b : e;
        CFigure& free = fixedIsBegin ? e : b;
        const PartnerSpan lFixed = fixedIsBegin ? lB : lE;
        const PartnerSpan lFree = fixedIsBegin ? lE : lB;
        const int f = fixedIsBegin ? facingB : facingE;
        const int freeFacing = fixedIsBegin ? facingE : facingB;
        const CDPoint k = SidePoint(fixed, f);
        const CDRect rFree = fixedIsBegin ? rE : rB;
        const double c = apartInX ? k.y : k.x;
        const double lo = apartInX ? rFree.top : rFree.left;
        const double hi = apartInX ? rFree.bottom : rFree.right;
        const int larger = apartInX ? Side::GreatestY : Side::GreatestX;
        const int smaller = apartInX ? Side::LeastY : Side::LeastX;
        int freeIndex = free.ExtremeSide(freeFacing);
        // The free end considers another side only if the fixed midpoint lies outside its span.
        // For 0x02 with the fixed midpoint at y = 50 and the free figure from y = 0 to 20, c - hi
        // is 30, so GreatestY is offered as the alternative to GreatestX.
        if (c - hi > tol)
            freeIndex = ChooseSideAmong(*this, free, lFree, fixed, lFixed, freeFacing, larger, f);
        else if (lo - c > tol)
            freeIndex = ChooseSideAmong(*this, free, lFree, fixed, lFixed, freeFacing, smaller, f);
        (fixedIsBegin ? beginIndex : endIndex) = fixed.ExtremeSide(f);
        (fixedIsBegin ? endIndex : beginIndex) = freeIndex;
        return;
    }
    case 0x01:
    case 0x04:
    case 0x10:
    case 0x40: {
        const bool bRight = code == 0x01 || code == 0x04;
        const bool bBelow = code == 0x01 || code == 0x40;
        const int bFacingX = bRight ? Side::LeastX : Side::GreatestX;
        const int bFacingY = bBelow ? Side::LeastY : Side::GreatestY;
        const int eFacingX = bRight ? Side::GreatestX : Side::LeastX;
        const int eFacingY = bBelow ? Side::GreatestY : Side::LeastY;
        // The g counts take partners wholly beyond the facing side in x, the h counts those beyond
        // the facing side in y, each seen from its own figure. A partner can count in both.
        const int gB = CountPartners(
            lB, [&](const CDRect& r) { return bRight ? r.right < rB.left : r.left > rB.right; });
        const int hB = CountPartners(
            lB, [&](const CDRect& r) { return bBelow ? r.bottom < rB.top : r.top > rB.bottom; });
        const int gE = CountPartners(
            lE, [&](const CDRect& r) { return bRight ? r.left > rE.right : r.right < rE.left; });
        const int hE = CountPartners(
            lE, [&](const CDRect& r) { return bBelow ? r.top > rE.bottom : r.bottom < rE.top; });
        if (std::max({gB, hB, gE, hE}) <= 1) {
            NearestSidePair(beginIndex, endIndex);
            return;
        }
        // The end with the larger count is fixed, on the axis where it has more partners. With gB
        // = 3, hB = 1, gE = 1 and hE = 2 the begin end takes its x side, and the other end prefers
        // x with y as alternative. Equal maxima fix the begin end; equal counts on one end choose
        // y.
        if (std::max(gB, hB) < std::max(gE, hE)) {
            const bool inX = hE < gE;
            const int eSide = inX ? eFacingX : eFacingY;
            endIndex = e.ExtremeSide(eSide);
            beginIndex = ChooseSideAmong(*this, b, lB, e, lE, inX ? bFacingX : bFacingY,
                                    inX ? bFacingY : bFacingX, eSide);
        } else {
            const bool inX = hB < gB;
            const int bSide = inX ? bFacingX : bFacingY;
            beginIndex = b.ExtremeSide(bSide);
            endIndex = ChooseSideAmong(*this, e, lE, b, lB, inX ? eFacingX : eFacingY,
                                  inX ? eFacingY : eFacingX, bSide);
        }
        return;
    }
    case 0x03:
    case 0x06:
    case 0x81:
    case 0xC0:
    case 0x30:
    case 0x60:
    case 0x18:
    case 0x0C: {
        // p is the figure on the greater side along the main axis and q the one on the lesser,
        // whichever end each belongs to. This lets eight codes share one set of tests, with the
        // roles mapped back at the end.
        const bool pIsBegin = code == 0x03 || code == 0x06 || code == 0x81 || code == 0xC0;
        CFigure& p = pIsBegin ? b : e;
        CFigure& q = pIsBegin ? e : b;
        const PartnerSpan lP = pIsBegin ? lB : lE;
        const PartnerSpan lQ = pIsBegin ? lE : lB;
        const CDRect rP = pIsBegin ? rB : rE;
        const CDRect rQ = pIsBegin ? rE : rB;
        const bool alongX = code == 0x03 || code == 0x06 || code == 0x30 || code == 0x60;
        // Tells whether q is shifted towards the lower coordinate on the other axis. Each
        // alternative side then points towards the other figure's shift: p offers its lower side
        // and q its greater one, or the reverse.
        const bool lowSide = code == 0x03 || code == 0x30 || code == 0x81 || code == 0x18;
        int sP = 0, aP = 0, sQ = 0, aQ = 0;
        if (alongX) {
            sP = Side::LeastX, sQ = Side::GreatestX;
            aP = lowSide ? Side::LeastY : Side::GreatestY;
            aQ = lowSide ? Side::GreatestY : Side::LeastY;
        } else {
            sP = Side::LeastY, sQ = Side::GreatestY;
            aP = lowSide ? Side::LeastX : Side::GreatestX;
            aQ = lowSide ? Side::GreatestX : Side::LeastX;
        }
        const CDPoint kP = SidePoint(p, sP);
        const CDPoint kQ = SidePoint(q, sQ);
        // testA asks whether q's facing midpoint is level with p, testB whether p's is level with
        // q. With p from y = 0 to 100 and q from -10 to 30 on the low side, 10 >= 0 passes testA
        // but 30 >= 50 fails testB, so p is fixed and q may step aside.
        bool testA = false;
        bool testB = false;
        if (alongX) {
            testA = lowSide ? kQ.y >= rP.top - tol : kQ.y <= rP.bottom + tol;
            testB = lowSide ? rQ.bottom >= kP.y - tol : rQ.top <= kP.y + tol;
        } else {
            testA = lowSide ? kQ.x >= rP.left - tol : kQ.x <= rP.right + tol;
            testB = lowSide ? rQ.right >= kP.x - tol : rQ.left <= kP.x + tol;
        }
        int indexP = 0;
        int indexQ = 0;
        if (testA) {
            indexP = p.ExtremeSide(sP);
            indexQ = testB ? q.ExtremeSide(sQ) : ChooseSideAmong(*this, q, lQ, p, lP, sQ, aQ, sP);
        } else if (testB) {
            indexQ = q.ExtremeSide(sQ);
            indexP = ChooseSideAmong(*this, p, lP, q, lQ, sP, aP, sQ);
        } else {
            const int i = CountPartners(lP, [&](const CDRect& r) {
                return alongX ? r.right < rP.left : r.bottom < rP.top;
            });
            // The extra 1 settles ties in favour of the begin end. When p is the end figure and
            // both have 2 partners, i = 2 and j = 3, so q, the begin figure, is fixed; when p is
            // the begin figure, 2 < 2 fails and p is fixed.
            const int j = (pIsBegin ? 0 : 1) + CountPartners(lQ, [&](const CDRect& r) {
                              return alongX ? r.left > rQ.right : r.top > rQ.bottom;
                          });
            if (i < j) {
                indexQ = q.ExtremeSide(sQ);
                indexP = ChooseSideAmong(*this, p, lP, q, lQ, sP, aP, sQ);
            } else {
                indexP = p.ExtremeSide(sP);
                indexQ = ChooseSideAmong(*this, q, lQ, p, lP, sQ, aQ, sP);
            }
        }
        beginIndex = pIsBegin ? indexP : indexQ;
        endIndex = pIsBegin ? indexQ : indexP;
        return;
    }
    // A code outside the listed patterns still gets a valid pair, by distance alone.
    default: NearestSidePair(beginIndex, endIndex); return;
    }
}
