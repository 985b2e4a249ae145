/*
 * Resolves a LOGFONT to a Qt raw font and derives from it text metrics, character advances, the
 * corners of a text's cell and one-byte-per-pixel masks of drawn text. Metrics, advances and masks
 * start at GetFace, which finds or builds the shared face; fields that do not select a face, such
 * as underline and escapement, are applied per call. Drawn masks of level text are kept in a
 * second cache, which is emptied when the generation of the face cache changes. Both caches are
 * static and have no lock, so calls must not overlap between threads.
 */
#include "platform/gdi/font_engine.h"

#include "platform/gdi/coordinate_cast.h"
#include "platform/gdi/gui_application.h"
#include "platform/text/code_page.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGlyphRun>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QTransform>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace {

// The em for a height of 0, and the provisional one for a positive height until the design
// measures are known.
constexpr int kDefaultEm = 16;
// Upper limit for the em, the cell height and the requested width, which also bounds the values
// computed from them.
constexpr int kMaxEm = 16384;
constexpr std::size_t kMaxCachedFonts = 256;

struct CFaceAlias {
    const char* windowsFace;
    const char* installedFace;
};

// Windows faces and the installed faces that take their place.
constexpr CFaceAlias kFaceAliases[] = {
    {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},  {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},         {"Verdana", "Liberation Sans"},
    {"System", "Liberation Sans"},         {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},         {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},    {"Courier", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},       {"Terminal", "Liberation Mono"},
};

// Folds the letters A to Z alone, independent of the locale; bytes above 0x7F must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

// The view points into logFont and must not outlive it. The length is bounded because a name may
// fill the whole array without a terminator.
std::string_view FaceNameOf(const LOGFONT& logFont)
{
    return {logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE)};
}

// The low two bits hold the pitch and the high four the family. Fixed pitch is tested first, so a
// fixed-pitch font with the roman family still gets the mono face.
const char* FallbackFace(const LOGFONT& logFont)
{
    const BYTE family = logFont.lfPitchAndFamily & 0xF0;
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
        return "Liberation Mono";
    if (family == FF_ROMAN)
        return "Liberation Serif";
    return "Liberation Sans";
}

