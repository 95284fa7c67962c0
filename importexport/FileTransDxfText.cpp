// TEXT and MTEXT of the DXF reader: their parsers, the decoding of their
// text, the records handed to the text outline library and the outline
// words turned into text objects of Bezier outlines.
#include "FileTransDxf.h"

#include "model/DocData.h"
#include "model/DocDataBezier.h"
#include "model/DocDataChar.h"
#include "model/DocState.h"
#include "model/NodeList.h"
#include "platform/CodePage.h"
#include "platform/NumText.h"
#include "settings/SoftwareSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
// Texts are kept to 255 bytes.
constexpr std::size_t kMaxText = 255;
// The library's working space: x' = x * 10 + 20000, y' = 20000 - y * 10.
constexpr double kSpaceOrigin = 20000.0;
constexpr double kSpaceScale = 10.0;
// A closed outline whose last anchor lies this near its first point (in x
// and in y) ends on it exactly.
constexpr double kCloseTol = 0.1;

// Copies into a field of `size` bytes, terminated, never cutting a
// character.
void CopyField(char* field, std::size_t size, std::string_view value)
{
    // CutBytes keeps at most size - 1 bytes so the terminator always fits; the field must
    // therefore be at least one byte long.
    const std::string_view cut = CFileTransDxf::CutBytes(value, size - 1);
    // The copy is skipped for an empty value, so no pointer of an empty view reaches memcpy.
    if (!cut.empty())
        std::memcpy(field, cut.data(), cut.size());
    // The terminator goes right after the kept bytes, so a value longer than the field ends early
    // on a whole character.
    field[cut.size()] = '\0';
}

// Maps one hex digit of either case to 0 to 15, and anything else to -1 so that callers can reject
// it.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The value of the four hex digits at `at`, or -1 when there are not four.
int FourHex(const std::u16string& s, std::size_t at)
{
    // The value needs all four digits before the end: for "00B0" at 0 this gives 0xB0, and a
    // string ending after "00B" gives -1.
    if (at + 4 > s.size())
        return -1;
    int v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0)
            return -1;
        // Digits are read most significant first, so "2300" builds 2, 0x23, 0x230 and then 0x2300.
        v = v * 16 + d;
    }
    return v;
}

// The diameter sign the code page can carry: U+2300, else the letter O with
// stroke that drawings write for it, else the capital phi of the Chinese
// code pages; '?' in none.
char16_t DiameterSign()
{
    // The candidates are tried in this order, and the first one that the code page turns into
    // something other than "?" wins.
    for (const char16_t c : {u'\u2300', u'\u00D8', u'\u03A6'}) {
        if (plat::WideToCodePage(std::u16string(1, c)) != "?")
            return c;
    }
    return u'\u2300';
}

// Frees the words of the library when the conversion ends, however it ends.
struct WordListGuard {
    CMWordList& words;
    ~WordListGuard() { g_DelWordList(&words); }
};

} // namespace

