#pragma once

// The program's 4 x 4 single-precision matrix. Stored row by row (m[row * 4 + column]);
// points are column vectors, so the translation sits in m[3], m[7] and m[11]. The operations
// that apply a transform multiply it on the left: each acts after those already applied.
// Rotations take radians, except RotateAxisDegrees.

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

class Matrix4 {
public:
    Matrix4() { LoadIdentity(); }

    void LoadIdentity();
    void Identity() { LoadIdentity(); }
    void Assign(const Matrix4& other) { *this = other; }
    float* Data() { return m; }
    const float* Data() const { return m; }

    // out = b x a: a point goes through a first, then b. out may be a or b.
    static void Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
    // The general inverse into out (which may be this matrix); out is left as it was when
    // the matrix is singular.
    void Inverse(Matrix4& out) const;

    // The point (x, y, z, 1) through the first three rows, translation included.
    Vector3 TransformPoint(const Vector3& point) const;
    Vector4 TransformVec4(const Vector4& vector) const;

    // Byte-wise, so 0.0 and -0.0 differ.
    bool Equals(const Matrix4& other) const;
    bool NotEquals(const Matrix4& other) const { return !Equals(other); }

    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    void RotateZ(float radians);
    // About the axis (x, y, z), normalised here. A zero axis leaves the matrix as it is.
    void RotateAxis(float radians, float x, float y, float z);
    void RotateAxisDegrees(float degrees, float x, float y, float z);

    // Snaps values within 0.00001 of 0, 1 or -1 to them, so quarter turns come out exact.
    static float SnapUnit(float x);

    float m[16];

private:
    // this = t x this.
    void Apply(const Matrix4& t) { Multiply(*this, *this, t); }
};