// The alias table comes before the installed families, so "Arial" becomes Liberation Sans even on
// a system that has Arial. An empty or unknown name falls through to the choice by pitch and
// family.
QString ResolveFamily(const LOGFONT& logFont)
{
    const std::string_view face = FaceNameOf(logFont);
    for (const CFaceAlias& alias : kFaceAliases) {
        if (EqualsIgnoringCase(face, alias.windowsFace))
            return QString::fromLatin1(alias.installedFace);
    }
    if (!face.empty()) {
        const std::u16string name = CodePageToUtf16(face, CP_ACP);
        const QString family = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return QString::fromLatin1(FallbackFace(logFont));
}

// Big-endian fields of a font table; 0 beyond its end.
int ReadU16(const QByteArray& table, int offset)
{
    if (offset < 0 || offset + 2 > table.size())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(table.constData());
    return (bytes[offset] << 8) | bytes[offset + 1];
}

int ReadS16(const QByteArray& table, int offset)
{
    const int value = ReadU16(table, offset);
    // Two's complement by hand: 0xFFFE is 65534 - 65536 = -2.
    return value >= 0x8000 ? value - 0x10000 : value;
}

// The design measures of a face, in font units.
struct CDesignMetrics {
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
    int averageWidth = 0;
    int maxAdvance = 0;
    bool fixedPitch = false;
};

// Gives nothing when a required table is too short for the fields read, and the callers then fall
// back to Qt's own measures. The results are in font units, so they stay valid when the pixel size
// of the raw font changes.
std::optional<CDesignMetrics> ReadDesignMetrics(const QRawFont& raw)
{
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray os2 = raw.fontTable("OS/2");
    if (head.size() < 54 || hhea.size() < 36 || os2.size() < 78)
        return std::nullopt;
    CDesignMetrics metrics;
    metrics.unitsPerEm = ReadU16(head, 18);
    metrics.ascender = ReadS16(hhea, 4);
    metrics.descender = ReadS16(hhea, 6);
    metrics.lineGap = ReadS16(hhea, 8);
    metrics.maxAdvance = ReadU16(hhea, 10);
    metrics.averageWidth = ReadS16(os2, 2);
    metrics.winAscent = ReadU16(os2, 74);
    metrics.winDescent = ReadU16(os2, 76);
    const QByteArray post = raw.fontTable("post");
    // The fixed-pitch flag takes four bytes, read here as two halves. This table is optional:
    // without it the face counts as proportional.
    metrics.fixedPitch = post.size() >= 16 && (ReadU16(post, 12) != 0 || ReadU16(post, 14) != 0);
    // Both values are divisors later on: unitsPerEm in Scale, and the sum of ascent and descent
    // where MakeFace turns a cell height into an em.
    if (metrics.unitsPerEm <= 0 || metrics.winAscent + metrics.winDescent <= 0)
        return std::nullopt;
    return metrics;
}

// A resolved font at one em height, with its measures and a cache of character advances.
struct CFontFace {
    QRawFont raw;
    int em = kDefaultEm;
    double stretch = 1.0; // horizontal scale that a fixed average width (lfWidth) asks for
    TEXTMETRIC metrics;
    std::array<int, 256> latinAdvances{};
    std::unordered_map<char16_t, int> otherAdvances;
    // Tells an unfilled table from measured advances, since 0 is a valid advance.
    bool latinReady = false;
};

// The conversion to double comes before the multiplication, so large products cannot overflow an
// int. 1854 units at em 16 and 2048 units per em give 14.484.
double Scale(int units, int em, int unitsPerEm)
{
    return static_cast<double>(units) * em / unitsPerEm;
}

// The mono test comes first, so a family with both "Mono" and "Serif" in its name is reported as
// modern.
BYTE FamilyBits(const QString& family, bool fixedPitch)
{
    if (fixedPitch || family.contains(QLatin1String("Mono")))
        return FF_MODERN;
    if (family.contains(QLatin1String("Serif")))
        return FF_ROMAN;
    return FF_SWISS;
}

// The average width of lowercase text: each letter and the space weighted by how often it
// occurs in English, as the first TrueType fonts defined their average width. Newer faces
// average over all their glyphs instead, which widens the value; this keeps the classic one.
double WeightedAverageWidth(const QRawFont& raw)
{
    // The weights of the letters add up to 834 and the space brings 166, 1000 together, which is
    // the final divisor. A font whose advances are all 10 therefore averages 10.
    static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    QString letters = QStringLiteral(" ");
    for (char letter = 'a'; letter <= 'z'; ++letter)
        letters.append(QChar(letter));
    const QList<quint32> glyphs = raw.glyphIndexesForString(letters);
    // The sum below pairs glyphs with weights by position, so there must be exactly one glyph for
    // each character. Otherwise -1 sends the caller to the width in the font's table.
    if (glyphs.size() != letters.size())
        return -1;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    if (advances.size() != glyphs.size())
        return -1;
    double sum = advances[0].x() * 166;
    // Index 0 is the space, so letter i sits at i + 1.
    for (int i = 0; i < 26; ++i)
        sum += advances[i + 1].x() * kWeights[i];
    return sum / 1000.0;
}

// The average character width before rounding, as tmAveCharWidth reports it.
double NaturalAverageWidth(const QRawFont& raw, const std::optional<CDesignMetrics>& design, int em)
{
    if (!design)
        return raw.averageCharWidth();
    // The weighted value is already in pixels, because raw is set to the em; the table's value
    // below is in font units and needs scaling. Fixed-pitch faces use the table's value.
    if (const double weighted = WeightedAverageWidth(raw); weighted > 0 && !design->fixedPitch)
        return weighted;
    return Scale(design->averageWidth, em, design->unitsPerEm);
}

// Rounds the design measures to whole pixels, or takes Qt's measures when the tables could not be
// read. The raw font must already have its final pixel size, because the average width is measured
// from it.
TEXTMETRIC ComputeMetrics(const LOGFONT& logFont, const QRawFont& raw, const QString& family,
                          const std::optional<CDesignMetrics>& design, int em)
{
    TEXTMETRIC tm;
    bool fixedPitch = false;
    if (design) {
        const int upem = design->unitsPerEm;
        // Height and descent are rounded separately and the ascent is their difference, so ascent
        // and descent add up to the height exactly. With 1854 up, 434 down, 2048 units and em 16,
        // the height is 17.875, so 18, the descent 3.39, so 3, and the ascent 15.
        tm.tmHeight = RoundCoordinate(Scale(design->winAscent + design->winDescent, em, upem));
        tm.tmDescent = RoundCoordinate(Scale(design->winDescent, em, upem));
        const int hheaHeight = design->ascender - design->descender;
        // The part of the line gap that the taller cell already takes up is subtracted. A gap of
        // 67 with a cell 112 units above the ascender-descender height leaves -45, which becomes 0
        // below.
        const int gap = design->lineGap - ((design->winAscent + design->winDescent) - hheaHeight);
        tm.tmExternalLeading = std::max(0, RoundCoordinate(Scale(gap, em, upem)));
        tm.tmAveCharWidth = RoundCoordinate(NaturalAverageWidth(raw, design, em));
        tm.tmMaxCharWidth = RoundCoordinate(Scale(design->maxAdvance, em, upem));
        fixedPitch = design->fixedPitch;
    } else {
        tm.tmHeight = CeilCoordinate(raw.ascent()) + CeilCoordinate(raw.descent());
        tm.tmDescent = CeilCoordinate(raw.descent());
        tm.tmExternalLeading = RoundCoordinate(raw.leading());
        tm.tmAveCharWidth = RoundCoordinate(raw.averageCharWidth());
        tm.tmMaxCharWidth = RoundCoordinate(raw.maxCharWidth());
    }
    tm.tmAscent = tm.tmHeight - tm.tmDescent;
    // What the cell has beyond the em: a height of 18 at em 16 gives 2.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
    // This and the style fields below describe the font that built the face first;
    // GetFontTextMetrics replaces them for each caller.
    tm.tmWeight = logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : logFont.lfWeight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = logFont.lfItalic ? 1 : 0;
    tm.tmUnderlined = logFont.lfUnderline ? 1 : 0;
    tm.tmStruckOut = logFont.lfStrikeOut ? 1 : 0;
    // The "fixed pitch" bit is set for proportional fonts.
    tm.tmPitchAndFamily =
        static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                          FamilyBits(family, fixedPitch));
    tm.tmCharSet = logFont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : logFont.lfCharSet;
    return tm;
}