// Decodes a text value in three passes over wide characters: the %% control codes, then \U+XXXX
// escapes, then \M+ double-byte escapes. Each pass reads only what the pass before it left, and
// the result goes back to the code page, cut to maxBytes.
std::string CFileTransDxf::DecodeText(std::string_view value, std::size_t maxBytes)
{
    const std::u16string raw = plat::CodePageToWide(value);
    // The control codes: %%d degree, %%p plus-minus, %%c diameter, %%% a
    // percent sign; %%u and %%o (underline, overline) draw nothing here.
    std::u16string wide;
    wide.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        // A control code needs two percent signs and one character after them. For example "50%%d"
        // becomes "50°", and a lone "%%" at the end is copied as it stands.
        if (raw[i] == u'%' && i + 2 < raw.size() && raw[i + 1] == u'%') {
            const char16_t c = raw[i + 2];
            const char16_t code = c == u'd' || c == u'D'   ? u'\u00B0'
                                  : c == u'p' || c == u'P' ? u'\u00B1'
                                  : c == u'c' || c == u'C' ? DiameterSign()
                                  : c == u'%'              ? u'%'
                                                           : u'\0';
            // An unknown code such as "%%x" falls through, so its first percent sign is copied and
            // scanning goes on at the second one, leaving "%%x" unchanged.
            if (code != u'\0' || c == u'u' || c == u'U' || c == u'o' || c == u'O') {
                if (code != u'\0')
                    wide += code;
                // All three characters of a known code are consumed, including %%u and %%o, which
                // add nothing.
                i += 3;
                continue;
            }
        }
        // Any character outside a recognised code is copied one at a time.
        wide += raw[i++];
    }
    std::u16string unicode;
    unicode.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size();) {
        // This pass runs on the output of the %% pass, so a "\U+" built by that pass is decoded
        // here too.
        if (wide[i] == u'\\' && i + 2 < wide.size() && wide[i + 1] == u'U' && wide[i + 2] == u'+') {
            const int code = FourHex(wide, i + 3);
            if (code >= 0) {
                // Four hex digits always fit in one char16_t, so the escape becomes a single
                // character.
                unicode += static_cast<char16_t>(code);
                // The seven characters "\U+" and the four digits are consumed; a malformed escape
                // is copied verbatim by the line below.
                i += 7;
                continue;
            }
        }
        unicode += wide[i++];
    }
    std::u16string out;
    out.reserve(unicode.size());
    for (std::size_t i = 0; i < unicode.size();) {
        // The form is "\M+" followed by one character that is skipped and four hex digits, which
        // is why the digits are read at i + 4 and eight characters are consumed.
        if (unicode[i] == u'\\' && i + 3 < unicode.size() && unicode[i + 1] == u'M' && unicode[i + 2] == u'+') {
            const int code = FourHex(unicode, i + 4);
            if (code >= 0) {
                // A double-byte character of the code page.
                std::string bytes;
                // A high byte of zero is left out. For example "\M+1ABCD" gives the bytes 0xAB
                // 0xCD, while a value below 0x100 gives one byte.
                if ((code >> 8) != 0)
                    bytes += static_cast<char>(code >> 8);
                bytes += static_cast<char>(code & 0xFF);
                out += plat::CodePageToWide(bytes);
                i += 8;
                continue;
            }
        }
        out += unicode[i++];
    }
    // A character 0 ends the text, as it ends the library's string.
    const std::size_t nul = out.find(u'\0');
    if (nul != std::u16string::npos)
        out.resize(nul);
    // The decoded text goes back to the code page, and WideToCodePageCut keeps it within maxBytes.
    return plat::WideToCodePageCut(out, maxBytes);
}

