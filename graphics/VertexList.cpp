/*
 * Storage starts inline and moves to ever larger heap arrays as vertices are added; mVertices owns
 * its array, and deletes it, only when it isn't mInline.
 */
#include "graphics/VertexList.h"

#include <algorithm>

VertexList::~VertexList() {
    if (mVertices != mInline) delete[] mVertices;
}

void VertexList::Reserve(int n) {
    if (n <= mCapacity) return;
    TexVertex* grown = new TexVertex[n];
    std::copy(mVertices, mVertices + mCount, grown);
    if (mVertices != mInline) delete[] mVertices;
    mVertices = grown;
    mCapacity = n;
}

void VertexList::Add(const TexVertex& vertex) {
    if (mCount == mCapacity) Reserve(mCapacity * 2);
    mVertices[mCount++] = vertex;
}
