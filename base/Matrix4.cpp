/*
 * Builds, combines, inverts and applies 4 x 4 matrices. Translate, Scale, RotateZ and RotateAxis
 * each take a fresh identity matrix, fill in the elements they need and pass it to Apply, which
 * uses Multiply to put it to the left of the transform already held. The rotations first run their
 * sine and cosine through SnapUnit, so that rounding noise does not enter the product.
 */
#include "base/Matrix4.h"

#include <cmath>
#include <cstring>

void Matrix4::LoadIdentity() {
    // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix4::Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    // The product is collected here because out may be a or b, whose elements are still being
    // read.
    float result[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += b.m[i * 4 + k] * a.m[k * 4 + j];
            result[i * 4 + j] = sum;
        }
    }
    std::memcpy(out.m, result, sizeof(result));
}

void Matrix4::Inverse(Matrix4& out) const {
    const float* a = m;
    // 2 x 2 minors of the top two rows and of the bottom two rows; the cofactors are built
    // from them.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    // The numbers 0 to 5 stand for the column pairs 01, 02, 03, 12, 13 and 23, in the s minors as
    // in the c minors.
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];

    // Each s minor is paired with the c minor of the two other columns, such as 01 with 23.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero counts as singular, as after Scale(0, 1, 1) on an identity matrix; a tiny
    // determinant is still inverted.
    if (det == 0.0f) return;
    const float inv = 1.0f / det;

    float r[16];
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    std::memcpy(out.m, r, sizeof(r));
}

// The fourth row is not used and nothing is divided by w, so a projection needs TransformVec4
// instead.
Vector3 Matrix4::TransformPoint(const Vector3& p) const {
    return Vector3{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                   m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Vector4 Matrix4::TransformVec4(const Vector4& v) const {
    return Vector4{m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w,
                   m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7] * v.w,
                   m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11] * v.w,
                   m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15] * v.w};
}

bool Matrix4::Equals(const Matrix4& other) const {
    return std::memcmp(m, other.m, sizeof(m)) == 0;
}

void Matrix4::Translate(float x, float y, float z) {
    Matrix4 t;
    // After Scale(2, 2, 2), Translate(5, 0, 0) takes x = 1 to 2 and then to 7; the 5 itself is not
    // scaled.
    t.m[3] = x;
    t.m[7] = y;
    t.m[11] = z;
    Apply(t);
}

void Matrix4::Scale(float x, float y, float z) {
    Matrix4 t;
    t.m[0] = x;
    t.m[5] = y;
    t.m[10] = z;
    Apply(t);
}

void Matrix4::RotateZ(float radians) {
    const float s = SnapUnit(std::sin(radians));
    const float c = SnapUnit(std::cos(radians));
    Matrix4 t;
    t.m[0] = c;
    // With this sign a quarter turn takes (1, 0) to (0, -1). RotateAxis about (0, 0, 1) places s
    // and -s in the same way.
    t.m[1] = s;
    t.m[4] = -s;
    t.m[5] = c;
    Apply(t);
}

void Matrix4::RotateAxis(float radians, float x, float y, float z) {
    const float lengthSquared = x * x + y * y + z * z;
    if (lengthSquared == 0.0f) return; // no axis: no rotation, rather than a matrix of NaNs
    // An axis already of length 1 skips the square root and divisions and keeps its exact
    // components.
    if (lengthSquared != 1.0f) {
        const float length = std::sqrt(lengthSquared);
        x /= length;
        y /= length;
        z /= length;
    }
    const float s = SnapUnit(std::sin(radians));
    const float c = SnapUnit(std::cos(radians));
    const float t = 1.0f - c;
    Matrix4 r;
    r.m[0] = x * x * t + c;
    r.m[1] = x * y * t + z * s;
    r.m[2] = SnapUnit(x * z * t - y * s);
    r.m[4] = x * y * t - z * s;
    r.m[5] = y * y * t + c;
    r.m[6] = SnapUnit(y * z * t + x * s);
    r.m[8] = SnapUnit(x * z * t + y * s);
    r.m[9] = SnapUnit(y * z * t - x * s);
    r.m[10] = SnapUnit(z * z * t + c);
    Apply(r);
}

void Matrix4::RotateAxisDegrees(float degrees, float x, float y, float z) {
    RotateAxis(degrees * 3.1415927f / 180.0f, x, y, z);
}

float Matrix4::SnapUnit(float x) {
    // Returns either zero unchanged, so -0.0 keeps its sign, which Equals can see. A small value
    // such as -0.000004 becomes 0.0 below.
    if (x == 0.0f) return x;
    if (std::fabs(x) < 0.00001f) x = 0.0f;
    if (std::fabs(x - 1.0f) < 0.00001f) x = 1.0f;
    if (std::fabs(x + 1.0f) < 0.00001f) x = -1.0f;
    return x;
}