namespace {

using dxfvalue::Num;

// Group 1 text of both entities is decoded here and held to 255 bytes, the size of the library's
// text field.
std::string Decoded(std::string_view v) { return CFileTransDxf::DecodeText(v, kMaxText); }

// No group of a text is scaled.
constexpr DxfGroupTable kTextGroups(
    DxfPoint<DXFTEXT, &DXFTEXT::m_at, Num>(10), DxfField<DXFTEXT, &DXFTEXT::m_height, Num>(40),
    DxfField<DXFTEXT, &DXFTEXT::m_rotation, Num>(50),
    DxfMarked<DXFTEXT, &DXFTEXT::m_width_factor, Num, &DXFTEXT::m_bWidthRead>(41),
    DxfCustom<DXFTEXT>(11,
                       [](DXFTEXT& r, std::string_view v) {
                           // Only group 11 marks the alignment point as read, so a Y or Z value
                           // without an X does not count as an alignment.
                           r.m_align.x = Num(v);
                           r.m_bAlignRead = true;
                       }),
    DxfCustom<DXFTEXT>(21, [](DXFTEXT& r, std::string_view v) { r.m_align.y = Num(v); }),
    DxfCustom<DXFTEXT>(31, [](DXFTEXT& r, std::string_view v) { r.m_align.z = Num(v); }),
    DxfField<DXFTEXT, &DXFTEXT::m_hjust, dxfvalue::Byte>(72), DxfField<DXFTEXT, &DXFTEXT::m_vjust, dxfvalue::Byte>(73),
    DxfField<DXFTEXT, &DXFTEXT::m_style, dxfvalue::Raw>(7), DxfField<DXFTEXT, &DXFTEXT::m_text, Decoded>(1));

constexpr DxfGroupTable kMTextGroups(
    DxfPoint<DXFMTEXT, &DXFMTEXT::m_at, Num>(10),
    DxfCustom<DXFMTEXT>(11,
                        [](DXFMTEXT& r, std::string_view v) {
                            // An MTEXT's rotation is taken from its direction only when both this
                            // flag and the Y flag below are set.
                            r.m_direction.x = Num(v);
                            r.m_bDirX = true;
                        }),
    DxfCustom<DXFMTEXT>(21,
                        [](DXFMTEXT& r, std::string_view v) {
                            r.m_direction.y = Num(v);
                            r.m_bDirY = true;
                        }),
    DxfCustom<DXFMTEXT>(31, [](DXFMTEXT& r, std::string_view v) { r.m_direction.z = Num(v); }),
    DxfField<DXFMTEXT, &DXFMTEXT::m_height, Num>(40), DxfField<DXFMTEXT, &DXFMTEXT::m_ref_width, Num>(41),
    DxfField<DXFMTEXT, &DXFMTEXT::m_attach, dxfvalue::Int>(71),
    DxfField<DXFMTEXT, &DXFMTEXT::m_drawing, dxfvalue::Int>(72),
    DxfField<DXFMTEXT, &DXFMTEXT::m_style, dxfvalue::Raw>(7),
    DxfMarked<DXFMTEXT, &DXFMTEXT::m_rotation, dxfvalue::Angle, &DXFMTEXT::m_bRotationRead>(50),
    DxfField<DXFMTEXT, &DXFMTEXT::m_text, Decoded>(1),
    // Long texts come in pieces; each one is appended.
    DxfCustom<DXFMTEXT>(3,
                        [](DXFMTEXT& r, std::string_view v) {
                            // Group 3 pieces are appended without decoding, and the whole running
                            // text is cut again to kMaxLine after each piece.
                            std::string more = r.m_more;
                            more += v;
                            r.m_more = CFileTransDxf::CutBytes(more, CFileTransDxf::kMaxLine);
                        }),
    DxfField<DXFMTEXT, &DXFMTEXT::m_g42, Num>(42), DxfField<DXFMTEXT, &DXFMTEXT::m_g43, Num>(43),
    DxfMarked<DXFMTEXT, &DXFMTEXT::m_line_spacing, Num, &DXFMTEXT::m_bSpacingRead>(44),
    DxfField<DXFMTEXT, &DXFMTEXT::m_bg_color, dxfvalue::Int>(63), DxfField<DXFMTEXT, &DXFMTEXT::m_g1040, Num>(1040));

} // namespace

void CFileTransDxf::ParseText(DXFFILE& f, DXFENTITY& e)
{
    // The record is reset first so that no group of an earlier TEXT carries over into this one.
    m_data.m_text = DXFTEXT{};
    ParseGroups(f, e, DXF_TEXT, m_data.m_text, kTextGroups);
}

// Without a rotation of its own, an MTEXT turns by its direction.
void CFileTransDxf::ParseMText(DXFFILE& f, DXFENTITY& e)
{
    // The parse writes into the reader's shared m_mtext record, which ConvertMText reads later.
    DXFMTEXT& r = m_data.m_mtext;
    r = DXFMTEXT{};
    ParseGroups(f, e, DXF_MTEXT, r, kMTextGroups);
    // A group 50 angle wins over the direction; with neither, the rotation is 0.
    if (!r.m_bRotationRead)
        r.m_rotation = r.m_bDirX && r.m_bDirY ? VectorAngle(r.m_direction.x, r.m_direction.y) : 0.0;
}

