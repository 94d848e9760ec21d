/*
 * Collects 2D operations as separate parts while they can be written down that way, and as one
 * matrix from then on. mDirty links the two: a change to a part sets it, and Rebuild, reached from
 * GetMatrix or MakeComplex, folds the parts into mMatrix and clears it. In complex mode the
 * operations leave it clear, so Rebuild does not overwrite a matrix they have changed.
 */
#include "base/Transform2D.h"

void Transform2D::Reset() {
    // Must come before Clear, which would otherwise go straight back to complex mode.
    mForceComplex = false;
    Clear();
}

void Transform2D::Clear() {
    mTranslateX = mTranslateY = 0.0f;
    mPostTranslateX = mPostTranslateY = 0.0f;
    mScaleX = mScaleY = 1.0f;
    mRotation = 0.0f;
    mHasRotation = false;
    mHasScale = false;
    mComplex = false;
    mDirty = true;
    if (mForceComplex) MakeComplex();
}

void Transform2D::Translate(float x, float y) {
    if (mComplex) {
        mMatrix.Translate(x, y, 0.0f);
        return;
    }
    mDirty = true;
    if (mHasRotation || mHasScale) {
        mPostTranslateX += x;
        mPostTranslateY += y;
    } else {
        mTranslateX += x;
        mTranslateY += y;
    }
}

void Transform2D::Rotate(float radians) {
    // A rotation after a post translation would have to turn that translation too, which
    // the parts cannot say.
    if (!mComplex && (mHasScale || HasPostTranslation())) MakeComplex();
    if (mComplex) {
        mMatrix.RotateZ(radians);
        return;
    }
    mRotation += radians;
    mHasRotation = true;
    mDirty = true;
}

void Transform2D::Scale(float x, float y) {
    if (!mComplex) {
        // A mirror by exactly -1 stays simple, but x = -2 on a fresh transform does not. In that
        // case MakeComplex folds in the old scale and the matrix then takes only the new factors.
        const float newScaleX = x * mScaleX;
        // A scale after a translation (before or after) would have to scale it too.
        const bool staysSimple = !mHasRotation && mTranslateX == 0.0f && mTranslateY == 0.0f &&
                                 !HasPostTranslation() && (newScaleX >= 0.0f || newScaleX == -1.0f) &&
                                 y >= 0.0f;
        if (staysSimple) {
            mScaleX = newScaleX;
            mScaleY *= y;
            mHasScale = true;
            mDirty = true;
            return;
        }
        MakeComplex();
    }
    mMatrix.Scale(x, y, 1.0f);
}

void Transform2D::TranslateMatrix(float x, float y, float z) {
    MakeComplex();
    mMatrix.Translate(x, y, z);
}

void Transform2D::RotateMatrix(float degrees, float x, float y, float z) {
    MakeComplex();
    mMatrix.RotateAxisDegrees(degrees, x, y, z);
}

void Transform2D::MakeComplex() {
    if (mComplex) return;
    mComplex = true;
    Rebuild();
}

void Transform2D::ForceComplex() {
    mForceComplex = true;
    MakeComplex();
}

Matrix4& Transform2D::GetMatrix() {
    Rebuild();
    return mMatrix;
}

void Transform2D::Rebuild() {
    if (!mDirty) return;
    mDirty = false;
    mMatrix.LoadIdentity();
    mMatrix.m[3] = mTranslateX;
    mMatrix.m[7] = mTranslateY;
    // Scale and Rotate never leave both flags set in simple mode, and a scale is kept only while
    // the first translation is zero, so writing the diagonal is enough.
    if (mHasScale) {
        mMatrix.m[0] = mScaleX;
        mMatrix.m[5] = mScaleY;
    } else if (mHasRotation) {
        mMatrix.RotateZ(mRotation);
    }
    if (HasPostTranslation()) mMatrix.Translate(mPostTranslateX, mPostTranslateY, 0.0f);
}
