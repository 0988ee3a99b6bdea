// The OpenGL backend of the Direct3D 9 stand-in.
#include "d3d9_core.h"

namespace platform::d3d9 {

HRESULT CreateGlDevice(Direct3D9*, const D3DPRESENT_PARAMETERS&, HWND, DWORD,
                       IDirect3DDevice9**) {
    return D3DERR_NOTAVAILABLE;
}

bool GlCaps(D3DCAPS9*) { return false; }
bool GlDisplayMode(D3DDISPLAYMODE*) { return false; }

}  // namespace platform::d3d9