// Fills the library's TEXT record from the parsed entity. Font files and the fallback width factor
// come from the reader's m_style, not from the record itself.
void CFileTransDxf::BuildTextRecord(const DXFENTITY& entity, const DXFTEXT& rec, Text& out) const
{
    // Starting from a value-initialised record leaves every field not set below at its default.
    out = Text{};
    out.m_x = rec.m_at.x;
    out.m_y = rec.m_at.y;
    CopyField(out.m_text, kMaxText + 1, rec.m_text);
    CopyField(out.m_style, sizeof out.m_style, rec.m_style);
    CopyField(out.m_font_file, sizeof out.m_font_file, m_style.m_font_file);
    CopyField(out.m_bigfont_file, sizeof out.m_bigfont_file, m_style.m_bigfont_file);
    out.m_height = rec.m_height;
    // Group 50 is in degrees and the library takes radians. For justifications 3 and 5 the angle
    // is replaced just below by the direction from the insertion point to the alignment point.
    out.m_angle = rec.m_rotation * kDegToRad;
    // Aligned and fitted texts run from the insertion point to the
    // alignment point.
    if ((rec.m_hjust == 3 || rec.m_hjust == 5) && rec.m_bAlignRead)
        out.m_angle = std::atan2(rec.m_align.y - rec.m_at.y, rec.m_align.x - rec.m_at.x);
    // The entity's own factor, else the style's, else 1.
    if (rec.m_bWidthRead && rec.m_width_factor > 0.0)
        out.m_width_factor = rec.m_width_factor;
    else if (m_style.m_width_factor > 0.0)
        out.m_width_factor = m_style.m_width_factor;
    else
        out.m_width_factor = 1.0;
    CopyField(out.m_layer, sizeof out.m_layer, entity.m_layer);
    CopyField(out.m_linetype, sizeof out.m_linetype, entity.m_linetype);
    out.m_color = entity.m_nColor;
    out.m_common = entity.m_dThickness;
    out.m_linetype_scale = entity.m_dLinetypeScale;
}

// Fills the library's MTEXT record. The style's height, width factor and oblique value go into
// m_style_values, and the direction, groups 42 and 43 and the rotation go into m_geometry, in that
// order.
void CFileTransDxf::BuildMTextRecord(const DXFENTITY& entity, const DXFMTEXT& rec, MText& out) const
{
    out = MText{};
    CopyField(out.m_font_file, sizeof out.m_font_file, m_style.m_font_file);
    CopyField(out.m_bigfont_file, sizeof out.m_bigfont_file, m_style.m_bigfont_file);
    out.m_style_values[0] = m_style.m_last_height;
    out.m_style_values[1] = m_style.m_width_factor;
    out.m_style_values[2] = m_style.m_oblique;
    CopyField(out.m_layer, sizeof out.m_layer, entity.m_layer);
    CopyField(out.m_linetype, sizeof out.m_linetype, entity.m_linetype);
    out.m_color = entity.m_nColor;
    out.m_x = rec.m_at.x;
    out.m_y = rec.m_at.y;
    out.m_height = rec.m_height;
    out.m_ref_width = rec.m_ref_width;
    out.m_angle = rec.m_g1040;
    out.m_attach = rec.m_attach;
    out.m_direction = rec.m_drawing;
    CopyField(out.m_text, kMaxText + 1, rec.m_text);
    CopyField(out.m_text_more, sizeof out.m_text_more, rec.m_more);
    CopyField(out.m_style, sizeof out.m_style, rec.m_style);
    out.m_geometry[0] = rec.m_direction.x;
    out.m_geometry[1] = rec.m_direction.y;
    out.m_geometry[2] = rec.m_g42;
    out.m_geometry[3] = rec.m_g43;
    out.m_geometry[4] = rec.m_rotation;
    out.m_bg_color = rec.m_bg_color;
    // The library divides by the spacing factor's lines; a missing one is 1.
    out.m_line_spacing = rec.m_bSpacingRead && rec.m_line_spacing > 0.0 ? rec.m_line_spacing : 1.0;
}

double CFileTransDxf::MapOutlinePoint(double v, bool isY) const
{
    const double mapped = (v - kSpaceOrigin) * 100.0 * m_dUnit;
    return isY ? -mapped : mapped;
}

