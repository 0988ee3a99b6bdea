#include "shell/WinMain.h"

#include "game/Game.h"
#include "game/GameState.h"
#include "shell/Colours.h"
#include "shell/Keyboard.h"

HINSTANCE g_hInstance = nullptr;
HWND g_hWnd = nullptr;
int g_nLastKey = 0;
bool g_bKeyDown = false;
bool g_bKeys[256] = {};

bool InitialiseWindow(HINSTANCE hInstance) {
    WNDCLASSEX wcex;
    ZeroMemory(&wcex, sizeof wcex);
    wcex.cbSize = sizeof(WNDCLASSEX);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = WindowProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = nullptr;
    wcex.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows expects a system colour index plus one here, so that index 0 is not mistaken for a
    // null brush.
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wcex.lpszMenuName = nullptr;
    wcex.lpszClassName = "Treadmoor";
    wcex.hIconSm = nullptr;
    // The result is not tested; without a registered class, CreateWindowEx fails and is caught
    // below.
    RegisterClassEx(&wcex);

    // WindowProc already receives messages during this call, before g_hWnd is assigned, so it has
    // to work from its own hWnd.
    g_hWnd = CreateWindowEx(0, "Treadmoor", "Treadmoor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 640, 480, nullptr, nullptr, hInstance, nullptr);
    if (!g_hWnd) return false;

    g_hInstance = hInstance;
    ShowWindow(g_hWnd, SW_SHOW);
    UpdateWindow(g_hWnd);

    // The game can run on without a keyboard device: the controls then see no keys.
    if (!InitialiseDirectInput())
        MessageBox(nullptr, "InitialiseDirectInput() - FAILED", "Error", MB_OK);
    return true;
}

int RunFrameLoop(CGame* pGame) {
    MSG msg;
    // The loop tests msg.message before any message has been fetched, so it must not start with a
    // stray value.
    ZeroMemory(&msg, sizeof msg);
    // Without this starting value the first frame could count the time since Windows started as
    // its elapsed time.
    pGame->fLastTick = static_cast<float>(GetTickCount());

    while (msg.message != WM_QUIT) {
        // Waiting messages go first and a frame runs only when the queue is empty, so input is up
        // to date when Update reads it.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            pGame->fCurrentTick = static_cast<float>(GetTickCount());
            pGame->fElapsedMs = pGame->fCurrentTick - pGame->fLastTick;
            // Converts to seconds: a 16 ms frame gives 0.016.
            pGame->fDeltaTime = pGame->fElapsedMs / 1000;
            pGame->Update();
            pGame->Render();
            pGame->fLastTick = pGame->fCurrentTick;
        }
    }
    // Carries the value given to PostQuitMessage, which is 0 here.
    return static_cast<int>(msg.wParam);
}

// Every way out lets go of whatever the start-up made before WinMain returns
// and the platform closes the display: an OpenGL device still alive then can
// hold the program there for good. The game goes first (its scene, sounds,
// keyboard, fonts and the device); without one, the keyboard is let go here.
static int EndProgram(CGame* pGame, int nExitCode) {
    if (pGame != nullptr) {
        pGame->Shutdown();
        delete pGame;
    }
    ReleaseDirectInput();
    g_pMouseManager->Release();
    g_pDirectXManager->Release();  // after a Shutdown, already done: does nothing
    return nExitCode;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    if (!InitialiseWindow(hInstance)) {
        MessageBox(nullptr, "Unable to create window", "ERROR", MB_OK);
        return EndProgram(nullptr, STARTUP_FAILED);
    }

    if (!g_pMouseManager->Init(g_hInstance, g_hWnd)) {
        MessageBox(nullptr, "Unable to init Mouse Manager", "ERROR", MB_OK);
        return EndProgram(nullptr, STARTUP_FAILED);
    }

    if (!g_pDirectXManager->Init(g_hWnd)) {
        MessageBox(nullptr, "Unable to init DirectX", "ERROR", MB_OK);
        return EndProgram(nullptr, STARTUP_FAILED);
    }

    // A Load that stops part-way is shut down all the same: Shutdown lets go
    // of as much as was made.
    CGame* pGame = new CGame();
    if (!pGame->Load(g_hWnd)) return EndProgram(pGame, STARTUP_FAILED);

    return EndProgram(pGame, RunFrameLoop(pGame));
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // Queues WM_QUIT, which is what ends RunFrameLoop.
            PostQuitMessage(0);
            break;
        case WM_KEYDOWN:
            // Escape closes the program only from the menu; in other states it is merely recorded
            // as a key.
            if (GetGameState() == STATE_MENU && wParam == VK_ESCAPE) DestroyWindow(hWnd);
            // Posted messages can carry any wParam; only real key codes index the table.
            if (wParam < 256) g_bKeys[wParam] = true;
            // This flag and g_nLastKey follow the latest key event alone. Keys held together have
            // to be read from g_bKeys.
            g_bKeyDown = true;
            g_nLastKey = static_cast<int>(wParam);
            return 0;
        case WM_KEYUP:
            if (wParam < 256) g_bKeys[wParam] = false;
            g_bKeyDown = false;
            g_nLastKey = 0;
            return 0;
        case WM_SYSCOMMAND:
            // Swallowing these requests keeps the screen saver and monitor power-down from
            // interrupting play; other system commands get default handling.
            if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
            break;
        default:
            break;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}