QRawFont LoadRawFont(const QString& family, const LOGFONT& logFont, int em)
{
    QFont font(family);
    font.setPixelSize(em);
    const LONG weight = logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : logFont.lfWeight;
    // QFont takes weights from 1 to 1000, while lfWeight can hold any LONG.
    font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(weight, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    // Without merging, a character the face lacks is not borrowed from another font, so glyph
    // indexes and advances belong to this one face.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid())
        raw.setPixelSize(em);
    return raw;
}

using CFontKey = std::tuple<std::string, LONG, LONG, LONG, bool, BYTE>;

// The average width a font asks for: 0 for the face's own; the sign is ignored.
LONG RequestedWidth(const LOGFONT& logFont)
{
    const LONG width = logFont.lfWidth;
    // LONG_MIN has no positive counterpart, so negating it would overflow; it counts as no
    // request.
    if (width == 0 || width == LONG_MIN)
        return 0;
    return std::min<LONG>(width < 0 ? -width : width, kMaxEm);
}

// Weights fall into two classes split at FW_SEMIBOLD, so 400 and 500 share a key. Underline,
// strike-out, escapement and character set are left out because they are applied outside the face.
// A field added here must also go into SameFaceKey, and into TextMaskKey if it changes the drawn
// glyphs.
CFontKey MakeKey(const LOGFONT& logFont)
{
    return {std::string(FaceNameOf(logFont)),
            logFont.lfHeight,
            RequestedWidth(logFont),
            logFont.lfWeight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL,
            logFont.lfItalic != 0,
            logFont.lfPitchAndFamily};
}

// A fixed average width stretches the glyphs and their advances sideways until the average
// character width is the one asked for; the height stays.
void ApplyRequestedWidth(CFontFace& face, const std::optional<CDesignMetrics>& design, LONG width)
{
    // Must run after ComputeMetrics, whose two width fields it overwrites. A request of 12 on a
    // natural average of 8 gives a stretch of 1.5, and a maximum width of 30 becomes 45. The
    // negated comparison below also turns away a NaN.
    const double natural = NaturalAverageWidth(face.raw, design, face.em);
    if (width <= 0 || !(natural > 0))
        return;
    face.stretch = width / natural;
    face.metrics.tmAveCharWidth = width;
    face.metrics.tmMaxCharWidth = RoundCoordinate(face.metrics.tmMaxCharWidth * face.stretch);
}

// Loads the face at a provisional em, reads its design tables, then corrects the em if a cell
// height was asked for. A face whose fallback fails too is still returned, with an invalid raw
// font: its advances are then 0 and RenderTextMask returns an empty mask.
std::unique_ptr<CFontFace> MakeFace(const LOGFONT& logFont)
{
    EnsureGuiApplication();
    QString family = ResolveFamily(logFont);
    // A negative height is the em itself: -20 gives 20. The limit is applied before the sign
    // changes, so the lowest LONG cannot overflow.
    const int requestedEm =
        logFont.lfHeight < 0 ? -std::max(logFont.lfHeight, -kMaxEm) : kDefaultEm;
    QRawFont raw = LoadRawFont(family, logFont, requestedEm);
    if (!raw.isValid()) {
        family = QString::fromLatin1(FallbackFace(logFont));
        raw = LoadRawFont(family, logFont, requestedEm);
    }
    const auto design = raw.isValid() ? ReadDesignMetrics(raw) : std::nullopt;
    int em = requestedEm;
    if (logFont.lfHeight > 0 && design) {
        // A positive height asks for the cell height; the em is its share of it.
        const int cell = std::min<LONG>(logFont.lfHeight, kMaxEm);
        // A cell of 18 with 2048 units per em and 2288 units of ascent and descent gives 18 * 2048
        // / 2288 = 16.1, so em 16. The lower bound of 1 keeps very small cells from giving an em
        // of 0.
        em = std::clamp(RoundCoordinate(static_cast<double>(cell) * design->unitsPerEm /
                                        (design->winAscent + design->winDescent)),
                        1, kMaxEm);
        // Has to come before ComputeMetrics, which measures advances at the raw font's current
        // size.
        raw.setPixelSize(em);
    }
    auto face = std::make_unique<CFontFace>();
    face->raw = raw;
    face->em = em;
    face->metrics = ComputeMetrics(logFont, raw, family, design, em);
    ApplyRequestedWidth(*face, design, RequestedWidth(logFont));
    return face;
}

// Whether two fonts have the same key (MakeKey) without building it.
bool SameFaceKey(const LOGFONT& a, const LOGFONT& b)
{
    // Must compare the same fields in the same way as MakeKey; a difference it missed would hand
    // out the wrong face. Names are compared byte for byte, so "arial" and "Arial" have separate
    // entries.
    return a.lfHeight == b.lfHeight && RequestedWidth(a) == RequestedWidth(b) &&
           (a.lfWeight >= FW_SEMIBOLD) == (b.lfWeight >= FW_SEMIBOLD) &&
           (a.lfItalic != 0) == (b.lfItalic != 0) && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           FaceNameOf(a) == FaceNameOf(b);
}

// The faces made so far, and the few looked up last in front of them: a drawing asks for the
// same font text after text.
struct CFaceCache {
    static constexpr std::size_t kRecent = 4;
    // Owns the faces. Each sits behind its own pointer, so adding others does not move it, and the
    // plain pointers in recent stay valid until the map is cleared.
    std::map<CFontKey, std::unique_ptr<CFontFace>> faces;
    std::array<std::pair<LOGFONT, CFontFace*>, kRecent> recent{};
    std::size_t recentCount = 0;
    // The slot written next; it wraps round, so the oldest entry is replaced.
    std::size_t nextRecent = 0;
    std::uint64_t generation = 0; // grows whenever the faces are dropped
};

CFaceCache& FaceCache()
{
    static CFaceCache s_Cache;
    return s_Cache;
}

// Looks through the recent fonts, then the map, and builds the face if neither has it. The
// reference holds until a later call finds the map full and clears it, so callers must not keep it
// across another lookup.
CFontFace& GetFace(const LOGFONT& logFont)
{
    CFaceCache& cache = FaceCache();
    // The very same font first, byte for byte, then one that differs in fields the face
    // ignores.
    for (std::size_t i = 0; i < cache.recentCount; ++i) {
        if (std::memcmp(&cache.recent[i].first, &logFont, sizeof(LOGFONT)) == 0)
            return *cache.recent[i].second;
    }
    // Catches fonts that differ in underline, escapement or bytes after the name's terminator,
    // which the byte comparison above tells apart.
    for (std::size_t i = 0; i < cache.recentCount; ++i) {
        if (SameFaceKey(cache.recent[i].first, logFont))
            return *cache.recent[i].second;
    }
    const CFontKey key = MakeKey(logFont);
    auto found = cache.faces.find(key);
    if (found == cache.faces.end()) {
        if (cache.faces.size() >= kMaxCachedFonts) {
            // The whole cache goes at once. The recent entries point into the map and must be
            // reset with it, or the loops above would follow dangling pointers; the new generation
            // makes RenderTextMask drop its masks too.
            cache.faces.clear();
            cache.recentCount = 0;
            cache.nextRecent = 0;
            ++cache.generation;
        }
        found = cache.faces.emplace(key, MakeFace(logFont)).first;
    }
    cache.recent[cache.nextRecent] = {logFont, found->second.get()};
    cache.nextRecent = (cache.nextRecent + 1) % CFaceCache::kRecent;
    cache.recentCount = std::min(cache.recentCount + 1, CFaceCache::kRecent);
    return *found->second;
}

// Maps one UTF-16 unit to one glyph. A failed lookup gives 0, the index of the missing-glyph
// shape. glyphCount is the room available on entry and the number of glyphs on return.
quint32 GlyphOf(const QRawFont& raw, char16_t unit)
{
    const QChar character(unit);
    quint32 glyph = 0;
    int glyphCount = 1;
    if (!raw.glyphIndexesForChars(&character, 1, &glyph, &glyphCount) || glyphCount != 1)
        return 0;
    return glyph;
}

int MeasureAdvance(const QRawFont& raw, quint32 glyph, double stretch)
{
    if (!raw.isValid())
        return 0;
    QPointF advance;
    if (!raw.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics))
        return 0;
    // Rounds after stretching, for each character by itself, so the width of a text is a sum of
    // whole pixels: 7.4 at a stretch of 1.5 is 11.1, so 11.
    return RoundCoordinate(advance.x() * stretch);
}

