#pragma once

// A 2D transform built from translations, a rotation and a scale. While it can, it keeps the
// parts apart (simple mode) and builds the matrix only when asked; operations the parts
// cannot express switch it to the matrix itself (complex mode). Both modes give the same
// matrix for the same operations, each acting after the earlier ones.

#include "base/Matrix4.h"

class Transform2D {
public:
    Transform2D() = default;

    // Back to the identity in simple mode, also ending a forced complex mode.
    void Reset();
    // Back to the identity; stays in complex mode when that was forced.
    void Clear();
    void Translate(float x, float y);
    void Rotate(float radians);
    void Scale(float x, float y);
    void TranslateMatrix(float x, float y, float z);
    void RotateMatrix(float degrees, float x, float y, float z);
    void MakeComplex();
    void ForceComplex();
    // The matrix, rebuilt from the parts first when they changed. In complex mode callers may
    // write into it.
    Matrix4& GetMatrix();

    // Read by the drawing code to take shortcuts for plain translations; the parts are
    // meaningful only while mComplex is false.
    Matrix4 mMatrix;
    bool mDirty = true;
    bool mComplex = false;
    bool mForceComplex = false;
    bool mHasRotation = false;
    bool mHasScale = false;
    float mTranslateX = 0.0f; // applied before the rotation or scale
    float mTranslateY = 0.0f;
    float mPostTranslateX = 0.0f; // applied after the rotation or scale
    float mPostTranslateY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRotation = 0.0f; // radians

private:
    void Rebuild();
    bool HasPostTranslation() const { return mPostTranslateX != 0.0f || mPostTranslateY != 0.0f; }
};