// Builds the library record, rejects one with a non-finite position, height, angle or width
// factor, then gets the outline words, justifies them and turns them into objects.
CFileTransDxf::Chain CFileTransDxf::ConvertText(const DXFENTITY& e, DOCCONTEXT* ctx)
{
    const DXFTEXT& rec = m_data.m_text;
    Text text;
    BuildTextRecord(e, rec, text);
    if (!std::isfinite(text.m_x) || !std::isfinite(text.m_y) || !std::isfinite(text.m_height) ||
        !std::isfinite(text.m_angle) || !std::isfinite(text.m_width_factor))
        return {};
    CMWordList words;
    // The guard frees the words on every path out, including an exception thrown by
    // WordsToObjects.
    const WordListGuard guard{words};
    g_GetTextOutlineInfo(text, words);
    // Justification must come before the conversion because it moves points in the library's
    // working space.
    JustifyText(rec, text.m_angle, words);
    return WordsToObjects(words, PaletteIndexOf(e, ctx), ctx);
}

// Works like ConvertText but without justification: the MTEXT record carries its attachment to the
// library instead.
CFileTransDxf::Chain CFileTransDxf::ConvertMText(const DXFENTITY& e, DOCCONTEXT* ctx)
{
    const DXFMTEXT& rec = m_data.m_mtext;
    MText text;
    BuildMTextRecord(e, rec, text);
    if (!std::isfinite(text.m_x) || !std::isfinite(text.m_y) || !std::isfinite(text.m_height) ||
        !std::isfinite(text.m_ref_width) || !std::isfinite(text.m_geometry[4]) ||
        !std::isfinite(text.m_line_spacing))
        return {};
    CMWordList words;
    const WordListGuard guard{words};
    g_GetMTextOutlineInfo(text, words);
    return WordsToObjects(words, PaletteIndexOf(e, ctx), ctx);
}

// The library draws from the insertion point along the baseline. A text
// justified otherwise is moved so that its justification point (measured on
// its outlines across and along the baseline, or its height for the
// vertical middle and top) lands on the alignment point; aligned and fitted
// texts are stretched to end on it.
void CFileTransDxf::JustifyText(const DXFTEXT& rec, double angle, CMWordList& words) const
{
    // DXF horizontal codes above 5 (fit) and vertical codes above 3 (top) are treated as 0, so
    // only left-and-baseline text is left where it is.
    const int h = rec.m_hjust <= 5 ? rec.m_hjust : 0;
    const int v = rec.m_vjust <= 3 ? rec.m_vjust : 0;
    if (h == 0 && v == 0)
        return;
    const double ix = rec.m_at.x, iy = rec.m_at.y;
    // Without an alignment point the insertion point serves as the target, so only the text's own
    // extents move it.
    const double ax = rec.m_bAlignRead ? rec.m_align.x : ix;
    const double ay = rec.m_bAlignRead ? rec.m_align.y : iy;
    if (!std::isfinite(ax) || !std::isfinite(ay))
        return;
    const double ux = std::cos(angle), uy = std::sin(angle);
    // Each point is moved from the working space to drawing units, handed to fn, and written back.
    // For example x' = 20100 becomes x = 10, and an unchanged point comes back the same.
    auto eachPoint = [&](auto fn) {
        for (CMWord* word : words) {
            for (COutLine* line : word->m_lines) {
                for (CSuPoint& p : line->m_points) {
                    double x = (p.m_x - kSpaceOrigin) / kSpaceScale;
                    double y = (kSpaceOrigin - p.m_y) / kSpaceScale;
                    fn(x, y);
                    p.m_x = x * kSpaceScale + kSpaceOrigin;
                    p.m_y = kSpaceOrigin - y * kSpaceScale;
                }
            }
        }
    };
    // Extents along (u) and across (v) the baseline, from the insertion point.
    double umin = HUGE_VAL, umax = -HUGE_VAL, vmin = HUGE_VAL, vmax = -HUGE_VAL;
    // du and dv are the point's offset from the insertion point, projected on the baseline
    // direction and on its perpendicular.
    eachPoint([&](double& x, double& y) {
        const double du = (x - ix) * ux + (y - iy) * uy;
        const double dv = -(x - ix) * uy + (y - iy) * ux;
        umin = std::min(umin, du);
        umax = std::max(umax, du);
        vmin = std::min(vmin, dv);
        vmax = std::max(vmax, dv);
    });
    // This catches words with no points at all, where umin is still HUGE_VAL, and any non-finite
    // extent.
    if (!(umin <= umax) || !std::isfinite(umax - umin) || !std::isfinite(vmax - vmin))
        return;

    if (h == 3 || h == 5) {
        if (!rec.m_bAlignRead || !(umax > 0.0))
            return;
        // The stretch makes the far end of the outlines reach the alignment point. For example, a
        // distance of 50 with umax 25 gives s = 2.
        const double s = std::hypot(ax - ix, ay - iy) / umax;
        // Aligned text (3) grows across the baseline by the same factor and keeps its proportions;
        // fitted text (5) keeps its height.
        const double sv = h == 3 ? s : 1.0;
        eachPoint([&](double& x, double& y) {
            const double du = ((x - ix) * ux + (y - iy) * uy) * s;
            const double dv = (-(x - ix) * uy + (y - iy) * ux) * sv;
            // The scaled offsets are turned back into x and y around the insertion point along the
            // same axes.
            x = ix + du * ux - dv * uy;
            y = iy + du * uy + dv * ux;
        });
        return;
    }
    double refU = 0.0, refV = 0.0;
    // Center (1) and middle (4) use the middle of the extents along the baseline; right (2) uses
    // its far end.
    if (h == 1 || h == 4)
        refU = (umin + umax) / 2.0;
    else if (h == 2)
        refU = umax;
    // Middle (4) also centres across the baseline and overrides the vertical code. Bottom uses the
    // lowest outline point, while middle and top use the nominal height rather than the outlines.
    if (h == 4)
        refV = (vmin + vmax) / 2.0;
    else if (v == 1)
        refV = vmin;
    else if (v == 2)
        refV = rec.m_height / 2.0;
    else if (v == 3)
        refV = rec.m_height;
    // The shift carries the reference point onto the alignment point. For example, right-justified
    // text at angle 0 with umax 30, inserted at (0,0) and aligned at (100,0), moves by dx = 70.
    const double dx = ax - (ix + refU * ux - refV * uy);
    const double dy = ay - (iy + refU * uy + refV * ux);
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    eachPoint([&](double& x, double& y) {
        x += dx;
        y += dy;
    });
}

