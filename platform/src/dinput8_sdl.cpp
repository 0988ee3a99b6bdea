// DirectInput 8 stand-in: the system keyboard and mouse as immediate-state
// devices. The SDL event pump (win32_sdl.cpp) keeps the key states, the
// relative mouse motion and the buttons in platform::detail::Input(); a
// device reads them there, pumping first so the state is current.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <vector>

#include "input_state.h"
#include "platform/dinput8.h"
#include "platform/testing_input.h"

// Our own identifiers: nothing outside this program compares them.
const GUID IID_IDirectInput8A = {
    0x7d1e0a01, 0x5b3c, 0x4e21, {0x9a, 0x10, 0x54, 0x52, 0x44, 0x49, 0x38, 0x41}};
const GUID GUID_SysKeyboard = {
    0x7d1e0a02, 0x5b3c, 0x4e21, {0x9a, 0x10, 0x54, 0x52, 0x4b, 0x45, 0x59, 0x42}};
const GUID GUID_SysMouse = {
    0x7d1e0a03, 0x5b3c, 0x4e21, {0x9a, 0x10, 0x54, 0x52, 0x4d, 0x4f, 0x55, 0x53}};

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE2)};

namespace {

using platform::testing::DirectInputCall;

class Device;

struct Registry {
    int live = 0;
    // Per call kind: how many calls still succeed before one fails; -1 when none is to fail.
    std::array<int, 5> failAfter{-1, -1, -1, -1, -1};
    std::vector<Device*> devices;
    bool relative = false;     // what the devices ask for
    bool sdlRelative = false;  // what SDL was last told
    int boxesUp = 0;           // message boxes showing now
};

// Never destroyed: the mouse manager singleton releases its devices from its
// own destructor at process exit, after function-local statics made later
// than it would already be gone.
Registry& R() {
    static Registry* registry = new Registry;
    return *registry;
}

bool TakeFault(DirectInputCall call) {
    int& left = R().failAfter[static_cast<size_t>(call)];
    if (left < 0) return false;
    if (left-- > 0) return false;
    return true;
}

void UpdateRelativeMode();

class DirectInput final : public IDirectInput8A {
public:
    DirectInput() { ++R().live; }

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override;

private:
    ~DirectInput() override { --R().live; }
    ULONG refs_ = 1;
};

enum class Kind { Keyboard, Mouse };

class Device final : public IDirectInputDevice8A {
public:
    Device(DirectInput* parent, Kind kind) : parent_(parent), kind_(kind) {
        parent_->AddRef();
        ++R().live;
        R().devices.push_back(this);
    }

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
        if (TakeFault(DirectInputCall::SetDataFormat)) return DIERR_GENERIC;
        if (acquired_) return DIERR_ACQUIRED;
        if (!format || format->dwSize != sizeof(DIDATAFORMAT)) return DIERR_INVALIDPARAM;
        const DWORD size = format->dwDataSize;
        const bool fits = kind_ == Kind::Keyboard
                              ? size == c_dfDIKeyboard.dwDataSize
                              : size == c_dfDIMouse.dwDataSize || size == c_dfDIMouse2.dwDataSize;
        if (!fits) return DIERR_INVALIDPARAM;
        dataSize_ = size;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) override {
        if (TakeFault(DirectInputCall::SetCooperativeLevel)) return DIERR_GENERIC;
        if (acquired_) return DIERR_ACQUIRED;
        const bool oneSharing =
            ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
        const bool oneFocus =
            ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
        if (!oneSharing || !oneFocus || !IsWindow(hWnd)) return DIERR_INVALIDPARAM;
        window_ = hWnd;
        flags_ = flags;
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (TakeFault(DirectInputCall::Acquire)) return DIERR_GENERIC;
        if (dataSize_ == 0) return DIERR_INVALIDPARAM;
        platform::detail::PumpEvents();
        if (!WindowLetsUsRead()) {
            // Asked while in the background: a foreground device cannot have the input.
            SetAcquired(false);
            return DIERR_OTHERAPPHASPRIO;
        }
        if (acquired_) return DI_NOEFFECT;
        if (kind_ == Kind::Mouse) {
            // Movement made before the device had the mouse is not its to report.
            auto& input = platform::detail::Input();
            input.mouseDx = input.mouseDy = input.mouseDz = 0;
        }
        SetAcquired(true);
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!acquired_) return DI_NOEFFECT;
        SetAcquired(false);
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD cbData, LPVOID data) override {
        if (!data || dataSize_ == 0 || cbData != dataSize_) return DIERR_INVALIDPARAM;
        platform::detail::PumpEvents();
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (!WindowLetsUsRead()) {
            // The window went to the background: the device is lost until acquired again.
            SetAcquired(false);
            return DIERR_INPUTLOST;
        }
        auto& input = platform::detail::Input();
        if (kind_ == Kind::Keyboard) {
            std::memcpy(data, input.dikDown, sizeof input.dikDown);
            return DI_OK;
        }
        DIMOUSESTATE2 state{};
        state.lX = input.mouseDx;
        state.lY = input.mouseDy;
        state.lZ = input.mouseDz;
        for (int i = 0; i < 8; ++i) state.rgbButtons[i] = input.mouseButtons[i] ? 0x80 : 0;
        // Relative axes: a read takes the movement made since the previous one.
        input.mouseDx = input.mouseDy = input.mouseDz = 0;
        std::memcpy(data, &state, cbData);  // DIMOUSESTATE is DIMOUSESTATE2 cut short
        return DI_OK;
    }

    bool WantsRelativeMouse() const {
        return kind_ == Kind::Mouse && acquired_ && (flags_ & DISCL_EXCLUSIVE) && WindowHasFocus();
    }
    HWND Window() const { return window_; }

