/*
 * Builds the draw orders from compact text: a base list of steps per series, plus edit scripts
 * that turn the base into the order for one scale or detail level. ParseVectorDrawSteps reads the
 * step lists. ParseEdits reads the scripts into an Edits map keyed by base step number. Apply then
 * walks the base once to produce the final order. Each base is parsed once, into a function-local
 * static, on the first call of its builder. A malformed step or edit throws std::invalid_argument
 * from that call.
 */
#include "geodata/vector/VectorDrawOrders.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace tarnwick {

namespace {

// Folder series: the 1:50,000 order at detail levels 2 to 4.
constexpr const char* kFolderBase =
    "S2015/0 S3002/2 S3011/2 S3012/2 S3015/2 S3013/2 S3004/2 S3014/2 S3018/2 S3001/2 "
    "S3007/2 S3005/0 S3006/0 S324/0 S341/0 B332/0 B305/0 B349/0 B333/0 B327/0 "
    "B335/0 B317/0 B314/0 B316/0 B315/0 B326/0 B303/0 B344/0 B311/0 B347/0 "
    "S328/0 S312/0 S348/0 S318/0 S323/0 S339/0 S325/0 S350/0 S308/0 S342/0 "
    "S340/0 S338/0 B35/0 S2203/0 S304/0 B141/0 B172/0 B26/0 B26/1 B26/2 "
    "B2030/0 S2002/0 S2064/0 S2044/0 S2093/0 S2114/0 S2134/0 S346/0 S2999/0 S321/0 "
    "S322/0 GRID B2009/0 B2009/1 B2031/0 S2010/0 S2065/0 S2045/0 S2085/0 S2115/0 "
    "S2135/0 B333/0 B29/0 S122/0 S2182/0 S2183/0 B179/0 B309/0 S2018/0 B22/0 "
    "B53/0 S168/0 B38/0 B23/0 B154/0 B27/0 B2008/0 B2004/0 B2074/0 B2046/0 "
    "S302/0 S171/0 S104/0 B329/0 B140/0 B18/0 B19/0 B301/0 B337/0 B46/0 "
    "S336/0 S93/0 B2204/0 B2205/0 B2206/0 B24/0 B2210/0 B2209/0 B2208/0 B2207/0 "
    "B187/0 B5/0 B188/0 B7/0 B185/0 B155/0 B183/0 B184/0 B2012/0 B330/0 "
    "B110/0 B28/0 S2014/3 S2014/0 S2014/1 B2013/0 S106/0 B173/0 B8/0 B8/1 "
    "B96/0 B96/1 B2007/0 B2020/0 B2021/0 B99/0 B169/0 B178/0 B64/0 B63/0 "
    "B43/0 B159/0 B320/0 S126/0 B331/0 B343/0 B2017/0 S160/0 B319/0 B197/0 "
    "B152/0 B153/0 B55/0 B2047/0 B2092/0 B2122/0 B2142/0 B186/0 B105/0 B45/0 "
    "B48/0 B198/0 B32/0 B54/0 B334/0 B12/0 B39/0 S2024/0 S2025/0 S2028/0 "
    "S2029/0 S2032/0 S2003/0 S2005/0 S2006/0 B2011/0 B2063/0 B2043/0 B2083/0 B2019/0 "
    "B2033/0 B2026/0 B2022/0 B2016/0 S2027/0 S2060/0 S2066/0 S2061/0 S2062/0 B2067/0 "
    "S2068/0 S2040/0 S2041/0 S2042/0 B2048/0 S2049/0 S2080/0 S2081/0 S2082/0 B2087/0 "
    "S2088/0 S2110/0 S2111/0 S2112/0 B2117/0 S2118/0 S2130/0 S2131/0 S2132/0 B2137/0 "
    "S2138/0 S3000/0 S3003/0 B3019/0 S3017/0 S3021/0 S3025/0 S3023/0 B3027/0";

// Changes to the base list by scale, by base step numbers.
constexpr const char* kFolder10000 =
    "replace 13 by S3006/1; replace 22-27 by B316/6; remove 48-51; remove 63-65; "
    "replace 72-77 by B122/6 B2183/6; remove 92-94; replace 102-110 by B2206/6; remove 122-137; "
    "replace 153 by B55/4; replace 168-171 by S2024/1 S2025/1 S2028/1 S2029/1; "
    "replace 214-219 by B3024/0 S3016/0 S3020/0 S3026/0 S3022/0 B3027/1";
// Step numbers here count in the base list, not in the result. For example, "replace 22-27" drops
// base steps B317/0 to B303/0 and puts the six listed steps where B317/0 stood.
constexpr const char* kFolder20000 =
    "replace 22-27 by B317/2 B314/5 B316/5 B315/5 B326/5 B303/5; replace 30 by B347/1; "
    "replace 32-43 by S312/1 S348/1 S318/1 S323/1 S339/1 S325/1 S308/1 S342/1 S340/1 S338/1 B35/1; "
    "replace 45-51 by S304/1 B141/1 B172/1 B26/11 B26/12 B26/13 B2030/1; remove 63-65; "
    "replace 72-77 by B333/1 B29/5 B122/5 B2182/5 B179/5; "
    "replace 80-87 by B22/1 B53/1 S168/1 B38/1 B23/1 B154/1 B27/1 B2079/0; "
    "replace 92-94 by S171/3 S104/3 B329/1; "
    "replace 102-137 by S93/1 B2204/5 B2205/5 B2206/5 B24/5 B2210/5 B2209/5 B2208/5 B2207/5 B187/1 B5/1 "
    "B188/1 B7/1 B185/1 B155/1 B183/1 B184/1 B2012/1 B330/1 B110/1 B15/5 S2070/3 S2070/0 S2070/1 B2071/0 "
    "S106/5 B173/5 B8/6 B8/7 B8/8 B96/6 B96/7 B2073/0 B99/2 B169/2; "
    "replace 153 by B55/1; replace 168-171 by S2024/1 S2025/1 S2028/1 S2029/1; remove 214-219";
constexpr const char* kFolder250000 =
    "replace 22-27 by B317/1 B314/1 B316/1 B315/1 B326/1 B303/1; replace 48-51 by B26/3 B26/4; "
    "replace 63-65 by B2009/3 B2009/4; replace 72-77 by B333/2 B29/1 S122/1 S2183/1 S2182/1 B179/1; "
    "replace 92-94 by S171/1; "
    "replace 102-110 by S93/2 B2204/1 B2205/1 B2206/1 B24/1 B2210/1 B2209/1 B2208/1 B2207/1; "
    "replace 122-137 by B28/1 S2051/3 S2051/0 B2052/0 S106/1 S203/0 B173/1 B8/2 B96/2 B96/3 B2007/1 B99/1 "
    "B169/1; "
    "replace 153 by B55/1; replace 168-171 by S2024/1 S2025/1 S2028/1 S2029/1; remove 214-219";
constexpr const char* kFolder500000 =
    "replace 22-27 by B314/2 B316/2 B315/2 B326/2 B303/2; replace 48-51 by B26/5 B26/6; "
    "replace 63-65 by B2009/5 B2009/6; replace 72-77 by B333/3 B122/2 S2183/1 B2182/2; "
    "replace 92-94 by S171/2; "
    "replace 102-110 by B2204/2 B2205/2 B2206/2 B24/2 B2210/2 B2209/2 B2208/2 B2207/2; "
    "replace 122-137 by B28/2 S2090/3 S2090/0 B2091/0 S106/2 S203/1 B173/2 B8/3 B96/3 B96/4; "
    "replace 153 by B55/1; replace 168-171 by S2024/1 S2025/1 S2028/1 S2029/1; remove 214-219";
constexpr const char* kFolder1000000 =
    "replace 22-27 by B314/3 B316/3 B315/3 B303/3; remove 41; replace 48-51 by B26/7 B26/8; remove 60-61; "
    "replace 63-65 by B2009/7 B2009/8; replace 72-77 by B122/3 S2183/1 B2182/3; remove 92-94; "
    "replace 102-110 by B2204/3 B2205/3 B2206/3 B24/3 B2210/3 B2209/3 B2207/3; "
    "replace 122-137 by B28/3 S2120/3 S2120/0 B2121/0 S106/3 S203/2 B173/3 B8/4; "
    "replace 153 by B55/1; replace 168-171 by S2024/2 S2025/2 S2028/2 S2029/2; remove 214-219";
constexpr const char* kFolder2000000 =
    "replace 22-27 by B314/4 B316/4 B315/4 B303/4 B2207/4; remove 41; replace 48-51 by B26/9 B26/10; "
    "remove 60-61; replace 63-65 by B2009/9 B2009/10; replace 72-77 by B122/4 S2183/1 B2182/4; "
    "remove 92-94; replace 102-110 by B2204/4 B2205/4 B2206/4 B24/4 B2210/4 B2209/4 B2207/4; "
    "replace 122-137 by B28/4 S2140/3 S2140/0 B2141/0 S203/3 B173/4 B8/5; "
    "replace 153 by B55/1; replace 168-171 by S2024/2 S2025/2 S2028/2 S2029/2; remove 214-219";
// Scales with no list of their own get this script: most optional ranges are removed with nothing
// in their place.
constexpr const char* kFolderOther =
    "remove 22-27; remove 48-51; remove 63-65; remove 72-77; remove 92-94; remove 102-110; remove 122-137; "
    "replace 153 by B55/1; replace 168-171 by S2024/1 S2025/1 S2028/1 S2029/1; remove 214-219";

// Packed series: the order at detail level 2.
constexpr const char* kPackedBase =
    "S2015/0 S4019/2 S4027/2 S4028/2 S4031/2 S4029/2 S4021/2 S4030/2 S4032/2 S4018/2 "
    "S4024/2 S4022/0 S4023/0 S4017/0 S4020/0 B4035/0 S4207/0 S4201/0 S4202/0 S4203/0 "
    "S4204/0 S4205/0 B4033/0 B314/0 S324/0 S341/0 B332/0 B305/0 B349/0 B333/0 "
    "B327/0 B335/0 B317/0 B315/0 B303/0 B344/0 B311/0 B347/0 S328/0 S312/0 "
    "S348/0 S318/0 S323/0 S339/0 S325/0 S350/0 S308/0 S340/0 S342/0 S338/0 "
    "B141/0 S304/0 B172/0 B35/0 B316/0 B326/0 S2203/0 B26/0 B26/1 B26/2 "
    "B5029/0 B5029/0 S2002/0 S346/0 S2999/0 S321/0 S322/0 GRID B2009/0 B2009/1 "
    "B2031/0 B5027/1 S2010/0 B333/0 B29/0 B179/0 S122/0 S2183/0 S5019/0 B5022/0 "
    "B5023/0 B5006/0 B22/0 B53/0 B38/0 B23/0 B154/0 B27/0 S168/0 S171/0 "
    "S104/0 B329/0 B140/0 B18/0 B19/0 B46/0 S93/0 B187/0 B5/0 B188/0 "
    "B7/0 B185/0 B155/0 B183/0 B184/0 B2012/0 B110/0 S302/0 B330/0 B301/0 "
    "B337/0 S336/0 B2204/0 B2205/0 B2206/0 B24/0 B2210/0 B2209/0 B2208/0 B2207/0 "
    "B28/0 S2014/3 S2014/0 S2014/1 B2013/0 S106/0 B173/0 B96/0 B96/1 B309/0 "
    "B8/0 B8/1 B319/0 B197/0 B334/0 B12/0 B39/0 B178/0 B64/0 B63/0 "
    "B43/0 B169/0 B169/0 B99/0 B2007/0 B2020/0 B2021/0 S126/0 B5017/0 B5024/0 "
    "B5025/0 B5026/0 B28/0 B159/0 B320/0 B331/0 B343/0 B2017/0 S160/0 B152/0 "
    "B153/0 B55/0 B186/0 B105/0 B45/0 B48/0 B198/0 B32/0 B54/0 S2024/0 "
    "S2025/0 S2028/0 S2029/0 B5007/0 B5016/0 B5015/0 B5004/0 B5018/0 B5021/0";

// These scripts count steps in kPackedBase. Detail level 2, and any level without a script here,
// draws the base unchanged.
constexpr const char* kPackedLevel0 =
    "replace 23 by B4039/0; replace 25-26 by S5332/0 S5334/0; replace 47-54 by S5333/0; "
    "replace 58-62 by B5330/5 B5330/6; remove 66-67; replace 69-76 by B5331/5 B5331/6; remove 79-107; "
    "remove 130-152; replace 162-179 by S5429/0 S5335/0 S5336/0 S5337/0 S5338/0 B5407/0";
constexpr const char* kPackedLevel1 =
    "replace 23 by B4036/0 B4038/0; replace 25-26 by S5332/0 S5334/0; replace 47-54 by S5333/0; "
    "replace 58-62 by B5330/3 B5330/4 B5328/0; remove 66-67; "
    "replace 69-73 by B5331/3 B5331/4 B5327/1 S5305/0; replace 79-88 by S5319/0 B5322/0 B5306/0; "
    "replace 149-152 by B5317/0 B5324/0 B5325/0 B5326/0; "
    "replace 162-179 by S5329/0 S5335/0 S5336/0 S5337/0 S5338/0 B5307/0 B5316/0 B5315/0 B5304/0 B5318/0 B5321/0";
// "after 16: insert S4200/0" keeps base step 16 (B4035/0) and puts S4200/0 straight after it,
// before S4207/0.
constexpr const char* kPackedLevel3 =
    "after 16: insert S4200/0; replace 23 by B4037/0; replace 62 by B5129/0; "
    "replace 72-73 by B5127/1 S5105/0; replace 79-82 by S5119/0 B5122/0 B5123/0 B5106/0; "
    "replace 149-152 by B5117/0 B5124/0 B5125/0 B5126/0; "
    "replace 174-179 by B5107/0 B5116/0 B5115/0 B5104/0 B5118/0 B5121/0";
constexpr const char* kPackedLevel4 =
    "after 16: insert S4200/0; replace 23 by B4034/0; replace 62 by B5228/0; "
    "replace 72-73 by B5227/1 S5205/0; replace 79-82 by S5219/0 B5222/0 B5223/0 B5206/0; "
    "replace 149-152 by B5217/0 B5224/0 B5225/0 B5226/0; "
    "replace 174-179 by B5207/0 B5216/0 B5215/0 B5204/0 B5218/0 B5221/0";

// Drawn as listed; no edit script applies to the overlay.
constexpr const char* kOverlay =
    "B173/6 S93/3 B23/2 B154/2 B27/2 B2160/0 B2159/0 B26/14 B26/15 S2150/0 S2151/0 B55/3 B2158/0 S2152/0 "
    "S2154/0 S2155/0 B2156/0 S2157/0";

// Trims blanks from each part and drops parts left empty, so "a; ; b;" with ';' gives "a" and "b".
// The parts view into text, which must outlive them; every caller here passes a string literal.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            parts.push_back(part);
        // The last part has no separator after it.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

// Accepts only ASCII digits, with no sign. The nine-digit limit keeps the value at or below
// 999,999,999, which cannot overflow int.
int Number(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        throw std::invalid_argument("draw order: bad number '" + std::string(text) + "'");
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw std::invalid_argument("draw order: bad number '" + std::string(text) + "'");
        value = value * 10 + (c - '0');
    }
    return value;
}

