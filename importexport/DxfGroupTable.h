// The group codes an entity kind of the DXF reader reads, declared once as
// a table from code to the field it fills: the reader's loop over an
// entity's groups looks each code up here, so that a new code is one more
// line of its kind's table. Values are read as the format writes them:
// plain decimals the quick way, anything else by the general parser.
#pragma once
#include "platform/NumText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string_view>

namespace dxfvalue {

// Powers of ten a double holds exactly.
inline constexpr double kExactTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Most values of a drawing are plain decimals such as "-12.345": with at
// most 15 digits both the digits and the power of ten are exact doubles, so
// one division rounds them exactly as the general parser does. Anything
// else (exponents, blanks after, long numbers) takes the general parser.
inline bool PlainDecimal(std::string_view v, double& out)
{
    const char* p = v.data();
    const char* end = p + v.size();
    while (p < end && *p == ' ')
        ++p;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (d <= 9) {
            digits = digits * 10 + d;
            ++count;
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0 || count > 15)
        return false;
    const double value = static_cast<double>(digits) / kExactTens[decimals];
    out = negative ? -value : value;
    return true;
}

inline double Num(std::string_view v)
{
    double value = 0.0;
    return PlainDecimal(v, value) ? value : plat::ParseDouble(v);
}

// Coordinates and lengths are read as file values x 1000.
inline constexpr double kCoordScale = 1000.0;
inline double Coord(std::string_view v) { return Num(v) * kCoordScale; }
// Angles in degrees, kept in radians.
inline double Angle(std::string_view v) { return Num(v) * (std::numbers::pi / 180.0); }
// Integer groups, held to the 32-bit range.
inline std::int32_t Int(std::string_view v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(plat::ParseInt(v), INT32_MIN, INT32_MAX));
}
// The low byte and the low 16 bits of an integer group.
inline std::uint8_t Byte(std::string_view v) { return static_cast<std::uint8_t>(Int(v) & 0xFF); }
inline std::uint16_t Flags(std::string_view v) { return static_cast<std::uint16_t>(Int(v)); }
// A name as it stands in the file's bytes.
inline std::string_view Raw(std::string_view v) { return v; }

} // namespace dxfvalue

// One code of a kind and how its value is stored into the kind's record.
template <class R>
struct DxfGroup {
    int code = 0;
    void (*store)(R& record, std::string_view value) = nullptr;
};

// The code stored into a member by a parse function of dxfvalue.
template <class R, auto Member, auto Parse>
constexpr std::array<DxfGroup<R>, 1> DxfField(int code)
{
    return {{{code, [](R& r, std::string_view v) { r.*Member = Parse(v); }}}};
}

// The code stored into a member, noting in `Read` that the group was there.
template <class R, auto Member, auto Parse, auto Read>
constexpr std::array<DxfGroup<R>, 1> DxfMarked(int code)
{
    return {{{code, [](R& r, std::string_view v) {
                  r.*Member = Parse(v);
                  r.*Read = true;
              }}}};
}

// The three codes of a point: x at `code`, y at code + 10, z at code + 20.
template <class R, auto Member, auto Parse>
constexpr std::array<DxfGroup<R>, 3> DxfPoint(int code)
{
    return {{{code, [](R& r, std::string_view v) { (r.*Member).x = Parse(v); }},
             {code + 10, [](R& r, std::string_view v) { (r.*Member).y = Parse(v); }},
             {code + 20, [](R& r, std::string_view v) { (r.*Member).z = Parse(v); }}}};
}

// A code stored by a function of its own.
template <class R>
constexpr std::array<DxfGroup<R>, 1> DxfCustom(int code, void (*store)(R&, std::string_view))
{
    return {{{code, store}}};
}

// A kind's codes, looked up by code in one step.
template <class R, std::size_t N>
class DxfGroupTable {
public:
    // Group codes run from 0 to 1071.
    static constexpr int kCodes = 1072;

    template <std::size_t... K>
    constexpr explicit DxfGroupTable(const std::array<DxfGroup<R>, K>&... parts)
    {
        std::size_t at = 0;
        ((std::copy(parts.begin(), parts.end(), m_groups.begin() + static_cast<std::ptrdiff_t>(at)), at += K), ...);
        static_assert(N < 255, "a kind reads fewer codes than an index byte counts");
        for (std::size_t i = 0; i < N; ++i) {
            const int code = m_groups[i].code;
            // A code outside the format's range, or declared twice, stops
            // the build: the table is made while compiling.
            if (code < 0 || code >= kCodes || m_index[static_cast<std::size_t>(code)] != 0)
                throw "DXF group code out of range or declared twice";
            m_index[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(i + 1);
        }
    }

    // Stores the value when the kind reads the code; false when it does not.
    bool Store(R& record, int code, std::string_view value) const
    {
        if (code < 0 || code >= kCodes)
            return false;
        const std::uint8_t i = m_index[static_cast<std::size_t>(code)];
        if (i == 0)
            return false;
        m_groups[i - 1].store(record, value);
        return true;
    }

private:
    std::array<DxfGroup<R>, N> m_groups{};
    std::array<std::uint8_t, kCodes> m_index{};
};

template <class R, std::size_t... K>
DxfGroupTable(const std::array<DxfGroup<R>, K>&...) -> DxfGroupTable<R, (K + ... + 0)>;
