// The drawing half of the Direct3D device on GL: scenes, matrix handles,
// render and light states, execute buffers with their instruction stream,
// lights, vertex buffers and the draw calls. GL is reached only through
// DxGlDraw (Direct3DDraw.cpp).
#include <algorithm>
#include <cstring>

#include "platform/d3d/DxGlDraw.h"
#include "platform/d3d/GlCommon.h"
#include "platform/d3d/DxObjects.h"

// Returns the byte stride of a flexible vertex format, or 0 when the format is unsupported. The
// position field adds 12 or 16 bytes, and each optional field adds its size. The texture count
// sits at bit 8 and up, and each set adds 8 bytes. For example, XYZ|NORMAL|TEX1 gives 12+12+8 =
// 32. Any position type other than XYZ or XYZRHW returns 0, as does more than one texture set.
// Callers treat 0 as an invalid format.
DWORD FlexibleVertexSize(DWORD format) {
    DWORD size = 0;
    switch (format & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            size = 12;
            break;
        case D3DFVF_XYZRHW:
            size = 16;
            break;
        default:
            return 0;
    }
    if (format & D3DFVF_NORMAL) size += 12;
    if (format & D3DFVF_RESERVED1) size += 4;
    if (format & D3DFVF_DIFFUSE) size += 4;
    if (format & D3DFVF_SPECULAR) size += 4;
    const DWORD textures = (format & D3DFVF_TEXCOUNT_MASK) >> 8;
    if (textures > 1) return 0;
    return size + textures * 8;
}

// ---- Scenes and matrix handles ---------------------------------------------

HRESULT Direct3DDevice::BeginScene() {
    // Scenes do not nest: these two methods keep sceneDepth at 0 or 1, and a second BeginScene is
    // refused rather than counted.
    if (state_.sceneDepth > 0) return D3DERR_SCENE_IN_SCENE;
    ++state_.sceneDepth;
    return D3D_OK;
}

HRESULT Direct3DDevice::EndScene() {
    if (state_.sceneDepth == 0) return D3DERR_SCENE_NOT_IN_SCENE;
    --state_.sceneDepth;
    // Folds this scene's vertex count into the running maximum before both per-scene counters are
    // reset for the next scene.
    state_.largestSceneVertices = std::max(state_.largestSceneVertices, state_.sceneVertices);
    state_.sceneVertices = 0;
    state_.verticesSinceFlush = 0;
    return D3D_OK;
}

HRESULT Direct3DDevice::CreateMatrix(D3DMATRIXHANDLE* out) {
    if (!out) return E_INVALIDARG;
    *out = state_.nextMatrixHandle++;
    // A new matrix starts value-initialised, so it is all zeros and not identity.
    state_.matrices[*out] = D3DMATRIX{};
    return D3D_OK;
}

