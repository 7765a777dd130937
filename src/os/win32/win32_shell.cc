// The Shell on Windows: user32's window class, messages, hotkeys and menus,
// shell32's notification-area icon, wtsapi32's session notifications,
// kernel32's named mutex, all linked directly: every supported Windows has
// them.
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <string>

#include "src/base/ampersands.h"
#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_os.h"
#include "src/os/win32/win32_owners.h"
#include "src/os/win32/win32_system.h"

namespace vistrel {
namespace {

using win32::handleOf;
using win32::SystemDll;
using win32::valueOf;

class Win32Shell final : public Shell {
 public:
  bool user32Loaded() override { return win32::systemModule(SystemDll::kUser32) != nullptr; }

  std::uint16_t RegisterClassExW(const wndClassEx& windowClass) override {
    return ::RegisterClassExW(reinterpret_cast<const WNDCLASSEXW*>(&windowClass));
  }

  windowHandle CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* title,
                               std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, windowHandle parent) override {
    return valueOf(::CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(className), reinterpret_cast<LPCWSTR>(title),
                                     style, x, y, width, height, handleOf<HWND>(parent), nullptr, nullptr, nullptr));
  }

  bool DestroyWindow(windowHandle window) override { return ::DestroyWindow(handleOf<HWND>(window)); }

