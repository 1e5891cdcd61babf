/*
 * Shows a live panel in a Win32 window and drives it from the message loop. The timer ticks the
 * panel and marks the window for repainting, painting copies the panel's frame and reports it
 * shown, and mouse and key messages are passed on to the panel. All of this shares one
 * WindowState, which lives in run_panel_window and is reached through the window's user data. Its
 * opened flag keeps messages away from the panel until the panel has been opened and the window
 * sized.
 */
#include <windows.h>
#include <dsound.h>

#include <cstdio>
#include <cstring>

#include "live_panel.h"


namespace panelhost::window {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMilliseconds = 55;  // the simulator's 18 updates a second
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kCursorSize = 32;

// A white arrow with a black rim pointing up (or down), hot spot at its tip.
HCURSOR make_arrow_cursor(bool up) {
  BYTE and_mask[kCursorSize * kCursorSize / 8];
  BYTE xor_mask[kCursorSize * kCursorSize / 8];
  // One bit per pixel in each mask. AND 1 with XOR 0 leaves the screen as it is, so the cursor
  // starts fully transparent.
  std::memset(and_mask, 0xFF, sizeof and_mask);
  std::memset(xor_mask, 0, sizeof xor_mask);
  // Inside the arrow: a head 15 wide and 8 tall over a stem 5 wide, 16 rows
  // in all; rim one pixel around.
  auto inside = [](int x, int y) {
    if (y < 0 || y >= 16) return false;
    // Row 0 is the single pixel x = 7 and row 7 spans 0 to 14.
    if (y < 8) return x >= 7 - y && x <= 7 + y;
    return x >= 5 && x <= 9;
  };
  // 18 rows by 17 columns: the 16 by 15 arrow plus a rim pixel on every side, which is why arrow
  // coordinates are shifted by one.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 17; ++x) {
      const int ax = x - 1, ay = y - 1;  // arrow coordinates
      const bool in = inside(ax, ay);
      bool rim = false;
      // A rim pixel lies outside the arrow but has at least one of its eight neighbours inside.
      for (int dy = -1; dy <= 1 && !in; ++dy)
        for (int dx = -1; dx <= 1; ++dx) rim = rim || inside(ax + dx, ay + dy);
      if (!in && !rim) continue;
      // The down arrow is the same shape mirrored, so its tip moves from row 0 to row 17, where
      // the hot spot is set.
      const int row = up ? y : 17 - y;
      const int bit = row * kCursorSize + x;
      // The leftmost pixel is a byte's high bit: row 2, x = 10 is bit 74, so byte 9 and mask 0x20.
      // AND 0 with XOR 0 gives black, and setting the XOR bit turns it white.
      and_mask[bit / 8] &= static_cast<BYTE>(~(0x80 >> (bit % 8)));
      if (in) xor_mask[bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
    }
  return CreateCursor(GetModuleHandleA(nullptr), 8, up ? 0 : 17, kCursorSize, kCursorSize,
                      and_mask, xor_mask);
}

struct WindowState {
  LivePanel* panel = nullptr;
  bool opened = false;
  // True from button down until the capture is lost, so each press is released once.
  bool pressed = false;
  HCURSOR arrow = nullptr, hand = nullptr, up = nullptr, down = nullptr;
  BITMAPINFO frame_info{};
  std::function<void()> after_tick;
};

// Null until run_panel_window stores the pointer; messages sent while the window is being created
// arrive before that.
WindowState* state_of(HWND window) {
  return reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void paint(HWND window, WindowState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (s.opened) {
    // The frame is drawn off-screen; one copy puts it up whole.
    const Image& frame = s.panel->frame();
    SetDIBitsToDevice(dc, 0, 0, frame.width, frame.height, 0, 0, 0, frame.height,
                      frame.pixels.data(), &s.frame_info, DIB_RGB_COLORS);
    // GDI may batch calls, so the copy is completed before the panel is told that its frame is up.
    GdiFlush();
    s.panel->frame_shown();
  }
  EndPaint(window, &ps);
}

HCURSOR cursor_for(const WindowState& s, int32_t code) {
  switch (code) {
    case CURSOR_UP: return s.up;
    case CURSOR_DOWN: return s.down;
    case CURSOR_HAND: return s.hand;
    default: return s.arrow;
  }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowState* s = state_of(window);
  // Before opening, messages get default handling only, but destroying the window still posts the
  // quit message.
  if (!s || !s->opened) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wparam, lparam);
  }
  LivePanel& panel = *s->panel;
  switch (message) {
    case WM_TIMER:
      panel.tick();
      if (s->after_tick) s->after_tick();
      // Only marks the window. Windows merges pending repaints, so several ticks may share one
      // paint when the program is busy.
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      paint(window, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the frame covers everything
    case WM_LBUTTONDOWN:
      // With the capture held, the button's release reaches this window even when the pointer has
      // left it.
      SetCapture(window);
      s->pressed = true;
      panel.press(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_LBUTTONUP:
      if (s->pressed) ReleaseCapture();  // WM_CAPTURECHANGED releases the panel
      return 0;
    // Also arrives when another window takes the capture, so the panel is released then too.
    case WM_CAPTURECHANGED:
      if (s->pressed) panel.release();
      s->pressed = false;
      return 0;
    case WM_SETCURSOR:
      // Over the caption and borders the default procedure picks the cursor.
      if (LOWORD(lparam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        SetCursor(cursor_for(*s, panel.cursor_at(p.x, p.y)));
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
      // Windows repeats this message while a key is held, and each repeat is passed to the panel.
      if (const KeyBinding* binding = binding_for_key(static_cast<uint32_t>(wparam))) {
        panel.key(*binding);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(window, kTimerId);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

// Opens the default DirectSound device only to learn whether there is one, and releases it at
// once.
void report_missing_sound_device() {
  LPDIRECTSOUND device = nullptr;
  if (SUCCEEDED(DirectSoundCreate(nullptr, &device, nullptr)) && device) {
    device->Release();
    return;
  }
  std::fprintf(stderr, "panel: no sound device; the panel runs silently\n");
}

// The window is created and shown before open is called, and the panel's size is read only after
// open succeeds. Blocks until the window is closed, then returns 0; returns 1 if the window or the
// panel cannot be opened.
int run_panel_window(LivePanel& panel, const std::string& title,
                     const std::function<bool(std::string* error)>& open,
                     const std::function<void()>& after_tick) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WindowState s;
  s.panel = &panel;
  s.after_tick = after_tick;
  s.arrow = LoadCursor(nullptr, IDC_ARROW);
  s.hand = LoadCursor(nullptr, IDC_HAND);
  s.up = make_arrow_cursor(true);
  s.down = make_arrow_cursor(false);

  WNDCLASSA window_class{};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = nullptr;  // WM_SETCURSOR chooses
  window_class.hbrBackground = nullptr;
  window_class.lpszClassName = "GaugeHostPanel";
  RegisterClassA(&window_class);
  HWND window = CreateWindowA(window_class.lpszClassName, title.c_str(), kWindowStyle, 0, 0,
                              320, 200, nullptr, nullptr, instance, nullptr);
  if (!window) {
    std::fprintf(stderr, "panel: cannot create a window (error %lu)\n", GetLastError());
    return 1;
  }
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetActiveWindow(window);

  std::string error;
  if (!open(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    DestroyWindow(window);
    return 1;
  }
  // The client area exactly the frame's size.
  RECT bounds{0, 0, panel.width(), panel.height()};
  AdjustWindowRect(&bounds, kWindowStyle, FALSE);
  // AdjustWindowRect moves the left and top edges below zero, so the outer size is a difference:
  // with 3-pixel side borders a 640-wide client runs from -3 to 643, which is 646.
  SetWindowPos(window, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOMOVE | SWP_NOZORDER);
  s.frame_info.bmiHeader.biSize = sizeof s.frame_info.bmiHeader;
  s.frame_info.bmiHeader.biWidth = panel.width();
  s.frame_info.bmiHeader.biHeight = -panel.height();  // top-down, like the frame
  s.frame_info.bmiHeader.biPlanes = 1;
  s.frame_info.bmiHeader.biBitCount = 32;
  s.frame_info.bmiHeader.biCompression = BI_RGB;
  // Set only once frame_info is filled in, as painting relies on it.
  s.opened = true;
  // Where the panel lies on the screen, for whoever drives the window from
  // outside (the tests click and take screenshots by it).
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("panel: window client area at %ld,%ld size %dx%d\n", origin.x, origin.y,
              panel.width(), panel.height());
  // Output to a pipe is buffered, so without the flush a waiting reader might not see the line
  // while the loop runs.
  std::fflush(stdout);
  InvalidateRect(window, nullptr, FALSE);
  SetTimer(window, kTimerId, kTickMilliseconds, nullptr);

  MSG message;
  // GetMessage returns 0 for the quit message and -1 on an error; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Only the two cursors made here are destroyed; the arrow and hand are shared system cursors.
  DestroyCursor(s.up);
  DestroyCursor(s.down);
  return 0;
}

}  // namespace panelhost::window