// One text object per word with outlines; each contour becomes a Bezier
// path: a point of kind 6 starts a cubic piece (it and the next point are
// the controls, the one after the end), kinds 0 and 5 end a straight piece.
CFileTransDxf::Chain CFileTransDxf::WordsToObjects(const CMWordList& words, std::uint32_t layer,
                                                    DOCCONTEXT* ctx) const
{
    // Every curve and text object made here gets this palette colour and the same layer index.
    const std::uint32_t colour = CDocData::SettingsOf(ctx).m_palette[layer];
    Chain result{};
    for (const CMWord* word : words) {
        Chain curves{};
        for (const COutLine* line : word->m_lines) {
            const std::vector<CSuPoint>& pts = line->m_points;
            const std::size_t count = pts.size();
            // A contour with fewer than two points is skipped.
            if (count < 2)
                continue;
            auto px = [&](std::size_t i) { return MapOutlinePoint(pts[i].m_x, false); };
            auto py = [&](std::size_t i) { return MapOutlinePoint(pts[i].m_y, true); };
            DOCNODE* head = nullptr;
            DOCNODE* tail = nullptr;
            // Nodes are chained at the tail, and head keeps the first node for the Bezier object.
            auto add = [&](double x, double y, std::uint8_t kind) {
                tail = AppendNode(tail, x, y, kind);
                if (head == nullptr)
                    head = tail;
            };
            // A straight point becomes an anchor whose two controls lie on it.
            auto addTriple = [&](std::size_t i) {
                add(px(i), py(i), NODE_CONTROL_IN);
                add(px(i), py(i), NODE_ANCHOR);
                add(px(i), py(i), NODE_CONTROL_OUT);
            };
            // Removes the collapsed out-control that the last anchor got, so a cubic piece can put
            // its real control there. The tail != head test keeps a single node in place, and it
            // is also why prev is never null here.
            auto dropTrailingOut = [&] {
                if (tail != nullptr && tail != head && tail->m_nKind == NODE_CONTROL_OUT) {
                    DOCNODE* prev = tail->m_pPrev;
                    prev->m_pNext = nullptr;
                    delete tail;
                    tail = prev;
                }
            };

            // The first point gets no in-control; a closed contour is joined back to it below.
            add(px(0), py(0), NODE_ANCHOR);
            add(px(0), py(0), NODE_CONTROL_OUT);
            std::size_t cur = 0;
            while (cur + 1 < count) {
                const std::size_t p1 = cur + 1;
                // Each point's kind is the kind that follows the current anchor.
                const std::uint8_t kind = pts[p1].m_kind;
                if (kind == kSuPointCubicControl) {
                    const std::size_t c2 = p1 + 1;
                    // A cubic piece cut short after its first control is written as straight
                    // points, and the contour stops there.
                    if (c2 >= count) {
                        addTriple(cur);
                        addTriple(p1);
                        break;
                    }
                    std::size_t end = c2 + 1;
                    // On an open contour a piece missing its end point is written as straight
                    // points. On a closed one it ends on the first point.
                    if (end >= count) {
                        if (line->m_closed == 0) {
                            addTriple(cur);
                            addTriple(p1);
                            addTriple(c2);
                            break;
                        }
                        end = 0;
                    }
                    dropTrailingOut();
                    add(px(p1), py(p1), NODE_CONTROL_OUT);
                    add(px(c2), py(c2), NODE_CONTROL_IN);
                    add(px(end), py(end), NODE_ANCHOR);
                    add(px(end), py(end), NODE_CONTROL_OUT);
                    // A piece that wraps around to the first point has closed the contour, so the
                    // walk stops.
                    if (end == 0)
                        break;
                    cur = end;
                } else if (kind == kSuPointPlain || kind == kSuPointSegmentEnd) {
                    addTriple(p1);
                    cur = p1;
                } else {
                    // Any other kind skips this point, and the point after it becomes the current
                    // one without being added.
                    cur = p1 + 1;
                }
            }
            // The final anchor keeps no trailing out-control.
            dropTrailingOut();
            if (line->m_closed != 0) {
                const double fx = px(0), fy = py(0);
                DOCNODE* last = tail;
                // Searches back past control nodes to the last anchor of the contour.
                while (last != nullptr && last->m_nKind != NODE_ANCHOR)
                    last = last->m_pPrev;
                // An anchor within kCloseTol of the start on both axes snaps onto it. For example,
                // (5.05, 3) closes on (5, 3); anything farther gets a straight closing piece back
                // to the start.
                if (last != nullptr && std::fabs(last->m_x - fx) <= kCloseTol && std::fabs(last->m_y - fy) <= kCloseTol) {
                    last->m_x = fx;
                    last->m_y = fy;
                } else if (last != nullptr) {
                    add(last->m_x, last->m_y, NODE_CONTROL_OUT);
                    add(fx, fy, NODE_CONTROL_IN);
                    add(fx, fy, NODE_ANCHOR);
                }
            }
            // Any node with a non-finite coordinate drops the whole contour, and its node list is
            // freed.
            bool finite = true;
            ForEachNode(head, [&](DOCNODE& n) { finite = finite && std::isfinite(n.m_x) && std::isfinite(n.m_y); });
            if (!finite) {
                CDocState::FreeNodeList(head);
                continue;
            }
            CDocData* curve = new CDocDataBezier(head, true, ctx);
            curve->m_nLayer = static_cast<std::int32_t>(layer);
            curve->m_nColor = colour;
            Append(curves, {curve, curve});
        }
        // A word whose contours were all dropped or skipped makes no text object.
        if (curves.first == nullptr)
            continue;
        // The word's curves become the children of one text object, chained in contour order.
        CDocData* text = new CDocDataChar(curves.first, true, ctx);
        text->m_nLayer = static_cast<std::int32_t>(layer);
        text->m_nColor = colour;
        Append(result, {text, text});
    }
    return result;
}