// Base step numbers (1-based) to what takes their place.
struct Edits {
    std::map<int, VectorDrawOrder> replaceFirst; // the steps put in place of a range
    std::map<int, bool> dropped;                 // every step of a replaced or removed range
    // Steps to put after the base step whose number is the key. The base step itself is kept.
    std::map<int, VectorDrawOrder> insertAfter;
};

// "22-27" gives 22 and 27; "13" gives 13 for both ends.
void ParseRange(std::string_view text, int& first, int& last)
{
    const size_t dash = text.find('-');
    first = Number(text.substr(0, dash));
    last = dash == std::string_view::npos ? first : Number(text.substr(dash + 1));
}

// Each ';'-separated edit is "replace A[-B] by steps", "remove A[-B]" or "after N: insert steps".
// A second edit starting at the same step number overwrites the first one's replacement.
Edits ParseEdits(std::string_view script)
{
    Edits edits;
    for (std::string_view edit : Split(script, ';')) {
        int first = 0, last = 0;
        if (edit.rfind("replace ", 0) == 0) {
            const size_t by = edit.find(" by ");
            // 8 is the length of "replace ".
            ParseRange(edit.substr(8, by - 8), first, last);
            edits.replaceFirst[first] = ParseVectorDrawSteps(edit.substr(by + 4));
        } else if (edit.rfind("remove ", 0) == 0) {
            ParseRange(edit.substr(7), first, last);
            // A removal is a replacement by no steps, so Apply treats both alike.
            edits.replaceFirst[first] = {};
        } else if (edit.rfind("after ", 0) == 0) {
            const size_t colon = edit.find(": insert ");
            // 6 and 9 are the lengths of "after " and ": insert ". The continue skips the dropping
            // loop, so the base step stays.
            edits.insertAfter[Number(edit.substr(6, colon - 6))] = ParseVectorDrawSteps(edit.substr(colon + 9));
            continue;
        } else {
            throw std::invalid_argument("draw order: bad change '" + std::string(edit) + "'");
        }
        // Marks the whole range so Apply leaves every one of those base steps out; the replacement
        // sits only at the first.
        for (int i = first; i <= last; ++i)
            edits.dropped[i] = true;
    }
    return edits;
}