// The first call measures all 256 low codes together; other characters are measured when first met
// and kept in the map.
int GetAdvance(CFontFace& face, char16_t unit)
{
    if (!face.latinReady) {
        for (std::size_t code = 0; code < face.latinAdvances.size(); ++code) {
            face.latinAdvances[code] = MeasureAdvance(
                face.raw, GlyphOf(face.raw, static_cast<char16_t>(code)), face.stretch);
        }
        face.latinReady = true;
    }
    if (unit < face.latinAdvances.size())
        return face.latinAdvances[unit];
    const auto found = face.otherAdvances.find(unit);
    if (found != face.otherAdvances.end())
        return found->second;
    const int advance = MeasureAdvance(face.raw, GlyphOf(face.raw, unit), face.stretch);
    face.otherAdvances.emplace(unit, advance);
    return advance;
}

// Each QTransform step acts before those already there, so a point is moved by cellOffset, then
// turned, then moved to the reference. With no offset, an escapement of 900 and a reference of
// (100, 100), the point (10, 0) lands on (100, 90), straight above.
QTransform GlyphTextTransform(const LOGFONT& logFont, POINT reference, POINT cellOffset)
{
    QTransform transform;
    transform.translate(reference.x, reference.y);
    // Escapement turns counter-clockwise on the screen, whose y axis points down.
    transform.rotate(-static_cast<double>(logFont.lfEscapement % 3600) / 10.0);
    transform.translate(cellOffset.x, cellOffset.y);
    return transform;
}

} // namespace

