#include "FileTransPlt.h"

#include "model/CurveGeometry.h"
#include "model/DocContext.h"
#include "model/DocData.h"
#include "model/DocDataBitmap.h"
#include "model/DocListNode.h"
#include "model/DocState.h"
#include "model/NodeList.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/NumText.h"
#include "platform/Prompt.h"
#include "platform/TextFile.h"
#include "settings/LanguageTable.h"
#include "settings/SoftwareSettings.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Plotter units per world unit (0.1 mm / 0.025 mm).
constexpr double kPlotterScale = 4.0;
constexpr double kMinPlotterUnit = -2147483648.0;
constexpr double kMaxPlotterUnit = 2147483647.0;

constexpr std::u16string_view kParamSection = u"phase13:param-dialog";
constexpr int kReplaceQuestion = 67;

// ---------------------------------------------------------------- writing

void AppendInt(std::string& out, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// One plotter coordinate: (v - origin) x 4 rounded half up. Truncated
// toward zero after adding the half, every coordinate left of or below the
// origin came out one unit (0.025 mm) short of it, and a shape across the
// origin a unit too small. False when the result is not a 32-bit number.
bool PlotterUnit(double world, std::int32_t& out)
{
    const double v = std::floor((world - kWorldOrigin) * kPlotterScale + 0.5);
    if (!(v >= kMinPlotterUnit && v <= kMaxPlotterUnit))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// The bytes handed to the file at a time: the lines of a drawing are never
// all held, however many array copies it has.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;

constexpr std::u16string_view kErrorSection = u"phase15:error-hint";
constexpr int kArrayBeyondDisk = 71;
constexpr int kImagesLeftOut = 72;
constexpr int kMoreNames = 73;
constexpr int kArrayOutOfRange = 74;
constexpr int kWriteFailed = 13;
// Image names a message lists before it counts the rest.
constexpr std::size_t kNamesListed = 10;

// Copies along one axis of an array record; a count of 0, which no editor
// makes, is taken as one copy, as the drawing's object count takes it.
int CopyCount(std::uint16_t n) { return n == 0 ? 1 : n; }

// An array record's pitches in world direction.
CGeoPoint WorldPitch(const ARRAYREC& array)
{
    CGeoPoint pitch(array.m_dDx, array.m_dDy);
    CDocData::ApplyOriginSign(CDocData::CurrentOriginCorner(), pitch.m_x, pitch.m_y);
    return pitch;
}

// The points of an object that is one path: its nodes, or for a curve the
// flattening, which `flat` then owns. Null for composites and for kinds
// the file cannot hold.
const DOCNODE* PathPoints(const CDocData* object, DOCNODE*& flat)
{
    flat = nullptr;
    switch (object->GetType()) {
    case MT_POINT:
    case MT_LINE:
    case MT_RECT:
        return object->m_pNodes;
    case MT_ELLIPSE:
    case MT_BEZIER:
        flat = SamplePolyline(object->m_pNodes, kOutputFlattenTol);
        return flat;
    default:
        return nullptr;
    }
}

CDocData* FirstChild(const CDocData* object)
{
    const std::uint32_t type = object->GetType();
    if (type != MT_CHAR && type != MT_GROUP)
        return nullptr;
    CDocData** children = const_cast<CDocData*>(object)->ChildList();
    return children != nullptr ? *children : nullptr;
}

// Writes objects with every copy of their arrays, the lines passed on a
// part at a time (or all kept, without a writer).
class PltLines {
public:
    PltLines(std::string& text, const plat::FilePartWriter* put) : m_text(text), m_put(put) {}

    bool Object(const CDocData* object)
    {
        if (object == nullptr)
            return true;
        if (const CDocData* first = FirstChild(object)) {
            return ForEachCopy(object->m_pArray, [&] {
                for (const CDocData* c = first; c != nullptr; c = c->m_pNext) {
                    if (!Object(c))
                        return false;
                }
                return true;
            });
        }
        DOCNODE* flat = nullptr;
        const DOCNODE* points = PathPoints(object, flat);
        const bool twice = object->GetType() == MT_POINT;
        const std::int64_t pen = std::int64_t{object->m_nLayer} + 1;
        const bool ok = points == nullptr ||
                        ForEachCopy(object->m_pArray, [&] { return Points(points, pen, twice) && Pass(); });
        CDocState::FreeNodeList(flat);
        return ok;
    }

private:
    // Calls f once for each copy, in row order, with the copy's offset on
    // top of the shifts of the arrays around it.
    template <class F> bool ForEachCopy(const ARRAYREC* array, F f)
    {
        if (array == nullptr)
            return f();
        const CGeoPoint pitch = WorldPitch(*array);
        const int rows = CopyCount(array->m_nRows), cols = CopyCount(array->m_nCols);
        m_shifts.emplace_back();
        bool ok = true;
        for (int r = 0; r < rows && ok; ++r) {
            for (int c = 0; c < cols && ok; ++c) {
                m_shifts.back() = CGeoPoint(c * pitch.m_x, r * pitch.m_y);
                ok = f();
            }
        }
        m_shifts.pop_back();
        return ok;
    }

    // One plotter point: the innermost array's shift is added first, as
    // the copies of nested arrays were made one level after another.
    bool Unit(const DOCNODE& n, std::int32_t& x, std::int32_t& y) const
    {
        double wx = n.m_x, wy = n.m_y;
        for (auto s = m_shifts.rbegin(); s != m_shifts.rend(); ++s) {
            wx += s->m_x;
            wy += s->m_y;
        }
        return PlotterUnit(wx, x) && PlotterUnit(wy, y);
    }

    // LT, SP, PU for the first point, PD for every further one (a point:
    // PU and PD on it).
    bool Points(const DOCNODE* head, std::int64_t pen, bool twice)
    {
        bool first = true;
        for (const DOCNODE* n = head; n != nullptr;) {
            std::int32_t x = 0, y = 0;
            if (!Unit(*n, x, y))
                return false;
            for (int k = twice ? 2 : 1; k > 0; --k) {
                if (first) {
                    m_text += "LT;\r\nSP";
                    AppendInt(m_text, pen);
                    m_text += ";\r\nPU";
                    first = false;
                } else {
                    m_text += "PD";
                }
                AppendInt(m_text, x);
                m_text += ',';
                AppendInt(m_text, -y);
                m_text += ";\r\n";
            }
            if (twice)
                break;
            n = n->m_pNext;
            if (n == head)
                break;
        }
        return true;
    }

    bool Pass()
    {
        if (m_put == nullptr || m_text.size() < kPartBytes)
            return true;
        const bool ok = (*m_put)(m_text);
        m_text.clear();
        return ok;
    }

    std::string& m_text;
    const plat::FilePartWriter* m_put;
    std::vector<CGeoPoint> m_shifts; // outermost array first
};

// The offsets the arrays around an object add to its points, as a range
// on each axis.
struct Spread {
    double xlo = 0.0, xhi = 0.0, ylo = 0.0, yhi = 0.0;
};

Spread Widened(Spread s, const ARRAYREC* array)
{
    if (array == nullptr)
        return s;
    const CGeoPoint pitch = WorldPitch(*array);
    const double ex = (CopyCount(array->m_nCols) - 1) * pitch.m_x;
    const double ey = (CopyCount(array->m_nRows) - 1) * pitch.m_y;
    s.xlo += std::min(ex, 0.0);
    s.xhi += std::max(ex, 0.0);
    s.ylo += std::min(ey, 0.0);
    s.yhi += std::max(ey, 0.0);
    return s;
}

bool HasArray(const CDocData* object)
{
    if (object->m_pArray != nullptr)
        return true;
    for (const CDocData* c = FirstChild(object); c != nullptr; c = c->m_pNext) {
        if (HasArray(c))
            return true;
    }
    return false;
}

// What the file needs for an object with every copy of its arrays: whether
// every copy of every path lies within the plotter range (the copies are
// not walked: the extreme offsets bound them), and the fewest bytes its
// lines take, every copy counted: a path's LT, SP and PU lines take 19
// bytes at least, each PD line 8 more. The bytes are left uncounted once a
// copy does not fit.
struct CopiesNeed {
    bool fit = true;
    double leastBytes = 0.0;
};

CopiesNeed NeedOfCopies(const CDocData* object, Spread s)
{
    s = Widened(s, object->m_pArray);
    CopiesNeed need;
    if (const CDocData* first = FirstChild(object)) {
        for (const CDocData* c = first; c != nullptr; c = c->m_pNext) {
            const CopiesNeed part = NeedOfCopies(c, s);
            if (!part.fit)
                return part;
            need.leastBytes += part.leastBytes;
        }
    } else {
        DOCNODE* flat = nullptr;
        const DOCNODE* points = PathPoints(object, flat);
        std::int32_t unit = 0;
        for (const DOCNODE* n = points; n != nullptr && need.fit;) {
            need.fit = PlotterUnit(n->m_x + s.xlo, unit) && PlotterUnit(n->m_x + s.xhi, unit) &&
                       PlotterUnit(n->m_y + s.ylo, unit) && PlotterUnit(n->m_y + s.yhi, unit);
            n = n->m_pNext;
            if (n == points)
                break;
        }
        const double lines = CountNodes(points);
        CDocState::FreeNodeList(flat);
        if (!need.fit)
            return need;
        if (lines > 0.0)
            need.leastBytes = object->GetType() == MT_POINT ? 27.0 : 19.0 + 8.0 * (lines - 1.0);
    }
    if (const ARRAYREC* array = object->m_pArray)
        need.leastBytes = need.leastBytes * CopyCount(array->m_nRows) * CopyCount(array->m_nCols);
    return need;
}

// The bytes free for a new file beside `path`; unbounded when unknown.
double FreeBytesBeside(const std::string& path)
{
    std::string folder = plat::FolderOf(path);
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    return ec ? std::numeric_limits<double>::infinity() : static_cast<double>(space.available);
}

// The images of the list and of its objects' children, by name.
void CollectImages(const CDocData* list, std::vector<std::string>& names)
{
    for (const CDocData* o = list; o != nullptr; o = o->m_pNext) {
        if (o->GetType() == MT_BITMAP) {
            const auto* image = dynamic_cast<const CDocDataBitmap*>(o);
            std::string name = image != nullptr ? image->m_strName : std::string();
            if (name.empty() && image != nullptr)
                name = plat::FileNameOf(image->m_strPath);
            names.push_back(name);
        }
        CollectImages(FirstChild(o), names);
    }
}

std::u16string ErrorText(int k) { return LanguageText(RegisteredLanguageTable(), kErrorSection, k); }

std::u16string Filled(std::u16string text, std::u16string_view mark, const std::u16string& value)
{
    const std::size_t at = text.find(mark);
    if (at != std::u16string::npos)
        text.replace(at, mark.size(), value);
    return text;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Text k naming an object whose array copies the file cannot hold: its
// layer and where its box begins, in mm from the machine origin.
std::u16string ArrayText(int k, const CDocData& object)
{
    const auto mm = [](double world) { return Ascii(plat::FormatFixed((world - kWorldOrigin) / kWorldPerMm, 1)); };
    std::u16string text = Filled(ErrorText(k), u"%1", Ascii(plat::FormatInt(object.m_nLayer)));
    text = Filled(text, u"%2", mm(object.m_rcBound.m_xmin));
    return Filled(text, u"%3", mm(object.m_rcBound.m_ymin));
}

void ReportArray(const std::u16string& text)
{
    plat::MessageBox(text, std::u16string(), plat::MB_OK | plat::MB_ICONERROR);
}

// Whole megabytes (10^6 bytes), rounded up.
std::u16string Megabytes(double bytes)
{
    return Ascii(plat::FormatFixed(std::ceil(bytes / 1e6), 0));
}

void ReportImagesLeftOut(const std::vector<std::string>& names)
{
    std::u16string list;
    for (std::size_t i = 0; i < names.size() && i < kNamesListed; ++i) {
        if (i != 0)
            list += u", ";
        list += plat::Utf8ToUtf16(names[i]);
    }
    if (names.size() > kNamesListed)
        list += u" " + Filled(ErrorText(kMoreNames), u"%1", Ascii(plat::FormatUInt(names.size() - kNamesListed)));
    plat::MessageBox(Filled(ErrorText(kImagesLeftOut), u"%1", list), std::u16string(),
                     plat::MB_OK | plat::MB_ICONWARNING);
}

std::string Header()
{
    std::string h(kPltMakerWord);
    h += "\r\nIN;\r\n";
    for (int pen = 1; pen <= 8; ++pen)
        h += "VS32," + std::to_string(pen) + ";\r\n";
    h += "WU0;\r\n";
    for (int pen = 1; pen <= 8; ++pen)
        h += "PW0.350," + std::to_string(pen) + ";\r\n";
    return h;
}

void ReportWriteFailure(const std::string& path)
{
    plat::MessageBox(plat::Utf8ToUtf16(path) + ErrorText(kWriteFailed), std::u16string(),
                     plat::MB_OK | plat::MB_ICONERROR);
}

} // namespace

bool CFileTransPlt::WriteObject(std::string& file, const CDocData* object)
{
    return PltLines(file, nullptr).Object(object);
}

bool CFileTransPlt::ExportPlt(const std::string& path, DOCCONTEXT* ctx, bool* whole)
{
    if (whole != nullptr)
        *whole = false;
    if (ctx == nullptr || ctx->m_pCurrent == nullptr || ctx->m_pCurrent->m_pFirst == nullptr)
        return false;
    const CDocData* const objects = ctx->m_pCurrent->m_pFirst;
    // Every copy the job would cut goes into the file, or nothing does; an
    // array too large for the disk is refused at once, not after hours of
    // writing.
    const double freeBytes = FreeBytesBeside(path);
    for (const CDocData* o = objects; o != nullptr; o = o->m_pNext) {
        if (!HasArray(o))
            continue;
        const CopiesNeed need = NeedOfCopies(o, Spread());
        if (!need.fit) {
            ReportArray(ArrayText(kArrayOutOfRange, *o));
            return false;
        }
        if (need.leastBytes > freeBytes) {
            ReportArray(Filled(Filled(ArrayText(kArrayBeyondDisk, *o), u"%4", Megabytes(need.leastBytes)), u"%5",
                               Megabytes(freeBytes)));
            return false;
        }
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        const std::u16string question =
            plat::Utf8ToUtf16(path) + LanguageText(RegisteredLanguageTable(), kParamSection, kReplaceQuestion);
        if (plat::MessageBox(question, std::u16string(), plat::MB_OKCANCEL | plat::MB_ICONWARNING) != plat::IDOK)
            return false;
    }
    std::vector<std::string> images;
    CollectImages(objects, images);
    if (!images.empty())
        ReportImagesLeftOut(images);

    const bool written = plat::WriteWholeFileInParts(path, [objects](const plat::FilePartWriter& put) {
        std::string text = Header();
        PltLines lines(text, &put);
        for (const CDocData* o = objects; o != nullptr; o = o->m_pNext) {
            if (!lines.Object(o))
                return false;
        }
        text += "SP0;\r\n";
        return put(text);
    });
    if (!written) {
        ReportWriteFailure(path);
        return false;
    }
    if (whole != nullptr)
        *whole = images.empty();
    return true;
}
