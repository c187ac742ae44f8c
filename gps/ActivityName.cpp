/*
 * Names GPS activity tracks from their start time, and derives the short GPS name from that name
 * under the user's options.
 */
#include "gps/ActivityName.h"

#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

CStringX ActivityName(double utcTime)
{
    // No time gives an empty name rather than a formatted date.
    if (utcTime == 0.0)
        return CStringX();
    return FormatOleDate(UtcToLocalTime(OleDate{utcTime}), "%d/%m/%y %H:%M:%S");
}

void NameActivity(CUserFeature& feature, double utcTime, const CQuillonOptions& options)
{
    feature.SetName(ActivityName(utcTime));
    SetActivityShortName(feature, options);
}

void SetActivityShortName(CUserFeature& feature, const CQuillonOptions& options)
{
    feature.SetShortName(CUserFeature::MakeGpsName(feature.GetName(), options.MaxPointName, options.GPSExtendedCharSet));
    // Marks the short name as already made, from the current name.
    feature.SetShortNameMade(true);
}

} // namespace tarnwick
