// How an animated widget draws itself and its children, builds its transform, converts points
// and decides whether a point hits it.

#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/ValueReferences.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ScratchPool.h"
#include "graphics/ShaderProgram.h"

#include <algorithm>
#include <cmath>

namespace {

// Every opacity pass past the first adds the frame once more; after this many an 8-bit channel
// has nothing left to gain, so a huge opacity costs no more than this.
constexpr float kMaxOpacityPasses = 256.0f;

// Truncation towards 0 that stays defined for any float: values beyond any screen stop at a
// billion, and NaN lands far outside everything.
int Truncate(float value) {
    if (std::isnan(value)) return -1000000000;
    return static_cast<int>(std::clamp(value, -1e9f, 1e9f));
}

// A 0..1 factor as a channel, rounded half up.
int Channel(float factor) {
    const float value = factor * 255.0f + 0.5f;
    return value >= 255.0f ? 255 : value > 0.0f ? static_cast<int>(value) : 0;
}

int gOpacityThreshold = 0;

} // namespace

void DynamicWidget::ForgetOpacityThreshold() {
    gOpacityThreshold = 0;
}

ClipRect DynamicWidget::EffectiveClip() const {
    const ClipRect absolute{mAbsClip.x1 - mX, mAbsClip.y1 - mY, mAbsClip.x2 - mX, mAbsClip.y2 - mY};
    return ClipRect::Intersect(absolute, mRelClip);
}

void DynamicWidget::ClipTo(Graphics* g, const ClipRect& clip) {
    g->ClipRect(static_cast<float>(Truncate(clip.x1)), static_cast<float>(Truncate(clip.y1)),
                static_cast<float>(Truncate(clip.x2 - clip.x1)),
                static_cast<float>(Truncate(clip.y2 - clip.y1)));
}

Transform2D* DynamicWidget::GetTransform() {
    if (!mTransformDirty) return &mTransform;
    mTransform.Clear();
    mHasTransform = false;
    if (mSkewX != 0.0f || mSkewY != 0.0f) {
        mTransform.ForceComplex();
        // x' = x + skew x (y - origin y), y' = y + skew y (x - origin x).
        float* m = mTransform.GetMatrix().m;
        m[1] = mSkewX;
        m[4] = mSkewY;
        m[3] = -mSkewX * mSkewOriginY;
        m[7] = -mSkewY * mSkewOriginX;
        mHasTransform = true;
    }
    const bool pivot = mPivotOffset[0] != 0.0f || mPivotOffset[1] != 0.0f || mPivotOffset[2] != 0.0f;
    if (pivot) {
        mTransform.TranslateMatrix(mPivotOffset[0], mPivotOffset[1], mPivotOffset[2]);
        mHasTransform = true;
    }
    if (mFlipX != 1 || mFlipY != 1 || mScaleX != 1.0f || mScaleY != 1.0f) {
        mTransform.Scale(static_cast<float>(mFlipX) * mScaleX, static_cast<float>(mFlipY) * mScaleY);
        mHasTransform = true;
    }
    if (mAngle != 0.0f) {
        mTransform.RotateMatrix(mAngle, mRotationAxis[0], mRotationAxis[1], mRotationAxis[2]);
        mHasTransform = true;
    }
    if (pivot) mTransform.TranslateMatrix(-mPivotOffset[0], -mPivotOffset[1], -mPivotOffset[2]);
    if (mZ != 0.0f) {
        mTransform.TranslateMatrix(0.0f, 0.0f, mZ);
        mHasTransform = true;
    }
    mTransformDirty = false;
    mInverseDirty = true;
    return &mTransform;
}

Matrix4* DynamicWidget::GetInverseTransform() {
    if (mTransformDirty || mInverseDirty) {
        GetTransform()->GetMatrix().Inverse(mInverseTransform);
        mInverseDirty = false;
    }
    return &mInverseTransform;
}

WidgetPoint DynamicWidget::LocalToGlobal(float x, float y) {
    const WidgetPoint shake = GetShakeOffset();
    const float px = x + shake.x;
    const float py = y + shake.y;
    if (!mUseTransform) return WidgetContainer::LocalToGlobal(px, py);
    const float cx = static_cast<float>(mWidth) * 0.5f;
    const float cy = static_cast<float>(mHeight) * 0.5f;
    const Vector3 v = GetTransform()->GetMatrix().TransformPoint({px - cx, py - cy, 1.0f});
    return {cx + v.x + mX, cy + v.y + mY};
}

