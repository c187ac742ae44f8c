// Reading typed coordinates: ParseCoordinateString over the table of
// coordinate texts that the tests check, beside the least any reader must do
// for the same rows: std::from_chars of the same number fields, the same
// arithmetic of degrees, minutes and seconds or short references, and the same
// final conversion to a point (datum change, semicircles or grid inversion).
// The signs, the field order and the sheet centre are worked out beforehand
// for the reference; the parser finds them in the text.
#include "foundation/ByteStream.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/CoordinateText.h"
#include "geodata/tables/MemoryTable.h"
#include "support/ByteStreams.h"
#include "support/CoordinateTextRows.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const CMemoryTable& Sheets()
{
    static CMemoryTable* sheets = [] {
        auto* table = new CMemoryTable("Sheets");
        CByteStream image = StreamOf(CoordinateTextSheets().Bytes());
        if (!table->Load(&image, nullptr))
            throw std::runtime_error("the sheets table does not load");
        return table;
    }();
    return *sheets;
}

// What the reference reader is told about a row instead of reading it.
struct Recipe {
    const CoordinateTextRow* row;
    std::string text; // both fields, as the parser joins them
    std::vector<std::pair<size_t, size_t>> numbers; // offset and length of each number field
    bool grid = false;
    bool firstIsLatitude = false;
    double latitudeSign = 1;
    double longitudeSign = 1;
    bool eastFirst = true;
    int shortReference = 0; // 0, 100 or 10 metres
    bool oneField = false;
    CGeoPoint reference;
};

double ReadNumber(const std::string& text, const std::pair<size_t, size_t>& field)
{
    double value = 0;
    std::from_chars(text.data() + field.first, text.data() + field.first + field.second, value,
                    std::chars_format::fixed);
    return value;
}

// Degrees with the minutes and seconds that follow when the text holds enough numbers.
void CombineValues(const double* numbers, size_t count, double* a, double* b)
{
    size_t next = 0;
    double values[2] = {0, 0};
    for (int v = 0; v < 2 && next < count; ++v) {
        values[v] = numbers[next++];
        if (values[v] <= 180 && count >= 4) {
            for (size_t part = 0; part < (count >= 5 ? 2u : 1u) && next < count; ++part, ++next)
                values[v] += numbers[next] / (part == 0 ? 60.0 : 3600.0);
        }
    }
    *a = values[0];
    *b = values[1];
}

CGeoPoint Convert(const Recipe& recipe, const double* numbers)
{
    double a = 0;
    double b = 0;
    CGeoPoint point;
    if (!recipe.grid) {
        CombineValues(numbers, recipe.numbers.size(), &a, &b);
        double latitude = (recipe.firstIsLatitude ? a : b) * recipe.latitudeSign;
        double longitude = (recipe.firstIsLatitude ? b : a) * recipe.longitudeSign;
        if (recipe.row->system == csNZMG || recipe.row->system == csNZGD49)
            NZGD49ToNZGD2000(latitude, longitude, &latitude, &longitude);
        int lat = 0;
        int lon = 0;
        if (tarnwick::IsInSystemArea(latitude, longitude, recipe.row->system) &&
            tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon))
            point = CGeoPoint(lat, lon, 0, 0);
        return point;
    }
    a = numbers[0];
    b = recipe.numbers.size() > 1 ? numbers[1] : 0;
    if (recipe.oneField) {
        const double split = recipe.shortReference == 100 ? 1000 : 10000;
        b = std::fmod(a, split);
        a = std::floor(a / split);
    }
    int east = static_cast<int>(recipe.eastFirst ? a : b);
    int north = static_cast<int>(recipe.eastFirst ? b : a);
    if (recipe.shortReference == 100)
        ExpandShortRef100(&east, &north, recipe.reference);
    else if (recipe.shortReference == 10)
        ExpandShortRef10(&east, &north, recipe.reference);
    // Grid rows are in the grid systems 1..4, whose numbers are their grid kinds.
    point.SetFromGrid(east, north, 0, 0, recipe.row->system);
    return point;
}