// Names the font that was loaded, which may differ from the requested face after an alias or a
// fallback.
std::string GetResolvedFaceName(const LOGFONT& logFont)
{
    const CFontFace& face = GetFace(logFont);
    return face.raw.familyName().toStdString();
}

TEXTMETRIC GetFontTextMetrics(const LOGFONT& logFont)
{
    // Faces are shared by fonts that differ only in these fields.
    TEXTMETRIC metrics = GetFace(logFont).metrics;
    metrics.tmWeight = logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : logFont.lfWeight;
    metrics.tmItalic = logFont.lfItalic ? 1 : 0;
    metrics.tmUnderlined = logFont.lfUnderline ? 1 : 0;
    metrics.tmStruckOut = logFont.lfStrikeOut ? 1 : 0;
    metrics.tmCharSet = logFont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : logFont.lfCharSet;
    return metrics;
}

std::vector<int> GetTextAdvances(const LOGFONT& logFont, std::u16string_view text)
{
    CFontFace& face = GetFace(logFont);
    std::vector<int> advances;
    advances.reserve(text.size());
    for (const char16_t unit : text)
        advances.push_back(GetAdvance(face, unit));
    return advances;
}

// Corners run top left, top right, bottom right, bottom left as seen along the text, before any
// turn.
std::vector<POINT> GetTextCellCorners(const LOGFONT& logFont, int width, POINT reference,
                                      POINT cellOffset)
{
    const int height = GetFace(logFont).metrics.tmHeight;
    const QTransform transform = GlyphTextTransform(logFont, reference, cellOffset);
    const QPointF corners[] = {{0, 0},
                               {static_cast<double>(width), 0},
                               {static_cast<double>(width), static_cast<double>(height)},
                               {0, static_cast<double>(height)}};
    std::vector<POINT> points;
    for (const QPointF& corner : corners) {
        const QPointF mapped = transform.map(corner);
        points.push_back({RoundCoordinate(mapped.x()), RoundCoordinate(mapped.y())});
    }
    return points;
}