WidgetPoint DynamicWidget::GlobalToLocal(float x, float y) {
    const WidgetPoint shake = GetShakeOffset();
    const float px = x - shake.x;
    const float py = y - shake.y;
    if (!mUseTransform) return WidgetContainer::GlobalToLocal(px, py);
    const float cx = static_cast<float>(mWidth) * 0.5f;
    const float cy = static_cast<float>(mHeight) * 0.5f;
    const Vector3 v = GetInverseTransform()->TransformPoint({px - cx - mX, py - cy - mY, 1.0f});
    return {cx + v.x, cy + v.y};
}

void DynamicWidget::DrawAll(WidgetFlagsState* state, Graphics* g) {
    const WidgetPoint shake = GetShakeOffset();
    g->Translate(shake.x, shake.y);
    if (mUseClip) ClipTo(g, EffectiveClip());
    if (mUseTransform) {
        GetTransform();
        if (mHasTransform) {
            // The turn is about the absolute centre; the pivot is part of the widget's own
            // matrix, so the centre is found without it.
            const bool pivot = mPivotOffset[0] != 0.0f || mPivotOffset[1] != 0.0f || mPivotOffset[2] != 0.0f;
            float savedPivot[3];
            if (pivot) {
                std::copy(mPivotOffset, mPivotOffset + 3, savedPivot);
                std::fill(mPivotOffset, mPivotOffset + 3, 0.0f);
                mTransformDirty = true;
            }
            const WidgetPoint c =
                LocalToAbsolute(static_cast<float>(mWidth) * 0.5f, static_cast<float>(mHeight) * 0.5f);
            if (pivot) {
                std::copy(savedPivot, savedPivot + 3, mPivotOffset);
                mTransformDirty = true;
            }
            Matrix4 m;
            m.Translate(-c.x, -c.y, 0.0f);
            Matrix4::Multiply(m, m, GetTransform()->GetMatrix());
            m.Translate(c.x, c.y, 0.0f);
            g->SetTransform(m);
        }
    }

    if (mGroupOpacity) {
        const int v = Channel(mOpacity);
        const int a = Channel(mOpacity * mAlpha);
        if (v == 0 && a == 0) return; // the group would blend in as nothing
        if (v < 255 || a < 255) {
            Image* scratch = g->GetPooledImageForDestination();
            {
                Graphics group(scratch);
                group.CopyState(*g);
                WidgetContainer::DrawAll(state, &group);
            }
            g->Translate(-g->mTransX, -g->mTransY);
            // The group went through the transform on its way into the scratch image.
            if (g->mDrawState.mHasTransform) {
                g->FlushBatch();
                g->mDrawState.mHasTransform = false;
            }
            g->SetColorizeImages(true);
            g->SetColor(Color(v, v, v, a, true));
            g->DrawImage(scratch, 0, 0);
            // A queued quad must be drawn before the scratch image can serve anyone else.
            g->FlushBatch();
            ReturnPooledImage(scratch);
            return;
        }
    }
    WidgetContainer::DrawAll(state, g);
}

void DynamicWidget::Draw(Graphics* g) {
    if (mImage == nullptr || !(mOpacity > 0.0f)) return;
    // The clip rectangles always bound the widget's own image.
    if (!mUseClip) ClipTo(g, EffectiveClip());
    g->SetDrawMode(mDrawMode);
    g->SetCullFlag(mCull);
    if (mShaderProgram != nullptr) {
        for (const auto& [name, value] : mShaderConstants)
            SetShaderConstant(*value, name, mShaderProgram);
        for (const auto& [name, reference] : mShaderConstantReferences)
            SetShaderConstant(ReadFloatReference(reference), name, mShaderProgram);
        g->SetShaderProgram(mShaderProgram);
    }
    float opacity = mOpacity;
    int cel = mImageStrip.frame;
    if (mCrossFade > 0.0f) {
        if (mCrossFade == 1.0f) {
            cel = mPreviousFrame;
        } else {
            // Both frames go additively into a scratch image that reaches the destination as
            // one image, so the two never show through each other.
            const bool redirected = g->mOffscreen;
            g->SetOffscreen(true);
            DrawFrame(g, mPreviousFrame, mCrossFade * opacity, mAlpha);
            DrawFrame(g, cel, (1.0f - mCrossFade) * opacity, mAlpha);
            if (!redirected) g->SetOffscreen(false);
            return;
        }
    }
    DrawFrame(g, cel, opacity, mAlpha);
}

