// An excerpt of the published GPX 1.1 schema, for xmllint --schema: the
// document, waypoint, route, track and segment types and lax extensions.
#pragma once

namespace tarnwick::test {

extern const char* const kGpxSchemaExcerpt;

} // namespace tarnwick::test