HRESULT Direct3DDevice::SetMatrix(D3DMATRIXHANDLE handle, const D3DMATRIX* matrix) {
    auto it = state_.matrices.find(handle);
    // A null source or an unknown handle fails with the matrix-specific error, whereas GetMatrix
    // and DeleteMatrix report E_INVALIDARG for the same cases.
    if (!matrix || it == state_.matrices.end()) return D3DERR_MATRIX_SETDATA_FAILED;
    it->second = *matrix;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetMatrix(D3DMATRIXHANDLE handle, D3DMATRIX* matrix) const {
    auto it = state_.matrices.find(handle);
    if (!matrix || it == state_.matrices.end()) return E_INVALIDARG;
    *matrix = it->second;
    return D3D_OK;
}

HRESULT Direct3DDevice::DeleteMatrix(D3DMATRIXHANDLE handle) {
    // erase returns how many entries it removed (0 or 1), so deleting an unknown or already
    // deleted handle fails.
    return state_.matrices.erase(handle) ? D3D_OK : E_INVALIDARG;
}

// ---- States ------------------------------------------------------------------

void Direct3DDevice::Record(DxRecord::Kind kind, DWORD what, DWORD value, bool fromBuffer) {
    // Nothing is logged unless recording is on. fromBuffer tells states that came from an execute
    // buffer apart from direct API calls.
    if (state_.recording) state_.log.push_back(DxRecord{kind, what, value, fromBuffer});
}

HRESULT Direct3DDevice::ApplyRenderState(DWORD state, DWORD value, bool fromBuffer) {
    // renderStates is indexed directly by state, so this range check also bounds the array access.
    // State 0 is never valid.
    if (state == 0 || state >= kD3DRenderStateCount) return E_INVALIDARG;
    // Only enabling reversed depth needs GL: the context must be made current and must offer clip
    // control. Setting the value to 0 is always accepted.
    if (state == D3DRENDERSTATE_DEPTHREVERSED && value &&
        !(dxgl::MakeCurrent(Owner()->Owner()->System()) && dxgl::HasClipControl()))
        return DDERR_UNSUPPORTED;
    // Recording happens after validation, so the log holds only states that were actually stored.
    Record(DxRecord::RenderState, state, value, fromBuffer);
    state_.renderStates[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice::ApplyLightState(DWORD state, DWORD value, bool fromBuffer) {
    if (state == 0 || state >= kD3DLightStateCount) return E_INVALIDARG;
    // A nonzero material value must name an existing material. The value 0 is accepted without
    // lookup.
    if (state == D3DLIGHTSTATE_MATERIAL && value && !state_.materials.count(value)) return E_INVALIDARG;
    Record(DxRecord::LightState, state, value, fromBuffer);
    state_.lightStates[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice::SetRenderState(DWORD state, DWORD value) {
    // The direct setter is refused below level 5. Execute buffers reach ApplyRenderState without
    // any level check.
    if (level_ < 5) return E_NOINTERFACE;
    return ApplyRenderState(state, value, false);
}

HRESULT Direct3DDevice::GetRenderState(DWORD state, DWORD* value) const {
    if (!value || state == 0 || state >= kD3DRenderStateCount) return E_INVALIDARG;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT Direct3DDevice::SetLightState(DWORD state, DWORD value) {
    if (level_ < 5) return E_NOINTERFACE;
    return ApplyLightState(state, value, false);
}

HRESULT Direct3DDevice::GetLightState(DWORD state, DWORD* value) const {
    if (!value || state == 0 || state >= kD3DLightStateCount) return E_INVALIDARG;
    *value = state_.lightStates[state];
    return D3D_OK;
}

// ---- Execute buffers -----------------------------------------------------------

HRESULT Direct3DDevice::CreateExecuteBuffer(const D3DEXECUTEBUFFERDESC* desc, Direct3DExecuteBuffer** out,
                                            void*) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // The descriptor must announce its size through D3DDEB_BUFSIZE, and that size must be between
    // 1 byte and 16 MiB (16 << 20 = 16,777,216 bytes).
    if (!desc || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC) || !(desc->dwFlags & D3DDEB_BUFSIZE) ||
        desc->dwBufferSize == 0 || desc->dwBufferSize > (16u << 20)) {
        return D3DERR_EXECUTE_CREATE_FAILED;
    }
    *out = new Direct3DExecuteBuffer(desc->dwBufferSize);
    return D3D_OK;
}

HRESULT Direct3DExecuteBuffer::Lock(D3DEXECUTEBUFFERDESC* desc, void** data) {
    if (!desc || !data || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC)) return E_INVALIDARG;
    *data = nullptr;
    // Only one lock may be held at a time, and Unlock is the only thing that clears it.
    if (locked_) return D3DERR_EXECUTE_LOCKED;
    // failLocks is a countdown: while it is positive, each Lock attempt fails with surface-lost
    // and uses up one count without locking.
    if (failLocks > 0) {
        --failLocks;
        return DDERR_SURFACELOST;
    }
    locked_ = true;
    // On success the caller's flags and size are overwritten to describe the whole buffer, and the
    // data pointer points at its first byte.
    desc->dwFlags = D3DDEB_BUFSIZE | D3DDEB_LPDATA;
    desc->dwBufferSize = Size();
    *data = bytes_.data();
    return D3D_OK;
}

HRESULT Direct3DExecuteBuffer::Unlock() {
    if (!locked_) return D3DERR_EXECUTE_NOT_LOCKED;
    locked_ = false;
    return D3D_OK;
}

HRESULT Direct3DExecuteBuffer::SetExecuteData(const D3DEXECUTEDATA* data) {
    if (!data || data->dwSize != sizeof(D3DEXECUTEDATA)) return E_INVALIDARG;
    // The vertex offset counts vertices, not bytes, which matches how Execute locates them. With
    // 32-byte D3DVERTEX, an offset of 2 and a count of 10 need (2+10)*32 = 384 bytes. The 64-bit
    // sums cannot wrap.
    const uint64_t vertexEnd = (uint64_t{data->dwVertexOffset} + data->dwVertexCount) * sizeof(D3DVERTEX);
    const uint64_t instructionEnd = uint64_t{data->dwInstructionOffset} + data->dwInstructionLength;
    // Each range is checked on its own against the buffer size, so the vertex and instruction
    // areas may overlap.
    if (vertexEnd > Size() || instructionEnd > Size()) return E_INVALIDARG;
    data_ = *data;
    return D3D_OK;
}

HRESULT Direct3DExecuteBuffer::GetExecuteData(D3DEXECUTEDATA* data) const {
    if (!data || data->dwSize != sizeof(D3DEXECUTEDATA)) return E_INVALIDARG;
    *data = data_;
    return D3D_OK;
}

// Draw flags for the processed vertices: pre-lit and transformed ones are not lit.
DWORD Direct3DDevice::ProcessedDrawFlags(DWORD executeFlags) const {
    // Only vertices from TRANSFORMLIGHT processing (D3DFVF_VERTEX) are drawn with lighting.
    // D3DEXECUTE_UNCLIPPED maps to D3DDP_DONOTCLIP.
    const DWORD lightFlag = state_.processedFormat == D3DFVF_VERTEX ? 0u : static_cast<DWORD>(D3DDP_DONOTLIGHT);
    return lightFlag | (executeFlags & D3DEXECUTE_UNCLIPPED ? D3DDP_DONOTCLIP : 0);
}

namespace {

// Indices of the TRIANGLE or LINE instruction being drawn, kept between
// instructions so that replaying buffers allocates nothing.
thread_local std::vector<WORD> instructionIndices;

}  // namespace

// The instruction stream is read record by record from the bytes the buffer
// holds; a record running past the stream's end ends it as a failure.
HRESULT Direct3DDevice::Execute(Direct3DExecuteBuffer* buffer, Direct3DViewport* viewport, DWORD flags) {
    // The viewport must belong to this device, since it becomes the current viewport for every
    // draw issued below.
    if (!buffer || !viewport || viewport->device_ != this) return E_INVALIDARG;
    if (buffer->Locked()) return D3DERR_EXECUTE_LOCKED;
    if (state_.sceneDepth == 0) return D3DERR_SCENE_NOT_IN_SCENE;
    const D3DEXECUTEDATA& data = buffer->data_;
    // Data stored by SetExecuteData always passes this check, because that method accepts only
    // correctly sized descriptors.
    if (data.dwSize != sizeof(D3DEXECUTEDATA)) return D3DERR_EXECUTE_FAILED;
    Record(DxRecord::Execute, flags, data.dwInstructionLength, false);
    Direct3DViewport* saved = state_.currentViewport;
    state_.currentViewport = viewport;
    // The Restore guard puts the caller's viewport back on every exit path, including the early
    // failure returns inside the loop.
    struct Restore {
        D3DDeviceState& s;
        Direct3DViewport* v;
        ~Restore() { s.currentViewport = v; }
    } restore{state_, saved};

    const uint8_t* base = buffer->Bytes();
    const uint8_t* vertices = base + size_t{data.dwVertexOffset} * sizeof(D3DVERTEX);
    const DWORD vertexCount = data.dwVertexCount;
    // at is a byte offset into the buffer. SetExecuteData has already checked that the instruction
    // range fits inside the buffer.
    size_t at = data.dwInstructionOffset;
    const size_t end = at + data.dwInstructionLength;
    // Trailing bytes too short to hold an instruction header are ignored, not treated as an error.
    while (at + sizeof(D3DINSTRUCTION) <= end) {
        D3DINSTRUCTION in;
        std::memcpy(&in, base + at, sizeof in);
        at += sizeof in;
        // Each header is followed by wCount records of bSize bytes. For example, bSize 8 and
        // wCount 3 give 24 bytes of payload.
        const size_t bytes = size_t{in.bSize} * in.wCount;
        // States applied by earlier instructions stay in effect when a later record overruns and
        // the execute fails.
        if (at + bytes > end) return D3DERR_EXECUTE_FAILED;
        const uint8_t* records = base + at;
        at += bytes;
        // Every instruction is logged before it is interpreted, including EXIT and unknown
        // opcodes.
        Record(DxRecord::Instruction, in.bOpcode, in.wCount, true);
        switch (in.bOpcode) {
            // EXIT ends the stream successfully even when more bytes follow it.
            case D3DOP_EXIT:
                return D3D_OK;
            case D3DOP_STATERENDER:
            case D3DOP_STATELIGHT:
            case D3DOP_STATETRANSFORM:
                if (in.bSize != sizeof(D3DSTATE)) return D3DERR_EXECUTE_FAILED;
                for (WORD i = 0; i < in.wCount; ++i) {
                    D3DSTATE st;
                    std::memcpy(&st, records + size_t{i} * sizeof st, sizeof st);
                    if (in.bOpcode == D3DOP_STATERENDER) {
                        // Return codes are ignored here, so an invalid state inside the buffer is
                        // skipped and the remaining records still run.
                        ApplyRenderState(st.dwState, st.dwArg, true);
                    } else if (in.bOpcode == D3DOP_STATELIGHT) {
                        ApplyLightState(st.dwState, st.dwArg, true);
                    } else {
                        // Transform states store only the matrix handle. It is not checked against
                        // the matrix table at this point.
                        Record(DxRecord::Transform, st.dwState, st.dwArg, true);
                        if (st.dwState == D3DTRANSFORMSTATE_WORLD) state_.worldHandle = st.dwArg;
                        if (st.dwState == D3DTRANSFORMSTATE_VIEW) state_.viewHandle = st.dwArg;
                        if (st.dwState == D3DTRANSFORMSTATE_PROJECTION) state_.projectionHandle = st.dwArg;
                    }
                }
                break;
            case D3DOP_PROCESSVERTICES:
                if (in.bSize != sizeof(D3DPROCESSVERTICES)) return D3DERR_EXECUTE_FAILED;
                for (WORD i = 0; i < in.wCount; ++i) {
                    D3DPROCESSVERTICES pv;
                    std::memcpy(&pv, records + size_t{i} * sizeof pv, sizeof pv);
                    // Source vertices wStart..wStart+dwCount must lie inside the buffer's vertex
                    // area. The sum is done in 64 bits.
                    if (uint64_t{pv.wStart} + pv.dwCount > vertexCount) return D3DERR_EXECUTE_FAILED;
                    const DWORD op = pv.dwFlags & D3DPROCESSVERTICES_OPMASK;
                    // Each record overwrites the format of the whole processed array, so the last
                    // PROCESSVERTICES record decides how every processed vertex is drawn.
                    state_.processedFormat = op == D3DPROCESSVERTICES_TRANSFORMLIGHT ? D3DFVF_VERTEX
                                             : op == D3DPROCESSVERTICES_TRANSFORM    ? D3DFVF_LVERTEX
                                                                                     : D3DFVF_TLVERTEX;
                    // The copy moves raw 32-byte records whatever the chosen format. The processed
                    // array only grows: wDest 4 with dwCount 6 needs 10*32 = 320 bytes.
                    const size_t need = (size_t{pv.wDest} + pv.dwCount) * sizeof(D3DVERTEX);
                    if (state_.processed.size() < need) state_.processed.resize(need);
                    std::memcpy(state_.processed.data() + size_t{pv.wDest} * sizeof(D3DVERTEX),
                                vertices + size_t{pv.wStart} * sizeof(D3DVERTEX),
                                pv.dwCount * sizeof(D3DVERTEX));
                    // processedCount is a high-water mark that this code never lowers, so it
                    // carries over into later Execute calls.
                    state_.processedCount = std::max<DWORD>(state_.processedCount, pv.wDest + pv.dwCount);
                }
                break;
            case D3DOP_TRIANGLE: {
                // A zero-count TRIANGLE is accepted before its bSize is checked.
                if (in.wCount == 0) break;  // aligns the next records
                if (in.bSize != sizeof(D3DTRIANGLE)) return D3DERR_EXECUTE_FAILED;
                std::vector<WORD>& indices = instructionIndices;
                // The thread-local vector is resized in place, so its capacity from earlier
                // instructions is reused.
                indices.resize(size_t{in.wCount} * 3);
                for (WORD i = 0; i < in.wCount; ++i) {
                    D3DTRIANGLE t;
                    std::memcpy(&t, records + size_t{i} * sizeof t, sizeof t);
                    // Every triangle index must refer to a vertex that has already been processed.
                    if (t.v1 >= state_.processedCount || t.v2 >= state_.processedCount ||
                        t.v3 >= state_.processedCount) {
                        return D3DERR_EXECUTE_FAILED;
                    }
                    indices[size_t{i} * 3] = t.v1, indices[size_t{i} * 3 + 1] = t.v2,
                                        indices[size_t{i} * 3 + 2] = t.v3;
                }
                // Each TRIANGLE instruction becomes one indexed triangle-list draw over the whole
                // processed array. A failed draw aborts the rest of the stream.
                if (HRESULT hr =
                        Draw(D3DPT_TRIANGLELIST, state_.processedFormat, state_.processed.data(),
                             state_.processedCount, indices.data(), static_cast<DWORD>(indices.size()),
                             ProcessedDrawFlags(flags));
                    DxFailed(hr)) {
                    return hr;
                }
                break;
            }
            case D3DOP_LINE: {
                // LINE follows the same steps as TRIANGLE, with two indices per record drawn as
                // one line list.
                if (in.wCount == 0) break;
                if (in.bSize != sizeof(D3DLINE)) return D3DERR_EXECUTE_FAILED;
                std::vector<WORD>& indices = instructionIndices;
                indices.resize(size_t{in.wCount} * 2);
                for (WORD i = 0; i < in.wCount; ++i) {
                    D3DLINE l;
                    std::memcpy(&l, records + size_t{i} * sizeof l, sizeof l);
                    if (l.v1 >= state_.processedCount || l.v2 >= state_.processedCount) {
                        return D3DERR_EXECUTE_FAILED;
                    }
                    indices[size_t{i} * 2] = l.v1, indices[size_t{i} * 2 + 1] = l.v2;
                }
                if (HRESULT hr = Draw(D3DPT_LINELIST, state_.processedFormat, state_.processed.data(),
                                      state_.processedCount, indices.data(), static_cast<DWORD>(indices.size()),
                                      ProcessedDrawFlags(flags));
                    DxFailed(hr)) {
                    return hr;
                }
                break;
            }
            // Each POINT record is drawn on its own, as an unindexed run starting at wFirst. For
            // example, wFirst 5 and wCount 3 need at least 8 processed vertices.
            case D3DOP_POINT:
                if (in.bSize != sizeof(D3DPOINT)) return D3DERR_EXECUTE_FAILED;
                for (WORD i = 0; i < in.wCount; ++i) {
                    D3DPOINT pt;
                    std::memcpy(&pt, records + size_t{i} * sizeof pt, sizeof pt);
                    if (pt.wCount == 0) continue;
                    if (size_t{pt.wFirst} + pt.wCount > state_.processedCount) return D3DERR_EXECUTE_FAILED;
                    if (HRESULT hr = Draw(D3DPT_POINTLIST, state_.processedFormat,
                                          state_.processed.data() + size_t{pt.wFirst} * sizeof(D3DVERTEX),
                                          pt.wCount, nullptr, 0, ProcessedDrawFlags(flags));
                        DxFailed(hr)) {
                        return hr;
                    }
                }
                break;
            default:
                break;  // instructions the renderer does not write are skipped
        }
    }
    // Running out of instructions without an EXIT also counts as success.
    return D3D_OK;
}

// ---- Drawing ---------------------------------------------------------------------

namespace {

// Maps the legacy vertex types to their FVF codes. An unknown type yields 0, which Draw rejects as
// an invalid vertex format.
DWORD FormatOfType(D3DVERTEXTYPE type) {
    switch (type) {
        case D3DVT_VERTEX:
            return D3DFVF_VERTEX;
        case D3DVT_LVERTEX:
            return D3DFVF_LVERTEX;
        case D3DVT_TLVERTEX:
            return D3DFVF_TLVERTEX;
    }
    return 0;
}

}  // namespace

HRESULT Direct3DDevice::Draw(D3DPRIMITIVETYPE type, DWORD format, const uint8_t* vertices, DWORD count,
                             const WORD* indices, DWORD indexCount, DWORD flags) {
    if (state_.sceneDepth == 0) return D3DERR_SCENE_NOT_IN_SCENE;
    // This range check relies on the primitive enum running in order from POINTLIST to
    // TRIANGLEFAN.
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
    if (FlexibleVertexSize(format) == 0) return D3DERR_INVALIDVERTEXFORMAT;
    if (!vertices || (indexCount && !indices)) return E_INVALIDARG;
    // Every index must lie below the vertex count, so GL never reads past the vertices supplied.
    for (DWORD i = 0; i < indexCount; ++i) {
        if (indices[i] >= count) return E_INVALIDARG;
    }
    // Primitives are counted from the indices when an index array is given, and from the vertices
    // otherwise. A non-null array with indexCount 0 counts as 0.
    const DWORD n = indices ? indexCount : count;
    DWORD primitives = 0;
    // Leftover vertices are dropped: 7 in a triangle list make 2 triangles. A 5-vertex strip makes
    // 4 lines, and a 5-vertex fan or strip makes 3 triangles.
    switch (type) {
        case D3DPT_POINTLIST:
            primitives = n;
            break;
        case D3DPT_LINELIST:
            primitives = n / 2;
            break;
        case D3DPT_LINESTRIP:
            primitives = n > 1 ? n - 1 : 0;
            break;
        case D3DPT_TRIANGLELIST:
            primitives = n / 3;
            break;
        default:
            primitives = n > 2 ? n - 2 : 0;
            break;
    }
    // The draw is logged before the viewport check, so draws refused for lack of a viewport still
    // appear in the log.
    Record(DxRecord::Draw, type, primitives, false);
    if (!state_.currentViewport) return D3DERR_NOVIEWPORTS;
    // A call that makes no complete primitive succeeds without reaching GL.
    if (primitives == 0) return D3D_OK;
    return DxGlDraw::Draw(*this, type, format, vertices, count, indices, indexCount, flags);
}

HRESULT Direct3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                                      DWORD count, DWORD flags) {
    // The vertex-type overloads need level 5, and the FVF overloads below need level 6.
    if (level_ < 5) return E_NOINTERFACE;
    return Draw(type, FormatOfType(vertexType), static_cast<const uint8_t*>(vertices), count, nullptr, 0,
                flags);
}

HRESULT Direct3DDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                             const void* vertices, DWORD count, const WORD* indices,
                                             DWORD indexCount, DWORD flags) {
    if (level_ < 5) return E_NOINTERFACE;
    // The indexed entry points require an index array even though Draw itself accepts null indices
    // when the count is 0.
    if (!indices) return E_INVALIDARG;
    return Draw(type, FormatOfType(vertexType), static_cast<const uint8_t*>(vertices), count, indices,
                indexCount, flags);
}

HRESULT Direct3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD format, const void* vertices, DWORD count,
                                      DWORD flags) {
    if (level_ < 6) return E_NOINTERFACE;
    return Draw(type, format, static_cast<const uint8_t*>(vertices), count, nullptr, 0, flags);
}