std::vector<Recipe> MakeRecipes()
{
    std::vector<Recipe> recipes;
    for (const CoordinateTextRow& row : kCoordinateTextRows) {
        Recipe recipe;
        recipe.row = &row;
        recipe.text = std::string(row.first) + " " + row.second;
        // Number fields: runs of digits and points, also after one hemisphere
        // letter ("E174"); digits inside a word ("BQ31", "NZGD2000") are none.
        const std::string& text = recipe.text;
        const auto isNumberChar = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'; };
        for (size_t at = 0; at < text.size();) {
            if (std::isalpha(static_cast<unsigned char>(text[at]))) {
                size_t end = at;
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                    ++end;
                if (end > at + 1 && isNumberChar(at + 1))
                    recipe.numbers.emplace_back(at + 1, end - at - 1);
                at = end;
            } else if (isNumberChar(at)) {
                const size_t start = at;
                while (at < text.size() && isNumberChar(at))
                    ++at;
                recipe.numbers.emplace_back(start, at - start);
            } else {
                ++at;
            }
        }
        std::vector<double> numbers;
        for (const auto& field : recipe.numbers)
            numbers.push_back(ReadNumber(recipe.text, field));
        recipe.grid = row.east != kNoGridExpected;
        recipe.reference = CoordinateTextReference();
        CGeoPoint parsed;
        ParseCoordinateString(row.first, row.second, &parsed, row.system, CoordinateTextReference(), &Sheets());
        if (!recipe.grid) {
            double a = 0;
            double b = 0;
            CombineValues(numbers.data(), numbers.size(), &a, &b);
            recipe.firstIsLatitude = std::fabs(a - std::fabs(row.latitude)) < 0.01;
            recipe.latitudeSign = row.latitude < 0 ? -1 : 1;
            recipe.longitudeSign = row.longitude < 0 ? -1 : 1;
        } else {
            recipe.oneField = numbers.size() == 1;
            const size_t digits = recipe.numbers[0].second;
            if (recipe.oneField)
                recipe.shortReference = digits == 6 ? 100 : 10;
            else if (digits == 3 || digits == 4)
                recipe.shortReference = digits == 3 ? 100 : 10;
            // The sheet named in the text, or the reference point.
            if (recipe.text.find("BQ31") != std::string::npos || recipe.text.find("bq31") != std::string::npos) {
                const CGroundPoint centre = GetSheetCentre("BQ31", Sheets());
                recipe.reference.SetFromGrid(centre.east, centre.north, 0, 0, csNZTM);
            }
            recipe.eastFirst = Convert(recipe, numbers.data()).east == row.east;
        }
        // Both readers must arrive at the same point.
        const CGeoPoint reference = Convert(recipe, numbers.data());
        if (reference.latitude != parsed.latitude || reference.longitude != parsed.longitude)
            throw std::runtime_error(std::string("the reference reads another position for ") + row.name);
        recipes.push_back(std::move(recipe));
    }
    return recipes;
}

const std::vector<Recipe>& Recipes()
{
    static const std::vector<Recipe> recipes = MakeRecipes();
    return recipes;
}

void BM_ParseCoordinateString(benchmark::State& state)
{
    const CMemoryTable& sheets = Sheets();
    const CGeoPoint reference = CoordinateTextReference();
    for (auto _ : state) {
        for (const CoordinateTextRow& row : kCoordinateTextRows) {
            CGeoPoint point;
            benchmark::DoNotOptimize(ParseCoordinateString(row.first, row.second, &point, row.system, reference, &sheets));
            benchmark::DoNotOptimize(point);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kCoordinateTextRows)));
}
BENCHMARK(BM_ParseCoordinateString);

void BM_FromCharsAndConversion(benchmark::State& state)
{
    const std::vector<Recipe>& recipes = Recipes();
    double numbers[8];
    for (auto _ : state) {
        for (const Recipe& recipe : recipes) {
            for (size_t i = 0; i < recipe.numbers.size() && i < 8; ++i)
                numbers[i] = ReadNumber(recipe.text, recipe.numbers[i]);
            CGeoPoint point = Convert(recipe, numbers);
            benchmark::DoNotOptimize(point);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(recipes.size()));
}
BENCHMARK(BM_FromCharsAndConversion);

} // namespace
