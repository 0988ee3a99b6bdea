// Reference counting as COM does it, for the stand-in objects that count
// their own references: a new object holds one, the last Release destroys
// it.
#pragma once

#include <atomic>

#include "platform/d3d9.h"

namespace platform {

template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// Gives the caller its own reference to an object this one holds.
template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (!pp) return D3DERR_INVALIDCALL;
    p->AddRef();
    *pp = p;
    return D3D_OK;
}

// A D3DX object made on a device, which holds the device for as long as it
// lives.
template <class Interface>
class DeviceChild : public RefCounted<Interface> {
public:
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return HandOut(m_pDevice, ppDevice); }

protected:
    explicit DeviceChild(IDirect3DDevice9* pDevice) : m_pDevice(pDevice) { m_pDevice->AddRef(); }
    ~DeviceChild() override { m_pDevice->Release(); }

    IDirect3DDevice9* const m_pDevice;
};

}  // namespace platform
