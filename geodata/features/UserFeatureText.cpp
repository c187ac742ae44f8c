// The texts of a user feature: map tips, coordinates, length, area, rise and
// fall, in the units the options choose.
#include "geodata/features/UserFeature.h"

#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"

namespace {

// Conversion factors, each applied by multiplying: metres to feet, kilometres to nautical miles,
// kilometres to miles and hectares to acres.
constexpr double kFeetPerMetre = 3.281;
constexpr double kNauticalMilesPerKilometre = 0.5396;
constexpr double kMilesPerKilometre = 0.6214;
constexpr double kAcresPerHectare = 2.471;

// A whole number of a measure, truncated as the "%d" texts show it.
int Whole(double value)
{
    return tarnwick::TruncateToInt(value);
}

} // namespace

CStringX CUserFeature::FormatDistance(double metres, const CQuillonOptions& options)
{
    // DistanceUnits 0 gives metres or kilometres, 1 nautical miles, 2 feet below 1000 m, and any
    // other value an empty text; for example 850 m gives "850 m" in units 0 or "2788 ft" in units
    // 2 (850 × 3.281 = 2788.85, truncated), while 2500 m gives " 2.50 km".
    switch (options.DistanceUnits) {
    case 0:
        return metres < 1000 ? CStringX::Formatted("%d m", Whole(metres))
                             : CStringX::Formatted("%5.2f km", metres / 1000);
    case 1:
        // Nautical texts change only their precision at 1000 m: 500 m is 0.5 × 0.5396 = 0.2698 and
        // shows as "0.270 nm" with three decimals, while longer distances get two.
        return CStringX::Formatted(metres < 1000 ? "%5.3f nm" : "%5.2f nm", metres / 1000 * kNauticalMilesPerKilometre);
    case 2:
        return metres < 1000 ? CStringX::Formatted("%d ft", Whole(metres * kFeetPerMetre))
                             : CStringX::Formatted("%5.2f m", metres / 1000 * kMilesPerKilometre);
    default:
        return CStringX();
    }
}

CStringX CUserFeature::FormatAltitude(int metres, const CQuillonOptions& options, int grade)
{
    CStringX text = "(Alt: ";
    if (options.AltitudeUnits == 1)
        text += CStringX(Whole(metres * kFeetPerMetre + 0.5)) + " ft";
    else
        text += CStringX(metres) + " m";
    // A zero grade is left out, which is how point features show only their height.
    if (grade != 0)
        text += "; Grade: " + CStringX(grade) + "\xC2\xB0";
    return text + ")";
}

CStringX CUserFeature::GetTimeAltitudeText(int north, int east, const CQuillonOptions& options)
{
    // Only kind-1 features with points have a time and altitude along their path; every other
    // feature gives an empty text.
    if (GetKind() != 1 || m_path.IsEmpty())
        return CStringX();
    double time = 0;
    int altitude = 0;
    int slope = 0;
    m_path.NearestPointOnPath(north, east, &time, &altitude, &slope);
    CStringX text;
    // Each part is added only when present: a time of 400 or less adds no date and an altitude of
    // zero or below adds no height, so the result may be empty.
    if (time > 400)
        text += FormatOleDate(UtcToLocalTime(OleDate{time, true}), "%d/%m/%y %H:%M");
    if (altitude > 0)
        text += FormatAltitude(altitude, options, slope);
    return text;
}

CStringX CUserFeature::GetTooltipText(int north, int east, const CQuillonOptions& options)
{
    CStringX text = GetName();
    // Path features show their name, their length in brackets, then the time and altitude nearest
    // the given position; point features show their own altitude only when it is above zero.
    if (GetKind() != 0)
        text += "(" + FormatDistance(GetPathLength(), options) + ") " + GetTimeAltitudeText(north, east, options);
    else if (m_root.altitude > 0)
        text += FormatAltitude(m_root.altitude, options, 0);
    // The description goes on a new line, and only when the options allow it on popups.
    if (!m_description.IsEmpty() && options.ShowDescriptionOnPopups)
        text += "\n" + m_description;
    return text;
}

CStringX CUserFeature::GetCoordinateText(int notation)
{
    if (GetKind() != 0) {
        const CGeoPath& path = GetPath();
        if (path.IsEmpty())
            return CStringX();
        // Path features give the grid references of their first and last points; an empty path
        // gives an empty text.
        return path.GetAt(0).FormatGridRef() + "\n" + path.GetAt(path.GetCount() - 1).FormatGridRef();
    }
    // Point features give their grid reference, then their coordinates in the chosen notation.
    return m_root.FormatGridRef() + "\n" + m_root.FormatCoordinates(notation);
}

CStringX CUserFeature::GetCoordinateTextFor(const CGeoPoint& start, const CGeoPoint& end, bool gridForm,
                                            int notation) const
{
    // Unlike GetCoordinateText, the ends come from the caller; a kind-0 feature uses only start
    // and ignores end and gridForm.
    if (GetKind() == 0)
        return start.FormatGridRef() + "\n" + start.FormatCoordinates(notation);
    if (gridForm)
        return start.FormatGridRef() + "\n" + end.FormatGridRef();
    return start.FormatCoordinates(notation) + "\n" + end.FormatCoordinates(notation);
}

CStringX CUserFeature::GetLengthAreaText(const CQuillonOptions& options)
{
    // Length is given for kind-1 features and for navigation routes of at least two points; all
    // others give an empty text.
    const bool measured = GetKind() == 1 || (m_type == uftNavigationRoute && GetPath().GetCount() >= 2);
    if (!measured)
        return CStringX();
    CStringX text = FormatDistance(GetPathLength(), options);
    // Area comes only from paths in a non-zero grid kind; for example 2 ha shows as "Area   2.00
    // ha" in units 0, or as 4.942 acres, "Area   4.94 acres", in units 1 and 2.
    const double hectares = m_path.GetGridKind() != 0 ? m_path.GetArea() : 0;
    if (hectares > 0) {
        if (options.DistanceUnits == 0)
            text += CStringX::Formatted("\nArea %6.2f ha", hectares);
        else if (options.DistanceUnits == 1 || options.DistanceUnits == 2)
            text += CStringX::Formatted("\nArea %6.2f acres", hectares * kAcresPerHectare);
    }
    // Rise and fall are appended only when GetRiseFallText returns text, which needs a kind-1 path
    // of two or more points.
    const CStringX riseFall = GetRiseFallText(options);
    if (!riseFall.IsEmpty())
        text += "\n" + riseFall;
    return text;
}

CStringX CUserFeature::GetRiseFallText(const CQuillonOptions& options) const
{
    if (GetKind() != 1 || m_path.GetCount() < 2)
        return CStringX();
    int ascent = 0;
    int descent = 0;
    m_path.GetAscentDescent(&ascent, &descent);
    // Metres are shown unchanged, while feet are each truncated after conversion: an ascent of 120
    // m gives 393 ft (393.72); unit values other than 0, 1 and 2 give an empty text.
    if (options.DistanceUnits == 0)
        return CStringX::Formatted("Rise/Fall %d/%d m", ascent, descent);
    if (options.DistanceUnits == 1 || options.DistanceUnits == 2)
        return CStringX::Formatted("Rise/Fall %d/%d ft", Whole(ascent * kFeetPerMetre), Whole(descent * kFeetPerMetre));
    return CStringX();
}