// The script's numbers always refer to base positions, never to a result shifted by earlier edits.
// So edits need no order and no renumbering. Steps numbered past the base's end are never visited.
VectorDrawOrder Apply(const VectorDrawOrder& base, const char* script)
{
    // A null script gives an unchanged copy of the base; the 1:50,000 folder order and packed
    // level 2 take this path.
    if (!script)
        return base;
    const Edits edits = ParseEdits(script);
    VectorDrawOrder order;
    for (int number = 1; number <= static_cast<int>(base.size()); ++number) {
        // Order at each position: replacement steps first, then the base step if not dropped, then
        // any insertions after it.
        if (auto it = edits.replaceFirst.find(number); it != edits.replaceFirst.end())
            order.insert(order.end(), it->second.begin(), it->second.end());
        if (!edits.dropped.count(number))
            order.push_back(base[static_cast<size_t>(number - 1)]);
        if (auto it = edits.insertAfter.find(number); it != edits.insertAfter.end())
            order.insert(order.end(), it->second.begin(), it->second.end());
    }
    return order;
}

// Scales within half a unit count as equal, so 50000.3 picks the 50,000 order.
bool ScaleIs(double scale, double value)
{
    return std::fabs(scale - value) < 0.5;
}

} // namespace

// Each blank-separated token is "GRID" or a mode letter, a code, '/' and a variant. "B26/1" gives
// Batched, code 26, variant 1.
VectorDrawOrder ParseVectorDrawSteps(std::string_view text)
{
    VectorDrawOrder order;
    for (std::string_view token : Split(text, ' ')) {
        VectorDrawStep step;
        if (token == "GRID") {
            step.mode = VectorDrawStep::Grid;
        } else {
            const size_t slash = token.find('/');
            // "S1/0" is the shortest valid form, hence the four-character minimum. A slash right
            // after the letter still fails, because Number rejects the empty code.
            if (token.size() < 4 || (token[0] != 'S' && token[0] != 'B') || slash == std::string_view::npos)
                throw std::invalid_argument("draw order: bad step '" + std::string(token) + "'");
            step.mode = token[0] == 'S' ? VectorDrawStep::Single : VectorDrawStep::Batched;
            step.code = static_cast<uint16_t>(Number(token.substr(1, slash - 1)));
            step.variant = static_cast<int16_t>(Number(token.substr(slash + 1)));
        }
        order.push_back(step);
    }
    return order;
}