HRESULT Direct3DDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD format, const void* vertices,
                                             DWORD count, const WORD* indices, DWORD indexCount,
                                             DWORD flags) {
    if (level_ < 6) return E_NOINTERFACE;
    if (!indices) return E_INVALIDARG;
    return Draw(type, format, static_cast<const uint8_t*>(vertices), count, indices, indexCount, flags);
}

HRESULT Direct3DDevice::DrawPrimitiveVB(D3DPRIMITIVETYPE type, Direct3DVertexBuffer* buffer, DWORD start,
                                        DWORD count, DWORD flags) {
    if (level_ < 6) return E_NOINTERFACE;
    if (!buffer) return E_INVALIDARG;
    if (buffer->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
    D3DVERTEXBUFFERDESC d;
    // Setting dwSize lets GetVertexBufferDesc pass its own size check.
    d.dwSize = sizeof d;
    buffer->GetVertexBufferDesc(&d);
    // The requested run must lie inside the buffer. The sum is done in 64 bits.
    if (uint64_t{start} + count > d.dwNumVertices) return E_INVALIDARG;
    // The stride is nonzero because CreateVertexBuffer rejects formats of size 0.
    const uint8_t* first = buffer->Bytes() + size_t{start} * FlexibleVertexSize(d.dwFVF);
    return Draw(type, d.dwFVF, first, count, nullptr, 0, flags);
}

HRESULT Direct3DDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, Direct3DVertexBuffer* buffer,
                                               const WORD* indices, DWORD indexCount, DWORD flags) {
    if (level_ < 6) return E_NOINTERFACE;
    if (!buffer || !indices) return E_INVALIDARG;
    if (buffer->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
    D3DVERTEXBUFFERDESC d;
    d.dwSize = sizeof d;
    buffer->GetVertexBufferDesc(&d);
    // The whole buffer is passed, so Draw checks each index against the buffer's full vertex
    // count.
    return Draw(type, d.dwFVF, buffer->Bytes(), d.dwNumVertices, indices, indexCount, flags);
}

// ---- Lights --------------------------------------------------------------------------

HRESULT Direct3D::CreateLight(Direct3DLight** out, void*) {
    if (!out) return E_INVALIDARG;
    *out = new Direct3DLight();
    return D3D_OK;
}

HRESULT Direct3DLight::SetLight(const D3DLIGHT* light) {
    if (!light || light->dwSize != sizeof(D3DLIGHT)) return E_INVALIDARG;
    // This range check relies on the light type enum running in order from POINT to PARALLELPOINT.
    if (light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_PARALLELPOINT)
        return D3DERR_LIGHT_SET_FAILED;
    light_ = *light;
    // set_ records that a light has been stored. GetLight returns light_ whether or not it has
    // been set.
    set_ = true;
    return D3D_OK;
}

HRESULT Direct3DLight::GetLight(D3DLIGHT* light) const {
    if (!light || light->dwSize != sizeof(D3DLIGHT)) return E_INVALIDARG;
    *light = light_;
    return D3D_OK;
}

Direct3DViewport::~Direct3DViewport() {
    // Each light is detached so that it can be added to another viewport, and the reference taken
    // in AddLight is dropped.
    for (Direct3DLight* l : lights_) {
        l->viewport_ = nullptr;
        l->Release();
    }
}

HRESULT Direct3DViewport::AddLight(Direct3DLight* light) {
    if (!light) return E_INVALIDARG;
    if (light->viewport_) return E_INVALIDARG;  // a light belongs to one viewport at a time
    // The viewport holds one reference for each light in lights_. DeleteLight or the destructor
    // gives it back.
    light->AddRef();
    light->viewport_ = this;
    lights_.push_back(light);
    return D3D_OK;
}

HRESULT Direct3DViewport::DeleteLight(Direct3DLight* light) {
    // A light that was never added, or null, is not found and fails. AddLight never stores null.
    auto it = std::find(lights_.begin(), lights_.end(), light);
    if (it == lights_.end()) return E_INVALIDARG;
    lights_.erase(it);
    light->viewport_ = nullptr;
    light->Release();
    return D3D_OK;
}

HRESULT Direct3DViewport::GetBackground(D3DMATERIALHANDLE* material, BOOL* valid) const {
    if (!material) return E_INVALIDARG;
    *material = background_;
    // valid is optional. A background of 0 means that no material is set.
    if (valid) *valid = background_ != 0;
    return D3D_OK;
}

// ---- Vertex buffers ------------------------------------------------------------------

HRESULT Direct3D::CreateVertexBuffer(const D3DVERTEXBUFFERDESC* desc, Direct3DVertexBuffer** out, DWORD,
                                     void*) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (level_ < 6) return E_NOINTERFACE;
    // Capping the count at 65535 keeps every vertex reachable by a WORD index.
    if (!desc || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC) || desc->dwNumVertices == 0 ||
        desc->dwNumVertices > 65535) {
        return E_INVALIDARG;
    }
    if (FlexibleVertexSize(desc->dwFVF) == 0) return D3DERR_INVALIDVERTEXFORMAT;
    // failVertexBuffers is a countdown: while it is positive, each creation fails as out of memory
    // and uses up one count.
    if (failVertexBuffers > 0) {
        --failVertexBuffers;
        return DDERR_OUTOFMEMORY;
    }
    *out = new Direct3DVertexBuffer(*desc);
    return D3D_OK;
}

