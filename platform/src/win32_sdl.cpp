// Windows stand-in on SDL2: window classes and windows, a message queue fed
// by SDL's events, message boxes, debugger output and the clocks.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "failed_files.h"
#include "input_state.h"
#include "keymap.h"
#include "platform/testing_win32.h"
#include "platform/win32.h"

namespace {

// Lets code written against Win32 run on SDL2 by keeping its windows, messages and settings in one
// shared State. A class is registered first, a window made from it copies the class's procedure,
// and the HWND handed out is the address of its Window record. SDL events, or the simulated input
// of the testing functions, change the shared InputState; keys, focus changes and close requests
// also become messages for the main window. PeekMessage hands those out and DispatchMessage passes
// them to the window procedure. SDL video starts with the first window that is not headless, and
// until then PumpEvents does nothing.
struct Window {
    WNDPROC proc = nullptr;
    SDL_Window* sdl = nullptr;
    bool alive = true;
};

struct State {
    std::map<std::string, WNDCLASSEX> classes;
    std::vector<std::unique_ptr<Window>> windows;  // kept after destruction so stale handles stay safe
    // Target of the key, focus and close messages. It keeps the old handle after that window is
    // destroyed, so users test it with IsWindow, and the next window created takes its place.
    HWND mainWindow = nullptr;
    std::deque<MSG> queue;
    // WM_QUIT is kept as this flag and not as a queue entry, so it can wait behind other messages
    // and survives the purge in DestroyWindow.
    bool quitPosted = false;
    int quitCode = 0;
    // Set once SDL's video and event subsystems run with a driver that shows windows. ResetWin32
    // leaves it set, because SDL itself keeps running.
    bool sdlVideo = false;

    // test door
    bool headless = false;
    // One-shot: the next CreateWindowEx clears it and returns null before looking at its
    // arguments.
    bool failNextWindow = false;
    bool fakeClock = false;
    int64_t fakeUs = 0;
    // Microseconds added to the fake time after each counter read, so a loop that waits on the
    // counter can make progress without real time passing.
    int64_t fakeStepPerCounterRead = 0;
    int64_t counterReads = 0;
    bool captureDialogs = false;
    std::vector<platform::testing::CapturedMessageBox> boxes;
    std::string debugOutput;
    std::function<void()> idleHook;
    std::vector<WPARAM> systemCommands;
    std::function<void(const platform::testing::CapturedMessageBox&)> boxHook;
};

// Never destroyed, so singletons torn down at exit can still reach it.
State& S() {
    static State* state = new State;
    return *state;
}

const auto kProgramStart = std::chrono::steady_clock::now();

// The one source for GetTickCount, timeGetTime and message times. Under the fake clock it reads
// the time without advancing it; the step per read belongs to QueryPerformanceCounter alone.
int64_t NowMicroseconds() {
    if (S().fakeClock) return S().fakeUs;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 kProgramStart)
        .count();
}

// Compares addresses and does not dereference the handle, so a null or unknown HWND simply yields
// null. A destroyed window is still found, which is why callers also test alive.
Window* FromHandle(HWND hWnd) {
    for (auto& w : S().windows) {
        if (reinterpret_cast<HWND>(w.get()) == hWnd) return w.get();
    }
    return nullptr;
}

void Queue(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    S().queue.push_back(msg);
}

// lParam of a key message: repeat count 1, the scan code, the previous-state bit.
LPARAM KeyLParam(int dik, bool down, bool repeat) {
    // For scan code 0x1E a first press gives 0x001E0001, an auto-repeat 0x401E0001 and a release
    // 0xC01E0001: bit 30 says the key was down before, bit 31 that it is going up.
    uint32_t lp = 1u | (static_cast<uint32_t>(dik & 0xff) << 16);
    if (repeat || !down) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    return static_cast<LPARAM>(lp);
}

void KeyEvent(int vk, int dik, bool down, bool repeat) {
    auto& input = platform::detail::Input();
    // Device state and window messages are fed separately: a key without a virtual code still
    // shows here, and one without a scan code still sends its message. The value 0x80 is the high
    // bit DirectInput sets for a held key, and the range test keeps the index inside the 256
    // entries.
    if (dik > 0 && dik < 256) input.dikDown[dik] = down ? 0x80 : 0;
    HWND target = S().mainWindow;
    if (vk != 0 && target && IsWindow(target)) {
        Queue(target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk),
              KeyLParam(dik, down, repeat));
    }
}

