// Malformed variants of valid XML for fuzz tests: bytes flipped, fragments of
// markup inserted, ranges deleted or repeated, the end cut off.
#pragma once

#include <random>
#include <string>

namespace tarnwick::test {

// One to four random edits of the seed.
std::string MutatedXml(const std::string& seed, std::mt19937& random);

} // namespace tarnwick::test