namespace {

// The part of the device a text's glyphs may reach: its cell with a margin of one cell height
// around it, which holds every glyph's ink, overhangs, underline and strike-out included.
QRectF TextReach(const CFontFace& face, const QTransform& transform, int width)
{
    const int margin = face.metrics.tmHeight;
    const QRectF cell(-margin, -margin, width + 2.0 * margin, face.metrics.tmHeight + 2.0 * margin);
    // For turned text this is the upright box around the turned rectangle, so it is larger than
    // the cell.
    return transform.mapRect(cell);
}

// Lays out the glyphs, draws them without antialiasing into a temporary image cut to the limit,
// then copies the image into a mask of one byte per pixel. An empty mask comes back when nothing
// of the text's reach lies within the limit or the image cannot be allocated.
CCoverageMask DrawTextMask(const LOGFONT& logFont, CFontFace& face, std::u16string_view text,
                           POINT reference, POINT cellOffset, const RECT& limit)
{
    CCoverageMask mask;

    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(text.size()));
    positions.reserve(static_cast<qsizetype>(text.size()));
    int x = 0;
    for (const char16_t unit : text) {
        glyphs.push_back(GlyphOf(face.raw, unit));
        // In the glyphs' own units, before the sideways stretch.
        positions.push_back(QPointF(x / face.stretch, face.metrics.tmAscent));
        // Positions advance by the same rounded, stretched widths that GetTextAdvances reports, so
        // drawing and measuring agree.
        x += GetAdvance(face, unit);
    }