// Writes steps in the form ParseVectorDrawSteps reads, separated by single blanks.
std::string FormatVectorDrawSteps(const VectorDrawOrder& order)
{
    std::string text;
    for (const VectorDrawStep& step : order) {
        if (!text.empty())
            text += ' ';
        if (step.mode == VectorDrawStep::Grid)
            text += "GRID";
        else
            text += (step.mode == VectorDrawStep::Single ? "S" : "B") + std::to_string(step.code) + "/" +
                    std::to_string(step.variant);
    }
    return text;
}

VectorDrawOrder FolderSeriesDrawOrder(double scale, int detailLevel)
{
    // Parsed once on first use and shared by every later call. Each call then applies its script
    // to a copy.
    static const VectorDrawOrder base = ParseVectorDrawSteps(kFolderBase);
    // The first scale within ScaleIs tolerance wins. Any scale not listed falls to kFolderOther.
    const char* script = ScaleIs(scale, 10000)     ? kFolder10000
                         : ScaleIs(scale, 20000)   ? kFolder20000
                         : ScaleIs(scale, 50000)   ? nullptr
                         : ScaleIs(scale, 250000)  ? kFolder250000
                         : ScaleIs(scale, 500000)  ? kFolder500000
                         : ScaleIs(scale, 1000000) ? kFolder1000000
                         : ScaleIs(scale, 2000000) ? kFolder2000000
                                                   : kFolderOther;
    VectorDrawOrder order = Apply(base, script);
    // Applies after the scale's script, at detail levels 0 and 1, except at 1:20,000.
    if ((detailLevel == 0 || detailLevel == 1) && !ScaleIs(scale, 20000)) {
        // Zoomed out: one scrub symbol in place of another, and no scrub
        // outline after the single step of code 304.
        VectorDrawOrder adjusted;
        for (const VectorDrawStep& step : order) {
            // Checks the last step already kept, so a batched 141 step of any variant is dropped
            // only when it comes straight after a single 304 step of any variant.
            if (step.mode == VectorDrawStep::Batched && step.code == 141 && !adjusted.empty() &&
                adjusted.back().mode == VectorDrawStep::Single && adjusted.back().code == 304)
                continue;
            adjusted.push_back(step);
            // Only an exact match (single, code 308, variant 0) is renamed; the step keeps its
            // place and variant.
            if (step == VectorDrawStep{VectorDrawStep::Single, 308, 0})
                adjusted.back().code = 5333;
        }
        order = std::move(adjusted);
    }
    return order;
}

