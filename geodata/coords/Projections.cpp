// Coordinate conversions.  The constants and series are those of the published
// New Zealand Map Grid and of the Redfearn transverse Mercator formulae on
// GRS80, evaluated with pi taken as 3.14159265358979 throughout so that grid
// references stay identical to those the map series were made with.
#include "geodata/coords/Projections.h"

#include "geodata/coords/ShiftGrid.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

const char* const kSystemNames[] = {"None", "NZMG", "NZTM", "UTM4", "CITM", "NZGD49", "NZGD2000", "WGS84"};
constexpr int kSystemCount = sizeof(kSystemNames) / sizeof(kSystemNames[0]);

// A grid value stored as an int32: truncate(value + 0.5).  Values beyond the
// int32 range (only from unchecked garbage input) saturate and NaN gives 0,
// rather than the undefined behaviour of an out-of-range conversion.
int RoundGrid(double value)
{
    const double v = value + 0.5;
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// ---- NZMG ----

struct Complex {
    double re;
    double im;
};

inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Complex operator/(Complex a, Complex b)
{
    const double inv = 1 / (b.re * b.re + b.im * b.im);
    return {(a.re * b.re + a.im * b.im) * inv, (a.im * b.re - a.re * b.im) * inv};
}

constexpr double kNZMGA = 6378388.0;
constexpr double kNZMGFalseEasting = 2510000.0;
constexpr double kNZMGFalseNorthing = 6023150.0;

constexpr double kA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                           -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
constexpr Complex kB[6] = {{0.7557853228, 0},          {0.249204646, 0.003371507}, {-0.001541739, 0.04105856},
                           {-0.10162907, 0.01727609},  {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
constexpr Complex kC[6] = {{1.3231270439, 0},          {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                           {-0.15094762, 0.18200602},  {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
constexpr double kD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                          0.007317,     0.0122,       0.00394,     -0.0013};

// k * B_k (k = 1..6) and (k - 1) * B_k (k = 2..6), for the Newton-Raphson steps.
struct NZMGTables {
    Complex kB[6];
    Complex km1B[6]; // index k - 1; entry 0 unused
    constexpr NZMGTables() : kB{}, km1B{}
    {
        for (int k = 1; k <= 6; ++k) {
            kB[k - 1] = {k * ::kB[k - 1].re, k * ::kB[k - 1].im};
            km1B[k - 1] = {(k - 1) * ::kB[k - 1].re, (k - 1) * ::kB[k - 1].im};
        }
    }
};
constexpr NZMGTables kNZMG;

// ---- Transverse Mercator on GRS80 ----

constexpr double kTMA = 6378137.0;
constexpr double kE2 = 0.006694380022900787;
constexpr double kN = 0.0016792203946287448;

struct TMConstants {
    double a0, a2, a4, a6;     // meridian distance
    double f2, f4, f6, f8;     // foot-point latitude
    double g;                  // mean length of one degree of meridian
    constexpr TMConstants()
        : a0(1 - kE2 / 4 - 3 * kE2 * kE2 / 64 - 5 * kE2 * kE2 * kE2 / 256),
          a2(3.0 / 8.0 * (kE2 + kE2 * kE2 / 4 + 15 * kE2 * kE2 * kE2 / 128)),
          a4(15.0 / 256.0 * (kE2 * kE2 + 3 * kE2 * kE2 * kE2 / 4)),
          a6(35 * kE2 * kE2 * kE2 / 3072),
          f2(3 * kN / 2 - 27 * kN * kN * kN / 32),
          f4(21 * kN * kN / 16 - 55 * kN * kN * kN * kN / 32),
          f6(151 * kN * kN * kN / 96),
          f8(1097 * kN * kN * kN * kN / 512),
          g(kTMA * (1 - kN) * (1 - kN * kN) * (1 + 9 * kN * kN / 4 + 225 * kN * kN * kN * kN / 64) * kPi / 180)
    {
    }
};
constexpr TMConstants kTM;
// Radians of meridian per metre: 1 / (G * 180 / pi).
constexpr double kInvMeridianRadian = 1 / (kTM.g * kRadToDeg);

constexpr double kNZTMCentralMeridianRadians = tarnwick::kNZTMCentralMeridian * kDegToRad;
constexpr double kCITMCentralMeridianRadians = tarnwick::kCITMCentralMeridian * kDegToRad;
using tarnwick::kNZTMFalseEasting;
using tarnwick::kTMFalseNorthing;
constexpr int kUTM4FalseEasting = 500000;
constexpr int kCITMFalseEasting = 3500000;
constexpr double kUTMScale = tarnwick::kTMScale;

bool InUTM4ForwardArea(double lat, double lon)
{
    return lat >= -23 && lat <= -17 && lon >= -161 && lon <= -155;
}

bool InCITMForwardArea(double lat, double lon)
{
    return lat >= -45 && lat <= -42 && lon >= -178 && lon <= -174;
}

// A grid inverse's latitude/longitude as semicircles.  The NZTM and CITM boxes
// reach past the antimeridian, where the series give longitudes beyond +-180:
// those are the same meridians on the other side.  Anything farther off only
// comes from garbage input and is refused.
bool GridResultToSemicircles(double lat, double lon, int* latSemicircles, int* lonSemicircles)
{
    if (lon > 180 && lon <= 360)
        lon -= 360;
    else if (lon < -180 && lon >= -360)
        lon += 360;
    return tarnwick::DegreesToSemicircles(lat, lon, latSemicircles, lonSemicircles);
}

// Polynomial NZGD49/NZGD2000 shifts in arc-seconds, longitude positive east.
void PolynomialShift(double lat, double lon, double* latShift, double* lonShift)
{
    const double c = (lat + 41) * 0.15707963;
    const double d = (lon - 173) * 0.15707963;
    const double c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c9 = c5 * c3 * c;
    const double d2 = d * d, d3 = d2 * d, d6 = d3 * d3;
    *latShift = 6.18012 + 0.18236 * c + 0.10785 * d - 0.15566 * c * d + 1.36545 * c3 - 0.44813 * c * d2 +
                0.16518 * d3 - 1.66408 * c5 + 0.44854 * c9;
    *lonShift = 0.55131 + 0.18193 * c + 0.29501 * d - 0.36522 * c * d - 0.12613 * c3 - 1.1355 * c2 * d2 +
                3.31705 * c3 * d3 + 3.40098 * c9 * d6;
}

} // namespace

// ---- Names and areas ----

int CoordinateSystemFromName(const char* name)
{
    if (name == nullptr)
        return 0;
    for (int i = 0; i < kSystemCount; ++i) {
        if (std::strcmp(name, kSystemNames[i]) == 0)
            return i;
    }
    return 0;
}

bool IsInNewZealandBox(double latitude, double longitude)
{
    return latitude >= -49 && latitude <= -33 && longitude >= 164 && longitude <= 179;
}

bool IsInGridExtent(int easting, int northing, int kind)
{
    switch (kind) {
    case csNZMG:
        return easting >= 1800000 && easting <= 3100000 && northing >= 5080000 && northing <= 6840000;
    case csNZTM:
        return easting >= 883000 && easting <= 2524000 && northing >= 4510000 && northing <= 6280000;
    case csUTM4:
        return easting >= 0 && easting <= 1000000 && northing >= 7000000 && northing <= 8000000;
    case csCITM:
        return true;
    default:
        return false;
    }
}

void GetSystemExtent(int* minEast, int* maxNorth, int* maxEast, int* minNorth, int kind)
{
    switch (kind) {
    case csNZMG:
        *minEast = 1800000, *maxNorth = 6840000, *maxEast = 3100000, *minNorth = 5080000;
        break;
    case csNZTM:
        // The validity box's eastern bound, so a dragged rectangle covers all a
        // conversion accepts.
        *minEast = 883000, *maxNorth = 6280000, *maxEast = 2524000, *minNorth = 4510000;
        break;
    case csUTM4:
        *minEast = 0, *maxNorth = 8000000, *maxEast = 1000000, *minNorth = 7000000;
        break;
    default:
        break;
    }
}

// ---- Datum changes ----

bool NZGD49ToNZGD2000(double lat, double lon, double* lat2000, double* lon2000)
{
    double latShift, lonShift;
    if (IsInNewZealandBox(lat, lon)) {
        LoadShiftGrid();
        if (InterpolateShiftGrid(lat, lon, &latShift, &lonShift)) {
            *lat2000 = lat + latShift / 3600;
            *lon2000 = lon - lonShift / 3600;
            return true;
        }
    }
    *lat2000 = lat;
    *lon2000 = lon;
    return false;
}

bool NZGD2000ToNZGD49(double lat, double lon, double* lat49, double* lon49)
{
    double lat1, lon1, lat2, lon2;
    if (IsInNewZealandBox(lat, lon)) {
        LoadShiftGrid();
        // One fixed-point step: the shift barely changes over its own size.
        if (InterpolateShiftGrid(lat, lon, &lat1, &lon1) &&
            InterpolateShiftGrid(lat - lat1 / 3600, lon + lon1 / 3600, &lat2, &lon2)) {
            *lat49 = lat - lat2 / 3600;
            *lon49 = lon + lon2 / 3600;
            return true;
        }
    }
    *lat49 = lat;
    *lon49 = lon;
    return false;
}

void NZGD49ToNZGD2000Approx(double lat, double lon, double* lat2000, double* lon2000)
{
    double latShift, lonShift;
    PolynomialShift(lat, lon, &latShift, &lonShift);
    *lat2000 = lat + latShift / 3600;
    *lon2000 = lon + lonShift / 3600;
}

void NZGD2000ToNZGD49Approx(double lat, double lon, double* lat49, double* lon49)
{
    double latShift, lonShift;
    PolynomialShift(lat, lon, &latShift, &lonShift);
    *lat49 = lat - latShift / 3600;
    *lon49 = lon - lonShift / 3600;
}

// ---- NZMG ----

bool NZGD49ToNZMG(double* east, double* north, double lon, double lat)
{
    if (!IsInNewZealandBox(lat, lon))
        return false;
    const double dphi = (lat + 41) * 0.036; // units of 10^5 arc-seconds
    double dpsi = kA[9];
    for (int n = 8; n >= 0; --n)
        dpsi = dpsi * dphi + kA[n];
    dpsi *= dphi;
    const Complex zeta{dpsi, (lon - 173) * kDegToRad};
    Complex z = kB[5];
    for (int n = 4; n >= 0; --n)
        z = z * zeta + kB[n];
    z = z * zeta;
    *north = z.re * kNZMGA + kNZMGFalseNorthing;
    *east = z.im * kNZMGA + kNZMGFalseEasting;
    return true;
}

void NZMGToNZGD49(double east, double north, double* lon, double* lat)
{
    // The box test bounds the values first, so the truncation cannot overflow.
    if (!(east >= 1800000 && east < 3100001 && north >= 5080000 && north < 6840001) ||
        !IsInGridExtent(static_cast<int>(east), static_cast<int>(north), csNZMG)) {
        *lon = 0;
        *lat = 0;
        return;
    }
    const Complex z{(north - kNZMGFalseNorthing) * (1 / kNZMGA), (east - kNZMGFalseEasting) * (1 / kNZMGA)};
    Complex theta = kC[5];
    for (int n = 4; n >= 0; --n)
        theta = theta * z + kC[n];
    theta = theta * z;
    for (int step = 0; step < 2; ++step) {
        Complex num = kNZMG.km1B[5];
        for (int n = 4; n >= 1; --n)
            num = num * theta + kNZMG.km1B[n];
        num = z + num * theta * theta;
        Complex den = kNZMG.kB[5];
        for (int n = 4; n >= 0; --n)
            den = den * theta + kNZMG.kB[n];
        theta = num / den;
    }
    const double dpsi = theta.re;
    double dphi = kD[8];
    for (int n = 7; n >= 0; --n)
        dphi = dphi * dpsi + kD[n];
    dphi *= dpsi;
    *lat = -41 + dphi * 27.77777777777778; // 10^5 / 3600
    *lon = 173 + theta.im * kRadToDeg;
}

bool LatLonToNZMG(double* east, double* north, double lon, double lat)
{
    if (!IsInNewZealandBox(lat, lon))
        return false;
    double lat49, lon49;
    if (!NZGD2000ToNZGD49(lat, lon, &lat49, &lon49))
        NZGD2000ToNZGD49Approx(lat, lon, &lat49, &lon49);
    // Near the box's southern and western edges the NZGD49 position can fall
    // just outside it; report that instead of claiming untouched outputs.
    return NZGD49ToNZMG(east, north, lon49, lat49);
}

void NZMGToLatLon(double east, double north, double* lon, double* lat)
{
    if (!(east >= 1800000 && east <= 3100000 && north >= 5080000 && north <= 6840000)) {
        *lon = 0;
        *lat = 0;
        return;
    }
    double lon49, lat49;
    NZMGToNZGD49(east, north, &lon49, &lat49);
    if (!NZGD49ToNZGD2000(lat49, lon49, lat, lon))
        NZGD49ToNZGD2000Approx(lat49, lon49, lat, lon);
}

// ---- Transverse Mercator ----

void TransverseMercatorForward(double lat, double lon, int* east, int* north, double centralMeridianRadians,
                               int falseEasting, int falseNorthing, double scale)
{
    const double phi = lat * kDegToRad;
    const double w = lon * kDegToRad - centralMeridianRadians;
    const double s = std::sin(phi), c = std::cos(phi);
    const double t = s / c;
    const double q = 1 - kE2 * s * s;
    const double nu = kTMA / std::sqrt(q);
    const double rho = kTMA * (1 - kE2) / (q * std::sqrt(q));
    const double psi = nu / rho;

    // sin 2phi, sin 4phi, sin 6phi from the double-angle identities.
    const double s2 = 2 * s * c, c2 = c * c - s * s;
    const double s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
    const double s6 = s4 * c2 + c4 * s2;
    const double m = kTMA * (kTM.a0 * phi - kTM.a2 * s2 + kTM.a4 * s4 - kTM.a6 * s6);

    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
    const double w2 = w * w, w4 = w2 * w2, w6 = w4 * w2, w8 = w4 * w4;
    const double cc = c * c, c4p = cc * cc, c6p = c4p * cc;

    const double x = 1 + w2 / 6 * cc * (psi - t2) +
                     w4 / 120 * c4p * (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 8 * t2) - 2 * psi * t2 + t4) +
                     w6 / 5040 * c6p * (61 - 479 * t2 + 179 * t4 - t6);
    const double e = falseEasting + scale * nu * w * c * x;

    const double nsc = nu * s * c;
    const double y = m + w2 / 2 * nsc + w4 / 24 * nsc * cc * (4 * psi2 + psi - t2) +
                     w6 / 720 * nsc * c4p *
                         (8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) + psi2 * (1 - 32 * t2) - 2 * psi * t2 + t4) +
                     w8 / 40320 * nsc * c6p * (1385 - 3111 * t2 + 543 * t4 - t6);
    const double n = falseNorthing + scale * y;

    *east = RoundGrid(e);
    *north = RoundGrid(n);
}

void TransverseMercatorInverse(int east, int north, double* lat, double* lon, double centralMeridianRadians,
                               int falseEasting, int falseNorthing, double scale)
{
    // Divisions are the slow part of this series; the constant ones are
    // multiplications by reciprocals, the others reduce to two.
    const double invScale = 1 / scale;
    const double mp = (double(north) - falseNorthing) * invScale;
    const double sigma = mp * kInvMeridianRadian;
    // One sine and cosine serve the whole inverse: the multiple angles follow
    // from the identities, and the foot-point latitude differs from sigma by a
    // correction below 0.003 rad, whose sine and cosine short series give to
    // the last bit.
    const double ss = std::sin(sigma), cs = std::cos(sigma);
    const double s2 = 2 * ss * cs, c2 = cs * cs - ss * ss;
    const double s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
    const double s6 = s4 * c2 + c4 * s2, s8 = 2 * s4 * c4;
    const double delta = kTM.f2 * s2 + kTM.f4 * s4 + kTM.f6 * s6 + kTM.f8 * s8;
    const double phip = sigma + delta;
    const double d2 = delta * delta;
    const double sinDelta = delta * (1 - d2 * (1.0 / 6) * (1 - d2 * (1.0 / 20) * (1 - d2 * (1.0 / 42))));
    const double cosDelta = 1 - d2 * 0.5 * (1 - d2 * (1.0 / 12) * (1 - d2 * (1.0 / 30)));

    const double s = ss * cosDelta + cs * sinDelta, c = cs * cosDelta - ss * sinDelta;
    const double secant = 1 / c;
    const double t = s * secant;
    const double q = 1 - kE2 * s * s;
    const double rootQ = std::sqrt(q);
    // nu = a / rootQ, rho = a (1 - e^2) / (q rootQ), psi = nu / rho.
    const double psi = q * (1 / (1 - kE2));
    const double e = double(east) - falseEasting;
    const double x = e * rootQ * (1 / kTMA) * invScale;                          // E / (k nu)
    const double tOverKRho = t * q * rootQ * (1 / (kTMA * (1 - kE2))) * invScale; // t / (k rho)

    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
    const double x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2;

    const double phi =
        phip - tOverKRho * e *
                   (x * 0.5 - x3 * (1.0 / 24) * (-4 * psi2 + 9 * psi * (1 - t2) + 12 * t2) +
                    x5 * (1.0 / 720) *
                        (8 * psi4 * (11 - 24 * t2) - 12 * psi3 * (21 - 71 * t2) + 15 * psi2 * (15 - 98 * t2 + 15 * t4) +
                         180 * psi * (5 * t2 - 3 * t4) + 360 * t4) -
                    x7 * (1.0 / 40320) * (1385 + 3633 * t2 + 4095 * t4 + 1575 * t6));
    const double lambda =
        centralMeridianRadians +
        secant * (x - x3 * (1.0 / 6) * (psi + 2 * t2) +
                  x5 * (1.0 / 120) * (-4 * psi3 * (1 - 6 * t2) + psi2 * (9 - 68 * t2) + 72 * psi * t2 + 24 * t4) -
                  x7 * (1.0 / 5040) * (61 + 662 * t2 + 1320 * t4 + 720 * t6));
    *lat = phi * kRadToDeg;
    *lon = lambda * kRadToDeg;
}

void LatLonToNZTM(double lon, double lat, int* east, int* north)
{
    if (!IsInNewZealandBox(lat, lon)) {
        *east = 0;
        *north = 0;
        return;
    }
    TransverseMercatorForward(lat, lon, east, north, kNZTMCentralMeridianRadians, kNZTMFalseEasting,
                              kTMFalseNorthing, kUTMScale);
}

bool NZTMToLatLon(int east, int north, double* lon, double* lat)
{
    if (!IsInGridExtent(east, north, csNZTM))
        return false;
    TransverseMercatorInverse(east, north, lat, lon, kNZTMCentralMeridianRadians, kNZTMFalseEasting,
                              kTMFalseNorthing, kUTMScale);
    return true;
}

bool LatLonToCITM(double lon, double lat, int* east, int* north)
{
    TransverseMercatorForward(lat, lon, east, north, kCITMCentralMeridianRadians, kCITMFalseEasting,
                              kTMFalseNorthing, 1.0);
    return true;
}

bool CITMToLatLon(int east, int north, double* lon, double* lat)
{
    TransverseMercatorInverse(east, north, lat, lon, kCITMCentralMeridianRadians, kCITMFalseEasting,
                              kTMFalseNorthing, 1.0);
    return true;
}

// Out-of-area input gives 0, 0 here rather than an arbitrary grid value.
void NZTMToNZMG(int east, int north, int* nzmgEast, int* nzmgNorth)
{
    double lon = 0, lat = 0, e = 0, n = 0;
    if (NZTMToLatLon(east, north, &lon, &lat) && LatLonToNZMG(&e, &n, lon, lat)) {
        *nzmgEast = RoundGrid(e);
        *nzmgNorth = RoundGrid(n);
    } else {
        *nzmgEast = 0;
        *nzmgNorth = 0;
    }
}

void NZMGToNZTM(int east, int north, int* nztmEast, int* nztmNorth)
{
    double lon, lat;
    NZMGToLatLon(east, north, &lon, &lat); // 0, 0 outside the NZMG box ...
    LatLonToNZTM(lon, lat, nztmEast, nztmNorth); // ... which this turns into 0, 0
}

// ---- Semicircle forms ----

bool SemicirclesToNZMG(int* east, int* north, int lonSemicircles, int latSemicircles)
{
    const double lat = tarnwick::SemicirclesToDegrees(latSemicircles);
    const double lon = tarnwick::SemicirclesToDegrees(lonSemicircles);
    double e, n;
    if (!IsInNewZealandBox(lat, lon) || !LatLonToNZMG(&e, &n, lon, lat))
        return false;
    *east = RoundGrid(e);
    *north = RoundGrid(n);
    return true;
}

bool SemicirclesToNZTM(int* east, int* north, int lonSemicircles, int latSemicircles)
{
    const double lat = tarnwick::SemicirclesToDegrees(latSemicircles);
    const double lon = tarnwick::SemicirclesToDegrees(lonSemicircles);
    if (!IsInNewZealandBox(lat, lon))
        return false;
    LatLonToNZTM(lon, lat, east, north);
    return true;
}

bool SemicirclesToUTM4(int latSemicircles, int lonSemicircles, int* east, int* north)
{
    const double lat = tarnwick::SemicirclesToDegrees(latSemicircles);
    const double lon = tarnwick::SemicirclesToDegrees(lonSemicircles);
    if (!InUTM4ForwardArea(lat, lon))
        return false;
    TransverseMercatorForward(lat, lon, east, north, tarnwick::kUTM4CentralMeridian * kDegToRad, kUTM4FalseEasting,
                              kTMFalseNorthing, kUTMScale);
    return true;
}

bool SemicirclesToCITM(int latSemicircles, int lonSemicircles, int* east, int* north)
{
    const double lat = tarnwick::SemicirclesToDegrees(latSemicircles);
    const double lon = tarnwick::SemicirclesToDegrees(lonSemicircles);
    if (!InCITMForwardArea(lat, lon))
        return false;
    return LatLonToCITM(lon, lat, east, north);
}

bool NZMGToSemicircles(int east, int north, int* lon, int* lat)
{
    if (!IsInGridExtent(east, north, csNZMG))
        return false;
    double lonDeg, latDeg;
    NZMGToLatLon(east, north, &lonDeg, &latDeg);
    return GridResultToSemicircles(latDeg, lonDeg, lat, lon);
}

bool NZTMToSemicircles(int east, int north, int* lon, int* lat)
{
    double lonDeg, latDeg;
    if (!NZTMToLatLon(east, north, &lonDeg, &latDeg))
        return false;
    return GridResultToSemicircles(latDeg, lonDeg, lat, lon);
}

bool UTM4ToSemicircles(int east, int north, int* lat, int* lon)
{
    if (!IsInGridExtent(east, north, csUTM4))
        return false;
    double latDeg, lonDeg;
    TransverseMercatorInverse(east, north, &latDeg, &lonDeg, tarnwick::kUTM4CentralMeridian * kDegToRad,
                              kUTM4FalseEasting, kTMFalseNorthing, kUTMScale);
    return GridResultToSemicircles(latDeg, lonDeg, lat, lon);
}

bool CITMToSemicircles(int east, int north, int* lat, int* lon)
{
    // Any easting and northing is accepted, so far-off values can produce
    // angles beyond the globe; those are refused rather than overflowing.
    double latDeg, lonDeg;
    CITMToLatLon(east, north, &lonDeg, &latDeg);
    return GridResultToSemicircles(latDeg, lonDeg, lat, lon);
}

bool GridToSemicircles(int east, int north, int kind, int* lat, int* lon)
{
    switch (kind) {
    case csNZMG:
        return NZMGToSemicircles(east, north, lon, lat);
    case csNZTM:
        return NZTMToSemicircles(east, north, lon, lat);
    case csUTM4:
        return UTM4ToSemicircles(east, north, lat, lon);
    case csCITM:
        return CITMToSemicircles(east, north, lat, lon);
    default:
        return false;
    }
}

// ---- Bearings ----

double GridToTrueBearing(double gridBearing, int east, int north, int kind)
{
    // The true azimuth of grid north: the way the point moves on the
    // ellipsoid when its northing grows by a kilometre (or, at the top of the
    // grid, shrinks). Semicircles resolve a centimetre, a thousandth of a
    // degree over that step; grids are conformal, so every direction turns alike.
    constexpr int kStep = 1000;
    int lat0 = 0, lon0 = 0, lat1 = 0, lon1 = 0;
    if (!GridToSemicircles(east, north, kind, &lat0, &lon0))
        return gridBearing;
    int step = kStep;
    if (north > INT_MAX - kStep || !GridToSemicircles(east, north + step, kind, &lat1, &lon1)) {
        step = -kStep;
        if (north < INT_MIN + kStep || !GridToSemicircles(east, north + step, kind, &lat1, &lon1))
            return gridBearing;
    }
    const double sign = step > 0 ? 1.0 : -1.0;
    const double dLat = sign * (static_cast<double>(lat1) - lat0);
    // Across the antimeridian the difference wraps as 32-bit semicircles do.
    const double dLon = sign * static_cast<int32_t>(static_cast<uint32_t>(lon1) - static_cast<uint32_t>(lon0));
    const double latitude = (static_cast<double>(lat0) + lat1) / 2 * tarnwick::kDegreesPerSemicircle * kDegToRad;
    // A degree of longitude spans cos(latitude) times the prime vertical's
    // radius of curvature, a degree of latitude the meridian's (GRS80).
    const double s = std::sin(latitude);
    const double radiusRatio = (1 - kE2 * s * s) / (1 - kE2);
    const double convergence = std::atan2(dLon * std::cos(latitude) * radiusRatio, dLat) * kRadToDeg;
    double bearing = std::fmod(gridBearing + convergence, 360.0);
    if (bearing < 0)
        bearing += 360.0;
    return bearing >= 360.0 ? 0.0 : bearing;
}

namespace tarnwick {

namespace {

bool ToSemicircles(double latitude, double longitude, int* latSemicircles, int* lonSemicircles,
                   double (*whole)(double))
{
    if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180))
        return false;
    const double lon = whole(longitude * kSemicirclesPerDegree);
    *latSemicircles = static_cast<int>(whole(latitude * kSemicirclesPerDegree));
    // +180 degrees is 2^31 semicircles, one beyond int32: the same meridian as -180.
    *lonSemicircles = lon >= 2147483648.0 ? std::numeric_limits<int>::min() : static_cast<int>(lon);
    return true;
}

} // namespace

bool DegreesToSemicircles(double latitude, double longitude, int* latSemicircles, int* lonSemicircles)
{
    return ToSemicircles(latitude, longitude, latSemicircles, lonSemicircles, [](double v) { return std::trunc(v); });
}

bool DegreesToNearestSemicircles(double latitude, double longitude, int* latSemicircles, int* lonSemicircles)
{
    return ToSemicircles(latitude, longitude, latSemicircles, lonSemicircles, [](double v) { return std::round(v); });
}

std::string SemicirclesToDegreesText(int semicircles)
{
    // A semicircle is 45 / 2^29 degrees, so 10^9 of them are 87890625 / 2^20
    // nanodegrees: whole numbers give the digits exactly, with no rounding of
    // a double in the way.
    constexpr int64_t kNanodegreesNumerator = 87890625;
    constexpr int kNanodegreesShift = 20;
    const int64_t scaled = std::abs(static_cast<int64_t>(semicircles)) * kNanodegreesNumerator;
    const int64_t nanodegrees = (scaled + (int64_t(1) << kNanodegreesShift) - 1) >> kNanodegreesShift;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%09lld", semicircles < 0 ? "-" : "",
                  static_cast<long long>(nanodegrees / 1000000000), static_cast<long long>(nanodegrees % 1000000000));
    return text;
}

const char* CoordinateSystemName(int system)
{
    return system >= 0 && system < kSystemCount ? kSystemNames[system] : "";
}

bool IsInSystemArea(double latitude, double longitude, int system)
{
    switch (system) {
    case csNZMG:
    case csNZTM:
    case csNZGD49:
    case csNZGD2000:
        return IsInNewZealandBox(latitude, longitude);
    case csUTM4:
        return longitude > -161 && longitude < -155 && latitude > -23 && latitude < -17;
    case csCITM:
        return longitude > -178 && longitude < -174 && latitude > -45 && latitude < -42;
    case csWGS84:
        return true;
    default:
        return false;
    }
}

} // namespace tarnwick