    const QTransform transform = GlyphTextTransform(logFont, reference, cellOffset);
    const QRectF reach = TextReach(face, transform, x);
    RECT bounds{std::max<LONG>(FloorCoordinate(reach.left()), limit.left),
                std::max<LONG>(FloorCoordinate(reach.top()), limit.top),
                std::min<LONG>(CeilCoordinate(reach.right()), limit.right),
                std::min<LONG>(CeilCoordinate(reach.bottom()), limit.bottom)};
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return mask;

    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return mask;
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.translate(-bounds.left, -bounds.top);
        // Combined with the translation above, a point is stretched first, then placed and turned,
        // then shifted so that the corner of the bounds falls on pixel (0, 0). The stretch must
        // come first to run along the text and not along the screen.
        painter.setTransform(QTransform::fromScale(face.stretch, 1.0) * transform, true);
        painter.setPen(QColor(255, 255, 255));
        QGlyphRun run;
        run.setRawFont(face.raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        // The lines go under and through the run itself, as wide as its advance: the toolkit's
        // own decoration of a glyph run lands away from the run.
        const qreal thickness = std::max<qreal>(1.0, std::round(face.raw.lineThickness()));
        // Divided by the stretch because the painter multiplies it back in: 12 pixels at 1.5 are 8
        // units here.
        const qreal runWidth = x / face.stretch;
        const qreal baseline = face.metrics.tmAscent;
        if (logFont.lfUnderline != 0) {
            // Starts the line at least one pixel below the baseline and, when the descent is 2 or
            // more, at least one above the cell's bottom. The inner maximum keeps the upper bound
            // from falling below the lower one, which std::clamp requires.
            const qreal below = std::clamp<qreal>(std::round(face.raw.underlinePosition()), 1.0,
                                                  std::max(1, face.metrics.tmDescent - 1));
            painter.fillRect(QRectF(0, baseline + below, runWidth, thickness), Qt::white);
        }
        if (logFont.lfStrikeOut != 0) {
            // Centres the line on half the x-height: 8 and a thickness of 1 give 4.5, so the line
            // starts 5 above the baseline.
            const qreal above = std::round(face.raw.xHeight() / 2.0 + thickness / 2.0);
            painter.fillRect(QRectF(0, baseline - std::max<qreal>(above, 1.0), runWidth, thickness),
                             Qt::white);
        }
    }

    mask.bounds = bounds;
    mask.covered.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Starts inside out, so the first covered pixel sets all four sides; if none is covered, right
    // stays 0 and the ink is left unset below.
    RECT ink{width, height, 0, 0};
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        BYTE* covered = mask.covered.data() + static_cast<std::size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            if (qAlpha(pixels[column]) < 128)
                continue;
            covered[column] = 1;
            ink = {std::min<LONG>(ink.left, column), std::min<LONG>(ink.top, row),
                   std::max<LONG>(ink.right, column + 1), std::max<LONG>(ink.bottom, row + 1)};
        }
    }
    if (ink.right > ink.left)
        mask.ink = {bounds.left + ink.left, bounds.top + ink.top, bounds.left + ink.right,
                    bounds.top + ink.bottom};
    return mask;
}

// Masks of level texts, their rectangles taken from the reference point. A level text's
// transform only moves by whole pixels, so the glyphs of a text drawn anywhere its reach is not
// cut by the limit are the kept mask moved to its reference point. A drawing repeats its
// labels, and a repaint draws the same texts again.
struct CTextMaskCache {
    // Limits on the counted bytes: 32 MiB for all masks together, and 1 MiB for a single one.
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
    static constexpr std::size_t kMaxMaskBytes = std::size_t{1} << 20;
    std::unordered_map<std::string, CCoverageMask> masks;
    // Counts pixels and keys of the stored masks, so it has to be reset whenever masks is cleared.
    std::size_t bytes = 0;
    std::uint64_t generation = 0; // of the faces the masks were drawn with
};

CTextMaskCache& TextMaskCache()
{
    static CTextMaskCache s_Cache;
    return s_Cache;
}

// What a mask depends on besides the text's place: the face, the lines and the cell offset.
std::string TextMaskKey(const LOGFONT& logFont, std::u16string_view text, POINT cellOffset)
{
    const std::string_view name = FaceNameOf(logFont);
    // Escapement is missing because turned texts do not reach the cache, and the reference point
    // because masks are stored relative to it.
    const std::array<LONG, 9> fields{logFont.lfHeight,
                                     RequestedWidth(logFont),
                                     logFont.lfWeight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL,
                                     logFont.lfItalic != 0,
                                     logFont.lfPitchAndFamily,
                                     logFont.lfUnderline != 0,
                                     logFont.lfStrikeOut != 0,
                                     cellOffset.x,
                                     cellOffset.y};
    std::string key;
    key.reserve(sizeof(fields) + name.size() + 1 + text.size() * sizeof(char16_t));
    key.append(reinterpret_cast<const char*>(fields.data()), sizeof(fields));
    key.append(name);
    // The name cannot contain a zero byte, so this marks where it ends and the text begins;
    // without it, different pairs of name and text could form the same key.
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return key;
}