bool DriverShowsWindows(const char* driver) {
    return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

void FocusEvent(bool focused) {
    auto& input = platform::detail::Input();
    input.focused = focused;
    // Losing the focus lets go of all keys and buttons, so nothing stays held while another window
    // has the keyboard. The state is cleared directly, without queuing WM_KEYUP for the keys.
    if (!focused) {
        std::memset(input.dikDown, 0, sizeof input.dikDown);
        for (bool& b : input.mouseButtons) b = false;
    }
    if (S().mainWindow && IsWindow(S().mainWindow)) {
        Queue(S().mainWindow, WM_ACTIVATEAPP, focused ? TRUE : FALSE, 0);
    }
}

}  // namespace

// ---------------------------------------------------------------- platform internals
namespace platform::detail {

InputState& Input() {
    static InputState* input = new InputState;
    return *input;
}

HWND MainWindow() { return S().mainWindow; }

// Null for an unknown, destroyed or headless window, so callers must be ready for a valid HWND
// without an SDL window.
SDL_Window* SdlWindowOf(HWND hWnd) {
    Window* w = FromHandle(hWnd);
    return (w && w->alive) ? w->sdl : nullptr;
}

bool HeadlessWindows() { return S().headless; }

void PumpEvents() {
    // SDL may not have been started yet, as with headless windows; simulated input goes straight
    // into the state and needs no pumping.
    if (!S().sdlVideo) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const KeyCodes codes = KeyCodesFromScancode(e.key.keysym.scancode);
                KeyEvent(codes.vk, codes.dik, e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            }
            case SDL_MOUSEMOTION:
                // Motion adds up over events, since several can arrive in one pump. Mouse input
                // changes InputState and queues no window message.
                Input().mouseDx += e.motion.xrel;
                Input().mouseDy += e.motion.yrel;
                break;
            case SDL_MOUSEWHEEL:
                // One wheel notch counts as 120, the Win32 WHEEL_DELTA, so two notches in one
                // event add 240.
                Input().mouseDz += e.wheel.y * 120;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // DirectInput numbers the buttons left, right, middle.
                int index = -1;
                if (e.button.button == SDL_BUTTON_LEFT) index = 0;
                if (e.button.button == SDL_BUTTON_RIGHT) index = 1;
                if (e.button.button == SDL_BUTTON_MIDDLE) index = 2;
                // Other buttons leave index at -1 and are ignored here.
                if (index >= 0) Input().mouseButtons[index] = e.type == SDL_MOUSEBUTTONDOWN;
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    if (S().mainWindow && IsWindow(S().mainWindow))
                        Queue(S().mainWindow, WM_CLOSE, 0, 0);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    FocusEvent(true);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    FocusEvent(false);
                }
                break;
            case SDL_QUIT:  // a termination signal: close the window as its close box would
                if (S().mainWindow && IsWindow(S().mainWindow))
                    Queue(S().mainWindow, WM_CLOSE, 0, 0);
                break;
            default:
                break;
        }
    }
}

bool DialogsCaptured() { return S().captureDialogs; }

}  // namespace platform::detail

// ---------------------------------------------------------------- windows
ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    // Refusing a null procedure here lets DestroyWindow and DispatchMessage call proc without
    // testing it.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // Registering a name again replaces the entry, but windows already made keep the procedure
    // they copied.
    S().classes[wc->lpszClassName] = *wc;
    return static_cast<ATOM>(S().classes.size());
}

HWND CreateWindowEx(DWORD, LPCSTR className, LPCSTR windowName, DWORD, int x, int y, int width,
                    int height, HWND, HMENU, HINSTANCE, LPVOID) {
    if (S().failNextWindow) {
        S().failNextWindow = false;
        return nullptr;
    }
    if (!className) return nullptr;
    auto it = S().classes.find(className);
    if (it == S().classes.end()) return nullptr;

    auto window = std::make_unique<Window>();
    window->proc = it->second.lpfnWndProc;
    if (!S().headless) {
        // The start is tried again on a later call if it failed, because sdlVideo is set only
        // after both the subsystems and the driver check succeed.
        if (!S().sdlVideo) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
                std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
                return nullptr;
            }
            // Without a display SDL falls back to drivers that draw nowhere
            // (offscreen, dummy, a bare console): a game there would run
            // unseen and take no input, so such a window cannot be made.
            if (!DriverShowsWindows(SDL_GetCurrentVideoDriver())) {
                std::fprintf(stderr, "SDL video: no display (the \"%s\" driver shows no window)\n",
                             SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
                // Undoes the successful SDL_InitSubSystem above, so a later attempt starts afresh
                // and can pick another driver.
                SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
                return nullptr;
            }
            S().sdlVideo = true;
        }
        const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
        const int py = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
        // Created hidden, so nothing appears until ShowWindow is called; the OpenGL flag has to be
        // given at creation for a context to be made on the window.
        window->sdl = SDL_CreateWindow(windowName ? windowName : "", px, py, width, height,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window->sdl) {
            std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
            return nullptr;
        }
    }
    HWND hWnd = reinterpret_cast<HWND>(window.get());
    // The vector may grow, but the Window stays at its own heap address, so the handle taken just
    // before remains valid.
    S().windows.push_back(std::move(window));
    // The first window becomes the main one and stays so while it lives; further windows do not
    // take its messages.
    if (!S().mainWindow || !IsWindow(S().mainWindow)) S().mainWindow = hWnd;
    return hWnd;
}