  iconHandle loadProgramIcon(std::uintptr_t resourceId) override {
    int width = ::GetSystemMetrics(SM_CXSMICON);
    int height = ::GetSystemMetrics(SM_CYSMICON);
    HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, width, height, 0);
    if (!icon) icon = ::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, width, height, LR_SHARED);
    return valueOf(icon);
  }

  std::string keyName(std::uint32_t virtualKey) override {
    UINT scanCode = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    if (scanCode == 0) return {};
    wchar_t name[64];
    // lParam as WM_KEYDOWN carries it: the scan code in bits 16 to 23.
    int length = ::GetKeyNameTextW(static_cast<LONG>(scanCode << 16), name, 64);
    return length > 0 ? win32::toUtf8(std::wstring(name, static_cast<std::size_t>(length))) : std::string();
  }

  windowHandle FindWindowW(const char16_t* className) override {
    return valueOf(::FindWindowW(reinterpret_cast<LPCWSTR>(className), nullptr));
  }

  std::uint32_t RegisterWindowMessageW(const char16_t* name) override {
    return ::RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(name));
  }

  bool WTSRegisterSessionNotification(windowHandle window, std::uint32_t flags) override {
    return ::WTSRegisterSessionNotification(handleOf<HWND>(window), flags);
  }

  bool WTSUnRegisterSessionNotification(windowHandle window) override {
    return ::WTSUnRegisterSessionNotification(handleOf<HWND>(window));
  }

  bool ChangeWindowMessageFilterEx(windowHandle window, std::uint32_t message, std::uint32_t action) override {
    return ::ChangeWindowMessageFilterEx(handleOf<HWND>(window), message, action, nullptr);
  }

  bool RegisterHotKey(windowHandle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override {
    return ::RegisterHotKey(handleOf<HWND>(window), id, modifiers, key);
  }

  bool UnregisterHotKey(windowHandle window, std::int32_t id) override {
    return ::UnregisterHotKey(handleOf<HWND>(window), id);
  }

  std::int32_t GetMessageW(msg* message, windowHandle window, std::uint32_t filterMin,
                           std::uint32_t filterMax) override {
    return ::GetMessageW(reinterpret_cast<MSG*>(message), handleOf<HWND>(window), filterMin, filterMax);
  }

  bool TranslateMessage(const msg& message) override {
    return ::TranslateMessage(reinterpret_cast<const MSG*>(&message));
  }

  std::uintptr_t DispatchMessageW(const msg& message) override {
    return static_cast<std::uintptr_t>(::DispatchMessageW(reinterpret_cast<const MSG*>(&message)));
  }

  std::uintptr_t DefWindowProcW(windowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::uintptr_t lParam) override {
    return static_cast<std::uintptr_t>(
        ::DefWindowProcW(handleOf<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
  }

  void PostQuitMessage(std::int32_t exitCode) override { ::PostQuitMessage(exitCode); }

  bool PostMessageW(windowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uintptr_t lParam) override {
    return ::PostMessageW(handleOf<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }

  bool PeekMessageW(msg* message, windowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                    std::uint32_t remove) override {
    return ::PeekMessageW(reinterpret_cast<MSG*>(message), handleOf<HWND>(window), filterMin, filterMax, remove);
  }

  menuHandle CreatePopupMenu() override { return valueOf(::CreatePopupMenu()); }

  bool AppendMenuW(menuHandle menu, std::uint32_t flags, std::uintptr_t id, const char16_t* label) override {
    return ::AppendMenuW(handleOf<HMENU>(menu), flags, id, reinterpret_cast<LPCWSTR>(label));
  }

  bool TrackPopupMenu(menuHandle menu, std::uint32_t flags, std::int32_t x, std::int32_t y,
                      windowHandle owner) override {
    return ::TrackPopupMenu(handleOf<HMENU>(menu), flags, x, y, 0, handleOf<HWND>(owner), nullptr);
  }

  bool DestroyMenu(menuHandle menu) override { return ::DestroyMenu(handleOf<HMENU>(menu)); }

  bool Shell_NotifyIconW(std::uint32_t message, const notifyIconData& data) override {
    // Windows shows szTip as it is ("the text for a standard tooltip"), a
    // lone "&" included. Wine's notification area takes "&" as an access
    // key prefix (it underlines the next character), so there each is
    // doubled to be shown as one.
    notifyIconData shown = data;
    if (onWine()) {
      std::u16string tip = doubledAmpersands(data.SzTip);
      std::size_t i = 0;
      for (; i < tip.size() && i + 1 < std::size(shown.SzTip); ++i) shown.SzTip[i] = tip[i];
      shown.SzTip[i] = 0;
    }
    return ::Shell_NotifyIconW(message, reinterpret_cast<NOTIFYICONDATAW*>(&shown));
  }

  // Wine's ntdll exports wine_get_version; Windows' never does.
  static bool onWine() {
    static const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
  }

  waitHandle CreateMutexW(const char16_t* name, bool* alreadyExisted) override {
    *alreadyExisted = false;
    std::wstring prefix = privateNamespace() ? L"Vistrel\\" : L"Local\\";
    std::wstring fullName = prefix + reinterpret_cast<const wchar_t*>(name);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, fullName.c_str());
    *alreadyExisted = mutex && ::GetLastError() == ERROR_ALREADY_EXISTS;
    return valueOf(mutex);
  }

 private:
  // "Object Namespaces": a private namespace is reached only through a
  // boundary descriptor, and its creator's security descriptor decides who
  // may create or open it. Ours names this user's SID and the medium
  // integrity label (AddIntegrityLabelToBoundaryDescriptor), its creator
  // grants access to this user alone, and the session's number is in its
  // name: a process of another user, or a low-integrity one of this user,
  // can neither make it first nor open it. The namespace stays open for the
  // life of the process (closing it would remove it). Anything refused:
  // false, and the session's namespace serves.
  static bool privateNamespace() {
    static const bool made = makePrivateNamespace();
    return made;
  }

  static bool makePrivateNamespace() {
    win32::UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    alignas(TOKEN_USER) BYTE userBuffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, userBuffer, sizeof userBuffer, &length)) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    BYTE medium[SECURITY_MAX_SID_SIZE];
    DWORD mediumSize = sizeof medium;
    if (!::CreateWellKnownSid(WinMediumLabelSid, nullptr, medium, &mediumSize)) return false;
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    std::wstring boundaryName = L"VistrelBoundary-" + win32::decimalWide(session);
    win32::UniqueBoundaryDescriptor boundary(::CreateBoundaryDescriptorW(boundaryName.c_str(), 0));
    if (!boundary) return false;
    // The Add procedures take the descriptor's address: they may replace it.
    bool ok = ::AddSIDToBoundaryDescriptor(boundary.inOut(), user) &&
              ::AddIntegrityLabelToBoundaryDescriptor(boundary.inOut(), medium);
    win32::UniqueLocalMemory<wchar_t> userText;
    win32::UniqueLocalMemory<void> descriptor;
    if (ok && ::ConvertSidToStringSidW(user, userText.put())) {
      std::wstring sddl = std::wstring(L"D:P(A;;GA;;;") + userText.get() + L")";
      ok = ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                                  nullptr);
    } else {
      ok = false;
    }
    if (!ok) return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    // Kept open for the life of the process: closing it would remove it.
    HANDLE space = ::CreatePrivateNamespaceW(&attributes, boundary.get(), L"Vistrel");
    if (!space && ::GetLastError() == ERROR_ALREADY_EXISTS) space = ::OpenPrivateNamespaceW(boundary.get(), L"Vistrel");
    return space != nullptr;
  }
};

}  // namespace

Shell& win32Shell() {
  static Win32Shell instance;
  return instance;
}

}  // namespace vistrel
