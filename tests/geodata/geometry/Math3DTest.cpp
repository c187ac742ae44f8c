// The 3D view's vectors and matrices against the formulas of the Direct3D
// extension library's documentation (row vectors, left-handed, depth 0..1),
// worked by hand for the camera the 3D view starts with.
#include "geodata/geometry/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace math3d_test {

using namespace tarnwick;

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The translation row holds metres of map coordinates (millions), where a
// float resolves half a metre; the rest are unit rotations.
void ExpectIdentity(const Matrix4& m, float tolerance, float translationTolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m(i, j), i == j ? 1.0f : 0.0f, i == 3 ? translationTolerance : tolerance) << i << "," << j;
}

} // namespace

TEST(Math3D, VectorOperations)
{
    EXPECT_EQ(Vec3Cross({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
    EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_FLOAT_EQ(Vec3Length({3, 4, 12}), 13.0f);
    ExpectNear(Vec3Normalize({0, 400, -1000}), {0, 0.371391f, -0.928477f}, 1e-6f);
    EXPECT_EQ(Vec3Normalize({0, 0, 0}), (Vector3{0, 0, 0}));
}

// D3DXMatrixLookAtLH: zaxis = normal(At - Eye), xaxis = normal(cross(Up,
// zaxis)), yaxis = cross(zaxis, xaxis); rows xaxis.x yaxis.x zaxis.x 0 ...,
// last row -dot(xaxis, eye), -dot(yaxis, eye), -dot(zaxis, eye), 1. By hand
// for the eye 3000 m up and 7500 m south of the target at the origin.
TEST(Math3D, LookAtLeftHanded)
{
    const Matrix4 view = MatrixLookAtLH({0, 3000, -7500}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(view.Row(0), {1, 0, 0}, 1e-6f);
    // Columns xaxis (1, 0, 0), yaxis (0, 0.928477, 0.371391), zaxis (0, -0.371391, 0.928477).
    ExpectNear(view.Row(1), {0, 0.928477f, -0.371391f}, 1e-6f);
    ExpectNear(view.Row(2), {0, 0.371391f, 0.928477f}, 1e-6f);
    EXPECT_NEAR(view(3, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(view(3, 1), 0.0f, 1e-3f);
    EXPECT_NEAR(view(3, 2), 8077.747f, 1e-2f);
    EXPECT_FLOAT_EQ(view(3, 3), 1.0f);
    // The target lies straight ahead at the eye's distance; a point east of it to the right.
    ExpectNear(Vec3TransformCoord({0, 0, 0}, view), {0, 0, 8077.747f}, 1e-2f);
    EXPECT_GT(Vec3TransformCoord({100, 0, 0}, view).x, 0.0f);
}

// D3DXMatrixPerspectiveFovLH: yScale = cot(fovY / 2), xScale = yScale /
// aspect; _33 = zf / (zf - zn), _34 = 1, _43 = -zn zf / (zf - zn).
TEST(Math3D, PerspectiveMapsNearAndFarToZeroAndOne)
{
    const float fov = static_cast<float>(std::numbers::pi / 6);
    const Matrix4 p = MatrixPerspectiveFovLH(fov, 2.0f, 2692.0f, 40385.0f);
    EXPECT_NEAR(p(1, 1), 3.7320508f, 1e-5f); // cot 15°
    EXPECT_NEAR(p(0, 0), 1.8660254f, 1e-5f);
    EXPECT_NEAR(p(2, 2), 40385.0f / (40385.0f - 2692.0f), 1e-6f);
    EXPECT_FLOAT_EQ(p(2, 3), 1.0f);
    EXPECT_NEAR(p(3, 2), -2692.0f * 40385.0f / (40385.0f - 2692.0f), 1e-2f);
    EXPECT_FLOAT_EQ(p(3, 3), 0.0f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 2692}, p).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 40385}, p).z, 1.0f, 1e-6f);
    // The top edge of the field of view at distance d is d × tan 15° up.
    EXPECT_NEAR(Vec3TransformCoord({0, 10000 * std::tan(fov / 2), 10000}, p).y, 1.0f, 1e-5f);
    // Behind the eye w is negative.
    EXPECT_LT(Vec3Transform({0, 0, -10}, p).w, 0.0f);
}

TEST(Math3D, RotationsTurnYTowardsZAndZTowardsX)
{
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    ExpectNear(Vec3TransformCoord({0, 1, 0}, MatrixRotationX(quarter)), {0, 0, 1}, 1e-6f);
    ExpectNear(Vec3TransformCoord({0, 0, 1}, MatrixRotationY(quarter)), {1, 0, 0}, 1e-6f);
    ExpectNear(Vec3TransformCoord({1, 2, 3}, MatrixTranslation(10, 20, 30)), {11, 22, 33}, 1e-6f);
}

TEST(Math3D, ProductAppliesTheLeftMatrixFirst)
{
    const Matrix4 m = MatrixMultiply(MatrixTranslation(1, 0, 0), MatrixRotationY(static_cast<float>(std::numbers::pi / 2)));
    // (0, 0, 0) moved to (1, 0, 0), then turned to (0, 0, -1).
    ExpectNear(Vec3TransformCoord({0, 0, 0}, m), {0, 0, -1}, 1e-6f);
}

TEST(Math3D, InverseUndoesTheCameraAndRefusesSingularMatrices)
{
    const Matrix4 view = MatrixLookAtLH({1700000, 3400, 5490000}, {1700500, 200, 5500000}, {0, 1, 0});
    const std::optional<Matrix4> camera = MatrixInverse(view);
    ASSERT_TRUE(camera);
    ExpectIdentity(MatrixMultiply(view, *camera), 1e-5f, 1.0f);
    // The camera's last row is the eye, its third the viewing direction.
    ExpectNear(camera->Row(3), {1700000, 3400, 5490000}, 1.0f);
    ExpectNear(camera->Row(2), Vec3Normalize(Vector3{500, -3200, 10000}), 1e-5f);
    Matrix4 flat = MatrixIdentity();
    flat(2, 2) = 0.0f;
    EXPECT_FALSE(MatrixInverse(flat));
    EXPECT_FALSE(MatrixInverse(Matrix4{}));
}

} // namespace math3d_test