// Orders differ only by detail level. Print mode then adjusts a few steps at levels 2 to 4.
VectorDrawOrder PackedSeriesDrawOrder(int detailLevel, bool printMode)
{
    static const VectorDrawOrder base = ParseVectorDrawSteps(kPackedBase);
    const char* script = detailLevel == 0   ? kPackedLevel0
                         : detailLevel == 1 ? kPackedLevel1
                         : detailLevel == 3 ? kPackedLevel3
                         : detailLevel == 4 ? kPackedLevel4
                                            : nullptr;
    VectorDrawOrder order = Apply(base, script);
    // Single steps of codes 2024, 2025, 2028 and 2029 with variant 0 get variant 3. At level 3,
    // for example, S2024/0 (base step 170, kept by its script) becomes S2024/3.
    if (printMode && detailLevel >= 2 && detailLevel <= 4) {
        for (VectorDrawStep& step : order)
            if (step.mode == VectorDrawStep::Single && step.variant == 0 &&
                (step.code == 2024 || step.code == 2025 || step.code == 2028 || step.code == 2029))
                step.variant = 3;
    }
    return order;
}

// The returned reference stays valid for the rest of the program, since the order is a
// function-local static.
const VectorDrawOrder& OverlayDrawOrder()
{
    static const VectorDrawOrder order = ParseVectorDrawSteps(kOverlay);
    return order;
}

} // namespace tarnwick
