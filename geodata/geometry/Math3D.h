// Vectors and 4 × 4 matrices of the 3D view, in the conventions the 3D code
// was designed with: row vectors multiplied from the left (v × M, so M × N
// applies M first), a left-handed world (x east, y up, z north), and
// projections that put the visible depth in 0 .. 1. Matrices are floats,
// stored row by row; that memory is also what OpenGL's glLoadMatrixf expects
// of the same transform.
#pragma once

#include <optional>

namespace tarnwick {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float k) const { return {x * k, y * k, z * k}; }
    Vector3 operator/(float k) const { return {x / k, y / k, z / k}; }
    bool operator==(const Vector3&) const = default;
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct Matrix4 {
    float m[4][4] = {};

    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }
    // One row as a vector of its first three elements (the camera matrix's
    // rows 0 to 3 are right, up, forward and the eye).
    Vector3 Row(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
};

float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
float Vec3Length(const Vector3& v);
// The unit vector along v; the zero vector stays zero.
Vector3 Vec3Normalize(const Vector3& v);
// (v, 1) × M, with w.
Vector4 Vec3Transform(const Vector3& v, const Matrix4& m);
// (v, 1) × M divided by its w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix4& m);

// v turned by the angle about the axis through the origin, in the sense of
// the rotations below (about y: z towards x).
Vector3 Vec3RotateAxis(const Vector3& v, const Vector3& axis, float angle);

Matrix4 MatrixIdentity();
// a × b: a's transform first.
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// None for a singular matrix.
std::optional<Matrix4> MatrixInverse(const Matrix4& m);
Matrix4 MatrixTranslation(float x, float y, float z);
// Rotations by the angle in radians, turning y towards z (about x) and z
// towards x (about y).
Matrix4 MatrixRotationX(float angle);
Matrix4 MatrixRotationY(float angle);
// The projection of a camera looking along +z: vertical field of view in
// radians, aspect width / height, near and far distances mapped to depth 0 and 1.
Matrix4 MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// The view matrix of an eye looking at a point, up giving the vertical.
// Looking along up itself, x stays the right-hand direction.
Matrix4 MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);

} // namespace tarnwick
