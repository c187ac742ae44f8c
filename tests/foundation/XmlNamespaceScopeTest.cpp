// Namespace declarations in force at an element: prefixes and the default
// namespace bound by xmlns attributes, nested scopes and their end.
#include "foundation/XmlNamespaceScope.h"

#include <gtest/gtest.h>

namespace xml_namespace_scope_test {

using tarnwick::XmlNamespaceScope;

namespace {

constexpr const char* kGpx = "http://www.topografix.com/GPX/1/1";
constexpr const char* kGarmin = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";

TEST(XmlNamespaceScope, PrefixesAndTheDefaultResolveToTheirNamespaces)
{
    XmlNamespaceScope scope;
    scope.OpenElement();
    EXPECT_TRUE(scope.Declare("xmlns", kGpx));
    EXPECT_TRUE(scope.Declare("xmlns:gpxx", kGarmin));
    EXPECT_FALSE(scope.Declare("version", "1.1"));
    EXPECT_FALSE(scope.Declare("xmlnsfoo", "x")); // an ordinary attribute

    const XmlNamespaceScope::Name plain = scope.Resolve("wpt");
    EXPECT_EQ(plain.prefix, "");
    EXPECT_EQ(plain.local, "wpt");
    EXPECT_EQ(plain.uri, kGpx);
    const XmlNamespaceScope::Name garmin = scope.Resolve("gpxx:Proximity");
    EXPECT_EQ(garmin.prefix, "gpxx");
    EXPECT_EQ(garmin.local, "Proximity");
    EXPECT_EQ(garmin.uri, kGarmin);
    EXPECT_EQ(scope.Resolve("other:x").uri, ""); // a prefix never bound
}

TEST(XmlNamespaceScope, InnerDeclarationsHoldUntilTheirElementEnds)
{
    XmlNamespaceScope scope;
    scope.OpenElement();
    scope.Declare("xmlns:g", kGpx);
    scope.OpenElement();
    scope.Declare("xmlns:g", kGarmin);
    scope.Declare("xmlns", kGarmin);
    EXPECT_EQ(scope.Resolve("g:a").uri, kGarmin);
    EXPECT_EQ(scope.Resolve("a").uri, kGarmin);
    scope.OpenElement();
    scope.Declare("xmlns", ""); // undeclares the default namespace
    EXPECT_EQ(scope.Resolve("a").uri, "");
    scope.CloseElement();
    EXPECT_EQ(scope.Resolve("a").uri, kGarmin);
    scope.CloseElement();
    EXPECT_EQ(scope.Resolve("g:a").uri, kGpx);
    EXPECT_EQ(scope.Resolve("a").uri, "");
    scope.CloseElement();
    scope.CloseElement(); // one end too many changes nothing
    EXPECT_EQ(scope.Resolve("g:a").uri, "");
}

} // namespace

} // namespace xml_namespace_scope_test