// The storage is stride times vertex count and starts zero-filled. For example,
// XYZRHW|DIFFUSE|SPECULAR|TEX1 (16+4+4+8 = 32 bytes) with 100 vertices gives 3200 bytes.
Direct3DVertexBuffer::Direct3DVertexBuffer(const D3DVERTEXBUFFERDESC& desc)
    : desc_(desc), bytes_(size_t{FlexibleVertexSize(desc.dwFVF)} * desc.dwNumVertices, 0) {}

// Lock flags are ignored. Only one lock may be held at a time, and the pointer and size returned
// cover the whole buffer.
HRESULT Direct3DVertexBuffer::Lock(DWORD, void** data, DWORD* size) {
    if (!data) return E_INVALIDARG;
    *data = nullptr;
    if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
    locked_ = true;
    *data = bytes_.data();
    if (size) *size = static_cast<DWORD>(bytes_.size());
    return D3D_OK;
}

HRESULT Direct3DVertexBuffer::Unlock() {
    // Unlocking a buffer that is not locked returns a generic E_FAIL, unlike the execute buffer's
    // specific error.
    if (!locked_) return E_FAIL;
    locked_ = false;
    return D3D_OK;
}

HRESULT Direct3DVertexBuffer::GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) const {
    if (!desc || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC)) return E_INVALIDARG;
    *desc = desc_;
    return D3D_OK;
}
