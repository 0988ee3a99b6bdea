// A full-screen picture: loads a picture file into an off-screen surface and
// stretches such a surface over the whole back buffer. The surfaces belong to
// the caller, so one object can serve any number of them.
#pragma once

#include <string>

#include "platform/d3dx9.h"
#include "shell/FailureNotice.h"

class CScreenSurface {
public:
    CScreenSurface();
    // Releases nothing: the surfaces were handed to the caller.
    virtual ~CScreenSurface();

    // A surface of the picture's own size holding the picture, or null when
    // the file cannot be read, the surface cannot be made or the picture
    // cannot be decoded into it. The size fields take the picture's size once
    // the surface exists.
    IDirect3DSurface9* LoadSurface(std::string strFile);
    // Stretches the whole surface over the whole back buffer, unfiltered; a
    // copy that fails shows "failed" with the name of the picture last
    // loaded, once per load, and the frame goes on.
    void Draw(IDirect3DSurface9* pSurface);

    float fWidth;
    float fHeight;
    // The picture last asked for, to name it when it cannot be drawn.
    std::string strFileName;
    CFailureNotice failedNotice;
};