BOOL IsWindow(HWND hWnd) {
    Window* w = FromHandle(hWnd);
    return (w && w->alive) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int cmdShow) {
    Window* w = FromHandle(hWnd);
    if (!w || !w->alive) return FALSE;
    if (w->sdl) {
        if (cmdShow == SW_HIDE)
            SDL_HideWindow(w->sdl);
        else
            SDL_ShowWindow(w->sdl);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) { return IsWindow(hWnd); }

BOOL DestroyWindow(HWND hWnd) {
    Window* w = FromHandle(hWnd);
    if (!w || !w->alive) return FALSE;
    // The procedure hears WM_DESTROY while the window still exists, as on Windows.
    w->proc(hWnd, WM_DESTROY, 0, 0);
    w->alive = false;
    if (w->sdl) {
        SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
    }
    // Messages still queued for the window are dropped with it.
    auto& q = S().queue;
    // A PostQuitMessage made during WM_DESTROY is not lost here, since it sits in quitPosted and
    // not in the queue.
    for (auto it = q.begin(); it != q.end();) {
        it = (it->hwnd == hWnd) ? q.erase(it) : it + 1;
    }
    return TRUE;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is allowed and queues a message for no window: PeekMessage delivers it, but
    // DispatchMessage does nothing with it.
    if (hWnd && !IsWindow(hWnd)) return FALSE;
    Queue(hWnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    S().quitPosted = true;
    S().quitCode = exitCode;
}

// The window and message range filters are ignored, so callers get whatever is at the front. SDL
// is pumped only when the queue is empty, which keeps older messages ahead of new events.
BOOL PeekMessage(LPMSG msg, HWND, UINT, UINT, UINT removeMsg) {
    if (!msg) return FALSE;
    if (S().queue.empty()) platform::detail::PumpEvents();
    if (!S().queue.empty()) {
        *msg = S().queue.front();
        // Without PM_REMOVE the message stays at the front and the next call returns it again.
        if (removeMsg & PM_REMOVE) S().queue.pop_front();
        return TRUE;
    }
    // WM_QUIT comes once nothing else is waiting.
    if (S().quitPosted) {
        MSG quit{};
        quit.message = WM_QUIT;
        quit.wParam = static_cast<WPARAM>(S().quitCode);
        quit.time = GetTickCount();
        *msg = quit;
        // Once removed, WM_QUIT is not delivered again unless PostQuitMessage is called anew.
        if (removeMsg & PM_REMOVE) S().quitPosted = false;
        return TRUE;
    }
    // Runs only when there is neither a message nor a quit to deliver, so a hook can post messages
    // or advance the fake clock between polls; what it posts is seen by the next call.
    if (S().idleHook) S().idleHook();
    return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    Window* w = FromHandle(msg->hwnd);
    if (!w || !w->alive) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_CLOSE:
            // Completes the usual close: WM_CLOSE leads to DestroyWindow, which sends WM_DESTROY
            // straight to the procedure. A procedure that handles WM_CLOSE itself can keep the
            // window open.
            DestroyWindow(hWnd);
            return 0;
        case WM_SYSCOMMAND:
            // Windows would start the screen saver or power the monitor down
            // here; the stand-in only remembers that it was asked to.
            S().systemCommands.push_back(wParam & 0xFFF0);
            // Windows uses the low four bits of a system command itself, so they are masked off
            // before comparing: 0xF063 counts as 0xF060, SC_CLOSE. The close is posted and so
            // arrives through the message loop.
            if ((wParam & 0xFFF0) == SC_CLOSE) PostMessage(hWnd, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
    }
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    static int arrow;
    // The address of a static serves as a handle that is not null; nothing is loaded.
    return name ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    static int module;
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(&module);
}

// ---------------------------------------------------------------- boxes and debugger output
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string t = text ? text : "";
    // A null caption shows as "Error", as Windows does.
    const std::string c = caption ? caption : "Error";
    // The pointer is the player's while the box is up, whatever the mouse
    // device holds; it is taken back when the box is gone.
    platform::detail::SetMessageBoxUp(true);
    int result = IDOK;
    if (S().captureDialogs) {
        // Recorded before the hook runs, so the hook receives the stored entry. The call then
        // answers IDOK without waiting for anybody.
        S().boxes.push_back({owner, t, c, type});
        if (S().boxHook) S().boxHook(S().boxes.back());
    } else {
        // stderr keeps a copy, also for a box that cannot be shown (no display).
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        SDL_Window* parent = platform::detail::SdlWindowOf(owner);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), parent) != 0) {
            std::fprintf(stderr, "(the box could not be shown: %s)\n", SDL_GetError());
            result = 0;  // as Windows answers a box it could not make
        }
    }
    platform::detail::SetMessageBoxUp(false);
    return result;
}

void OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    if (S().captureDialogs) {
        S().debugOutput += text;
        return;
    }
    std::fputs(text, stderr);
}

// ---------------------------------------------------------------- clocks
DWORD GetTickCount() { return static_cast<DWORD>(NowMicroseconds() / 1000); }
DWORD timeGetTime() { return GetTickCount(); }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    // Must match the unit QueryPerformanceCounter returns: microseconds under the fake clock,
    // nanoseconds otherwise. A frequency read before switching clocks does not fit counts read
    // afterwards.
    frequency->QuadPart = S().fakeClock ? 1000000 : 1000000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    if (S().fakeClock) {
        // The step is added after the value is taken: starting at 1000 with a step of 250, three
        // reads give 1000, 1250 and 1500.
        count->QuadPart = S().fakeUs;
        S().fakeUs += S().fakeStepPerCounterRead;
        S().counterReads++;
    } else {
        // Like Windows' counter, this one runs from boot (the monotonic clock's
        // epoch), so a first reading is never close to zero.
        count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    }
    return TRUE;
}

// ---------------------------------------------------------------- test door
namespace platform::testing {

void ResetWin32() {
    State& s = S();
    // Windows go without WM_DESTROY, so no procedure runs during a reset. SDL windows are
    // destroyed before the list is cleared, because the records do not free them themselves.
    for (auto& w : s.windows) {
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
        w->alive = false;
    }
    s.windows.clear();
    s.classes.clear();
    s.mainWindow = nullptr;
    s.queue.clear();
    s.quitPosted = false;
    s.quitCode = 0;
    s.headless = false;
    s.failNextWindow = false;
    s.fakeClock = false;
    s.fakeUs = 0;
    s.fakeStepPerCounterRead = 0;
    s.counterReads = 0;
    s.captureDialogs = false;
    s.boxes.clear();
    s.debugOutput.clear();
    s.idleHook = nullptr;
    s.systemCommands.clear();
    s.boxHook = nullptr;
    // Assigned in place, so references already obtained from Input() stay valid and see the
    // cleared state.
    platform::detail::Input() = platform::detail::InputState{};
    platform::detail::ForgetFailedFiles();
}

void UseHeadlessWindows(bool on) { S().headless = on; }
void FailNextWindowCreation() { S().failNextWindow = true; }
void UseFakeClock(bool on) { S().fakeClock = on; }
void SetFakeTimeMicroseconds(int64_t us) { S().fakeUs = us; }
void AdvanceFakeClockMicroseconds(int64_t us) { S().fakeUs += us; }
int64_t FakeTimeMicroseconds() { return S().fakeUs; }
void StepFakeClockAtEachCounterRead(int64_t us) { S().fakeStepPerCounterRead = us; }
int64_t FakeCounterReads() { return S().counterReads; }
void CaptureDialogs(bool on) { S().captureDialogs = on; }
const std::vector<WPARAM>& SystemCommandsCarriedOut() { return S().systemCommands; }
const std::vector<CapturedMessageBox>& MessageBoxes() { return S().boxes; }
const std::string& DebugOutput() { return S().debugOutput; }

// Takes the same path as a real SDL key, so both the device state and the queued message change.
void PressKey(int vk, bool autoRepeat) { KeyEvent(vk, DikFromVk(vk), true, autoRepeat); }
void ReleaseKey(int vk) { KeyEvent(vk, DikFromVk(vk), false, false); }

void MoveMouse(int dx, int dy, int wheel) {
    auto& input = platform::detail::Input();
    input.mouseDx += dx;
    input.mouseDy += dy;
    // The wheel is added as given, unlike an SDL wheel event: pass 120 for one notch.
    input.mouseDz += wheel;
}

void SetMouseButton(int button, bool down) {
    if (button >= 0 && button < 8) platform::detail::Input().mouseButtons[button] = down;
}

void SetWindowFocus(bool focused) { FocusEvent(focused); }

void CloseWindowFromFrame() {
    if (S().mainWindow && IsWindow(S().mainWindow)) Queue(S().mainWindow, WM_CLOSE, 0, 0);
}

void SetIdleHook(std::function<void()> hook) { S().idleHook = std::move(hook); }
void SetMessageBoxHook(std::function<void(const CapturedMessageBox&)> hook) {
    S().boxHook = std::move(hook);
}

int DikFromVk(int vk) { return platform::detail::DikFromVkCode(vk); }

}  // namespace platform::testing