void DynamicWidget::DrawFrame(Graphics* g, int cel, float opacity, float alpha) {
    if (mImage == nullptr || cel < 0 || cel >= mImage->mRows * mImage->mColumns) return;
    const Rect celRect = mImage->GetCelRect(cel);
    const FRect source = FRect::FromRect(celRect);
    const float cx = static_cast<float>(mWidth) * 0.5f;
    const float cy = static_cast<float>(mHeight) * 0.5f;
    opacity = std::min(opacity, kMaxOpacityPasses);
    for (;;) {
        const float oc = std::min(opacity, 1.0f);
        // Fully opaque frames keep the context's colour; under group opacity the blend comes
        // once, in DrawAll.
        if (!((opacity >= 1.0f && alpha >= 1.0f) || mGroupOpacity)) {
            const int c = Channel(oc);
            g->SetColor(Color(c, c, c, Channel(alpha * oc), true));
            g->SetColorizeImages(true);
        }
        const bool transformed = (mHasTransform || mTransformDirty) && !mUseTransform;
        if (mMaskImage != nullptr) {
            const FRect maskSource =
                mUseMaskRect ? mMaskRect : FRect::FromRect(mMaskImage->GetCelRect(mMaskStrip.frame));
            g->DrawImageClippedF(mImage, 0.0f, 0.0f, source, mMaskImage, maskSource);
        } else if (mDrawMode == kDrawModeOverlay || mDrawMode == kDrawModeSoftLight) {
            if (transformed)
                g->DrawImageShaderModeTransformed(mImage, *GetTransform(), source, cx, cy);
            else
                g->DrawImageShaderMode(mImage, 0.0f, 0.0f, source);
        } else if (mTessellated) {
            g->DrawImageMatrixInt(mImage, *GetTransform(), celRect, mTessellationColumns, mTessellationRows,
                                  cx, cy);
        } else if (transformed) {
            g->DrawImageTransformedInt2(mImage, celRect, *GetTransform(), cx, cy);
        } else {
            g->DrawImageCel(mImage, cel);
        }
        if (!(opacity > 1.0f)) break;
        // The passes after the first have alpha 0: in premultiplied blending they add light.
        opacity -= 1.0f;
        alpha = 0.0f;
    }
}

bool DynamicWidget::Contains(int x, int y) {
    const int px = Truncate(static_cast<float>(x) + mX);
    const int py = Truncate(static_cast<float>(y) + mY);
    const WidgetPoint shake = GetShakeOffset();
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    if (mAngle == 0.0f) {
        const int left = Truncate((1.0f - mScaleX) * width * 0.5f + mX + shake.x);
        const int top = Truncate((1.0f - mScaleY) * height * 0.5f + mY + shake.y);
        const int w = Truncate(width * mScaleX);
        const int h = Truncate(height * mScaleY);
        return px >= left && px - left < w && py >= top && py - top < h;
    }
    // A square that holds the widget at any rotation.
    const int side = Truncate(width * mScaleX) + Truncate(height * mScaleY);
    const float half = static_cast<float>(side) * 0.5f;
    const int left = Truncate(width * 0.5f + mX + shake.x - half);
    const int top = Truncate(height * 0.5f + mY + shake.y - half);
    return px >= left && px - left < side && py >= top && py - top < side;
}

bool DynamicWidget::IsPointVisible(float x, float y) {
    if (mImage == nullptr) return Widget::IsPointVisible(x, y);
    const ClipRect clip = EffectiveClip();
    if (!(clip.x1 <= x && x < clip.x2 && clip.y1 <= y && y < clip.y2)) return false;
    const Rect cel = mImage->GetCelRect(mImageStrip.frame);
    GetTransform();
    float fx = x;
    float fy = y;
    if (mHasTransform && !mUseTransform) {
        const float cx = static_cast<float>(mWidth) * 0.5f;
        const float cy = static_cast<float>(mHeight) * 0.5f;
        const Vector3 v = GetInverseTransform()->TransformPoint({x - cx, y - cy, 1.0f});
        fx = cx + v.x;
        fy = cy + v.y;
    }
    const int px = Truncate(fx) + cel.x;
    const int py = Truncate(fy) + cel.y;
    if (!(px >= cel.x && px - cel.x < cel.width && py >= cel.y && py - cel.y < cel.height)) return false;
    // A frame beyond the cel grid has its rectangle beyond the pixels.
    if (px >= mImage->mWidth || py >= mImage->mHeight) return false;
    if (!mPixelHitTest) return true;
    // Read once it is known; 0 may only mean the constants are still loading.
    if (gOpacityThreshold == 0) gOpacityThreshold = GetConstantInt("opacity_threshold");
    const std::uint32_t* bits = mImage->GetBits();
    if (bits == nullptr) return true;
    const int alpha = static_cast<int>(
        bits[static_cast<size_t>(py) * static_cast<size_t>(mImage->mWidth) + static_cast<size_t>(px)] >> 24);
    return alpha > gOpacityThreshold;
}
