// RenderStateInterface: the operations through which the texture, appearance and
// texture-transform nodes reach the renderer (texture records and the texture
// matrix). RenderState implements it; nothing is ever deleted through it.
#pragma once

class Matrix4;
class ImageBuffer;
class RenderTexture;

class RenderStateInterface {
public:
    // True when the texture was ready and is now current.
    virtual bool SelectTexture(RenderTexture*& texture) = 0;
    virtual bool CreateTextureFromImage(RenderTexture*& texture, ImageBuffer* image, bool scale) = 0;
    // `unused` is ignored; components 1..4.
    virtual bool CreateTextureFromPixels(RenderTexture*& texture, int unused, int width, int height,
                                         int components, const unsigned char* pixels) = 0;
    virtual bool LoadTexture(RenderTexture*& texture, const char* name, const char* url,
                             int fileType, bool reload) = 0;
    virtual bool FindTexture(RenderTexture*& texture, const char* url) = 0;
    // Makes the matrix the texture matrix of a stage; `id` identifies the value so
    // that an unchanged matrix is not loaded again.
    virtual void SetTextureMatrix(const Matrix4* matrix, int id) = 0;
    virtual void LoadTextureMatrix(const Matrix4* matrix) = 0;
    virtual void ResetTextureMatrix() = 0;
    // True when a size changed.
    virtual bool FitTextureSize(int* width, int* height, int threshold) = 0;
    virtual void ReleaseTextureSurfaces() = 0;
    virtual bool ReleaseUnusedTextureSurfaces(int n) = 0;
    virtual bool ReleaseMismatchedTextureSurfaces(int n) = 0;
    virtual bool GetLargestTextureSize(short* width, short* height) = 0;
    virtual void DeleteAllTextures() = 0;
    virtual bool DeleteUnusedTextures() = 0;
    // True when the load should be retried.
    virtual bool OnTextureMemoryOverflow(RenderTexture* texture) = 0;
    virtual int Reserved() { return 0; }

protected:
    RenderStateInterface() = default;
    ~RenderStateInterface() = default;
};