private:
    ~Device() override {
        auto& devices = R().devices;
        devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
        if (acquired_) {
            acquired_ = false;
            UpdateRelativeMode();
        }
        --R().live;
        parent_->Release();
    }

    bool WindowHasFocus() const { return IsWindow(window_) && platform::detail::Input().focused; }
    bool WindowLetsUsRead() const {
        if (flags_ == 0) return true;  // no level set: shared and in the background, no window
        if (!IsWindow(window_)) return false;
        return (flags_ & DISCL_BACKGROUND) || platform::detail::Input().focused;
    }

    void SetAcquired(bool on) {
        acquired_ = on;
        UpdateRelativeMode();
    }

    ULONG refs_ = 1;
    DirectInput* parent_;
    Kind kind_;
    DWORD dataSize_ = 0;  // 0 until a data format is set
    HWND window_ = nullptr;
    DWORD flags_ = 0;
    bool acquired_ = false;
};

HRESULT DirectInput::CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (TakeFault(DirectInputCall::CreateDevice)) return DIERR_GENERIC;
    if (outer) return DIERR_NOAGGREGATION;
    if (guid == GUID_SysKeyboard) {
        *device = new Device(this, Kind::Keyboard);
    } else if (guid == GUID_SysMouse) {
        *device = new Device(this, Kind::Mouse);
    } else {
        return DIERR_DEVICENOTREG;
    }
    return DI_OK;
}

// An exclusive mouse holds the pointer in relative mode while it has the
// focused window, as DirectInput hides and captures the cursor; a message
// box lets it go for as long as it shows.
void UpdateRelativeMode() {
    Registry& r = R();
    HWND window = nullptr;
    r.relative = false;
    for (const Device* d : r.devices) {
        if (r.boxesUp == 0 && d->WantsRelativeMouse()) {
            r.relative = true;
            window = d->Window();
            break;
        }
    }
    const bool onRealWindow = window && platform::detail::SdlWindowOf(window);
    const bool want = r.relative && onRealWindow;
    if (want != r.sdlRelative && (want || SDL_WasInit(SDL_INIT_VIDEO))) {
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        if (!want) SDL_ShowCursor(SDL_ENABLE);
        r.sdlRelative = want;
    }
}

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (TakeFault(DirectInputCall::Create)) return DIERR_GENERIC;
    if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8A) return DIERR_NOINTERFACE;
    if (outer) return DIERR_NOAGGREGATION;
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    return DI_OK;
}

void platform::detail::SetMessageBoxUp(bool up) {
    R().boxesUp += up ? 1 : -1;
    UpdateRelativeMode();
}

// ---------------------------------------------------------------- test door
namespace platform::testing {

void ResetInput() { R().failAfter.fill(-1); }

void FailNextDirectInputCall(DirectInputCall call, int succeedFirst) {
    R().failAfter[static_cast<size_t>(call)] = succeedFirst < 0 ? 0 : succeedFirst;
}

int LiveDirectInputObjects() { return R().live; }

bool MouseInRelativeMode() {
    UpdateRelativeMode();
    return R().relative;
}

}  // namespace platform::testing