// Shifts the rectangles and copies the pixels unchanged. An empty ink rectangle is not shifted, so
// a text without ink, such as spaces, keeps the default one.
CCoverageMask MovedMask(const CCoverageMask& mask, LONG dx, LONG dy)
{
    CCoverageMask moved;
    moved.bounds = {mask.bounds.left + dx, mask.bounds.top + dy, mask.bounds.right + dx,
                    mask.bounds.bottom + dy};
    moved.covered = mask.covered;
    if (mask.ink.right > mask.ink.left)
        moved.ink = {mask.ink.left + dx, mask.ink.top + dy, mask.ink.right + dx,
                     mask.ink.bottom + dy};
    return moved;
}

} // namespace

// Draws directly when the text is turned, far away or cut by the limit, and otherwise goes through
// the mask cache. The result is a copy, so it stays valid when the cache is cleared.
CCoverageMask RenderTextMask(const LOGFONT& logFont, std::u16string_view text, POINT reference,
                             POINT cellOffset, const RECT& limit)
{
    CFontFace& face = GetFace(logFont);
    if (text.empty() || !face.raw.isValid())
        return {};
    // Far coordinates could overflow when moved; turned texts land on fractions of pixels.
    constexpr LONG kFar = LONG{1} << 24;
    // The remainder makes full turns count as level: 3600 can use the cache, 900 cannot.
    if (logFont.lfEscapement % 3600 != 0 || std::abs(reference.x) > kFar ||
        std::abs(reference.y) > kFar || std::abs(cellOffset.x) > kFar ||
        std::abs(cellOffset.y) > kFar)
        return DrawTextMask(logFont, face, text, reference, cellOffset, limit);
    int width = 0;
    for (const char16_t unit : text)
        width += GetAdvance(face, unit);
    const QRectF reach = TextReach(face, GlyphTextTransform(logFont, reference, cellOffset), width);
    // A mask cut by this limit would lack pixels when reused elsewhere, so a text that may be cut
    // is drawn for this call and not stored.
    if (reach.left() < limit.left || reach.top() < limit.top || reach.right() > limit.right ||
        reach.bottom() > limit.bottom)
        return DrawTextMask(logFont, face, text, reference, cellOffset, limit);

    CTextMaskCache& cache = TextMaskCache();
    // Checked after GetFace, which may itself have just dropped the faces.
    if (cache.generation != FaceCache().generation) {
        cache.masks.clear();
        cache.bytes = 0;
        cache.generation = FaceCache().generation;
    }
    std::string key = TextMaskKey(logFont, text, cellOffset);
    if (const auto found = cache.masks.find(key); found != cache.masks.end())
        return MovedMask(found->second, reference.x, reference.y);
    CCoverageMask mask = DrawTextMask(logFont, face, text, reference, cellOffset, limit);
    // A mask too large to keep is still returned; storing it would push out many small labels.
    const std::size_t bytes = mask.covered.size() + key.size();
    if (bytes > CTextMaskCache::kMaxMaskBytes)
        return mask;
    // Clears everything instead of seeking the oldest entry, then stores the new mask in the empty
    // cache.
    if (cache.bytes + bytes > CTextMaskCache::kMaxBytes) {
        cache.masks.clear();
        cache.bytes = 0;
    }
    cache.bytes += bytes;
    // Stored relative to the reference point: a left edge of 105 drawn at 100 is kept as 5, and a
    // later hit at 300 returns 305.
    cache.masks.emplace(std::move(key), MovedMask(mask, -reference.x, -reference.y));
    return mask;
}

// Leaves the faces and the generation alone, so later texts are drawn again with the same faces.
void ForgetTextMasks()
{
    TextMaskCache().masks.clear();
    TextMaskCache().bytes = 0;
}

std::size_t GetTextMaskCount()
{
    return TextMaskCache().masks.size();
}
