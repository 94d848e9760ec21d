#pragma once

// An image cut into a grid of textures (pieces) that each respect the device's limits, filled
// from the image's bits, its run-length cels or its render-target surface, and the geometry that
// draws requests over them. Owned by its image; built and drawn on the drawing thread only.

#include "graphics/BatchPairQuad.h"
#include "graphics/BatchQuad.h"
#include "graphics/Rect.h"
#include "graphics/TexturedTriangle.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class Image;
class Matrix4;

class TexturePieces {
public:
    struct Piece {
        IDirect3DTexture9* mTexture = nullptr; // one reference
        int mWidth = 0; // the texture's size, which may exceed the part of the image it holds
        int mHeight = 0;
    };

    // The part of a piece under a point, from GetPieceAt.
    struct PiecePart {
        IDirect3DTexture9* mTexture = nullptr;
        float mWidth = 0.0f; // of the wanted area, within the piece
        float mHeight = 0.0f;
        float mLeftU = 0.0f;
        float mTopV = 0.0f;
        float mRightU = 0.0f;
        float mBottomV = 0.0f;
        int mIndex = -1;
    };

    TexturePieces() = default;
    ~TexturePieces();
    TexturePieces(const TexturePieces&) = delete;
    TexturePieces& operator=(const TexturePieces&) = delete;

    void ReleaseTextures();
    // Lays out the grid for a region of width x height (textures not made).
    void SetupPieces(int width, int height);
    // Creates and fills the textures; point (x, y), or null, picks the cel of a run-length image.
    // False when a texture cannot be created.
    bool Build(Image* image, IDirect3DDevice9* device, const float* point);
    // The texture under (x, y) (image coordinates) with the part of the wanted width x height
    // that lies in it (width and height in and out) and its texture coordinates. Null outside
    // the grid.
    IDirect3DTexture9* GetPieceAt(float x, float y, float* width, float* height, float* leftU, float* topV,
                                  float* rightU, float* bottomV, int* index);

    // Geometry over the pieces; positions are render-target pixels, colours packed.
    void Blt(const FRect& source, IDirect3DDevice9* device, float x, float y, DWORD color);
    void BltMatrix(const FRect& source, IDirect3DDevice9* device, const Matrix4& matrix, DWORD color, float x,
                   float y, bool centred);
    void BltWithSecondImage(DWORD color, IDirect3DDevice9* device, const FRect& source, float x, float y,
                            TexturePieces* second, const FRect& secondSource);
    void DrawTriangles(const std::vector<BatchQuad>& quads, IDirect3DDevice9* device);
    void DrawTrianglesTwoTextures(IDirect3DDevice9* device, TexturePieces* second,
                                  const std::vector<BatchPairQuad>& quads);
    void BltTrianglesTex(IDirect3DDevice9* device, const TexturedTriangle* triangles, int count,
                         DWORD defaultColor, float x, float y);
    void BltMatrixVertices(const FRect& source, const Matrix4& matrix, DWORD color, int columns, int rows,
                           IDirect3DDevice9* device, float x, float y);

    std::vector<Piece> mPieces; // row by row
    int mRegionX = 0;           // image rectangle held: the whole image, or one cel of a run-length image
    int mRegionY = 0;
    int mRegionWidth = 0;
    int mRegionHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mPieceWidth = 64; // size of a regular piece and step of the grid
    int mPieceHeight = 64;
    int mVersion = 0; // image version the textures were filled from
    int mByteTotal = 0;
    float mUScale = 0.0f; // region size in pieces
    float mVScale = 0.0f;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN; // A8R8G8B8 once built
    unsigned int mFlags = 0;            // image flags the layout was made for
    Image* mImage = nullptr;            // not owned

private:
    // The steps of Build. The region is the image rectangle the pieces hold: all of the image,
    // or the cel of a run-length image under the point (false: the image has no cels).
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    static bool PickRegion(const Image* image, const float* point, Region* region);
    // False when the device refuses the texture.
    bool CreatePieceTexture(IDirect3DDevice9* device, Piece& piece, DWORD usage, D3DPOOL pool, bool clear);
    // Copies the piece's part of the region from the surface, repeating its last column and
    // row into the texture's spare edge.
    void CopySurfaceToPiece(IDirect3DDevice9* device, IDirect3DSurface9* surface, const Piece& piece, LONG x,
                            LONG y, const Region& region);

    // Calls fn(part, sx, sy) for every piece part of the source, left to right, top to bottom;
    // sx, sy are the part's offsets from the source's corner.
    template <class PartFn> void WalkSource(const FRect& source, PartFn&& fn);
    void DrawPlainQuad(IDirect3DDevice9* device, const PiecePart& part, float dx, float dy, DWORD color,
                       const char* setTextureName, const char* drawName);
};

// The smallest power of two not below n; 0 gives 0.
int NextPowerOfTwo(int n);
// Fits a wanted piece size to the texture limits.
void FitPieceSize(int* width, int* height, bool lastPiece, bool powerOfTwoOnly, unsigned int imageFlags);
// Copies the piece textures back into the image's bits.
bool RecoverBits(Image* image);
// Fills one piece from the image's bits (or run-length cel), repeating the last column and row
// into the texture's spare edge so that filtering at the border samples real pixels.
void CopyImageToTexture(int width, Image* image, IDirect3DTexture9* texture, int x, int y, int height);
// Frees the shared vertex and index buffers of the batched draws.
void FreeVertexBatches();
