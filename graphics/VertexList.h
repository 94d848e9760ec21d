#pragma once

// A growable list of default-format vertices that needs no allocation up to 100 of them.

#include "graphics/VertexFormats.h"

class VertexList {
public:
    static constexpr int kInlineCapacity = 100;

    VertexList() = default;
    ~VertexList();
    VertexList(const VertexList&) = delete;
    VertexList& operator=(const VertexList&) = delete;

    // Makes room for n vertices in all (a heap array of exactly n), keeping those there.
    void Reserve(int n);
    // Appends, doubling the room when full.
    void Add(const TexVertex& vertex);
    void Clear() { mCount = 0; }

    TexVertex* mVertices = mInline; // the inline storage until Reserve moves it to the heap
    int mCount = 0;
    int mCapacity = kInlineCapacity;

private:
    TexVertex mInline[kInlineCapacity];
};
