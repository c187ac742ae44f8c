#include "geodata/geometry/Math3D.h"

#include <cmath>
#include <utility>

namespace tarnwick {

float Vec3Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Vec3Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const Vector3& v)
{
    return std::sqrt(Vec3Dot(v, v));
}

Vector3 Vec3Normalize(const Vector3& v)
{
    const float length = Vec3Length(v);
    return length > 0.0f ? v / length : Vector3{};
}

Vector4 Vec3Transform(const Vector3& v, const Matrix4& m)
{
    Vector4 r;
    r.x = v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + m(3, 0);
    r.y = v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + m(3, 1);
    r.z = v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + m(3, 2);
    r.w = v.x * m(0, 3) + v.y * m(1, 3) + v.z * m(2, 3) + m(3, 3);
    return r;
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix4& m)
{
    const Vector4 r = Vec3Transform(v, m);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Matrix4 MatrixIdentity()
{
    Matrix4 m;
    for (int i = 0; i < 4; ++i)
        m(i, i) = 1.0f;
    return m;
}

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a(i, k)) * b(k, j);
            r(i, j) = static_cast<float>(sum);
        }
    return r;
}

// Gauss-Jordan elimination with partial pivoting, in doubles: the view
// matrices hold eye positions of millions of metres beside unit rotations.
std::optional<Matrix4> MatrixInverse(const Matrix4& m)
{
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m(i, j);
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        if (a[pivot][column] == 0.0 || !std::isfinite(a[pivot][column]))
            return std::nullopt;
        if (pivot != column)
            for (int j = 0; j < 8; ++j)
                std::swap(a[pivot][j], a[column][j]);
        const double scale = 1.0 / a[column][column];
        for (int j = 0; j < 8; ++j)
            a[column][j] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column || a[row][column] == 0.0)
                continue;
            const double factor = a[row][column];
            for (int j = 0; j < 8; ++j)
                a[row][j] -= factor * a[column][j];
        }
    }
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = static_cast<float>(a[i][j + 4]);
    return r;
}

Matrix4 MatrixTranslation(float x, float y, float z)
{
    Matrix4 m = MatrixIdentity();
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

Matrix4 MatrixRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 m = MatrixIdentity();
    m(1, 1) = c;
    m(1, 2) = s;
    m(2, 1) = -s;
    m(2, 2) = c;
    return m;
}

Vector3 Vec3RotateAxis(const Vector3& v, const Vector3& axis, float angle)
{
    const Vector3 k = Vec3Normalize(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + Vec3Cross(k, v) * s + k * (Vec3Dot(k, v) * (1.0f - c));
}

Matrix4 MatrixRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 m = MatrixIdentity();
    m(0, 0) = c;
    m(0, 2) = -s;
    m(2, 0) = s;
    m(2, 2) = c;
    return m;
}

Matrix4 MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    Matrix4 m;
    m(0, 0) = yScale / aspect;
    m(1, 1) = yScale;
    m(2, 2) = zFar / (zFar - zNear);
    m(2, 3) = 1.0f;
    m(3, 2) = -zNear * zFar / (zFar - zNear);
    return m;
}

Matrix4 MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up)
{
    const Vector3 zAxis = Vec3Normalize(at - eye);
    Vector3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
    // Looking along the up vector leaves no sideways direction: east (x) is
    // taken, so a camera looking straight down keeps north up.
    if (xAxis == Vector3{})
        xAxis = {1.0f, 0.0f, 0.0f};
    const Vector3 yAxis = Vec3Cross(zAxis, xAxis);
    Matrix4 m;
    m(0, 0) = xAxis.x;
    m(1, 0) = xAxis.y;
    m(2, 0) = xAxis.z;
    m(0, 1) = yAxis.x;
    m(1, 1) = yAxis.y;
    m(2, 1) = yAxis.z;
    m(0, 2) = zAxis.x;
    m(1, 2) = zAxis.y;
    m(2, 2) = zAxis.z;
    m(3, 0) = -Vec3Dot(xAxis, eye);
    m(3, 1) = -Vec3Dot(yAxis, eye);
    m(3, 2) = -Vec3Dot(zAxis, eye);
    m(3, 3) = 1.0f;
    return m;
}

} // namespace tarnwick
