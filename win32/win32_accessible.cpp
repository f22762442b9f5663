// What a screen reader meets in the Win32 views: each window's answer to
// WM_GETOBJECT for its client area, an IAccessible of our own. Its children
// are the painted labels as simple elements ("opts", "-------" and "X" push
// buttons with a press action, the title and the counters text, the log's
// headings) and the real controls (a panel's box and OK, the log's lists)
// as the system's own objects for them. The window's name is given here,
// apart from its caption ("Form8"), which stays. The words are
// program/shell/spoken.h's.
#include "win32/win32_views.h"
//
#include <oleacc.h>

#include <vector>

#include "core/text.h"
#include "program/shell/spoken.h"

namespace rovanta {

using namespace win32_views;

namespace {

namespace main_window = controls::main_window;
namespace log_window = controls::log_window;

// One child: a painted label, or a child window.
struct Element {
  std::string name, description;
  LONG role = ROLE_SYSTEM_STATICTEXT;
  bool pressable = false;
  std::string control;  // the label's name, for its place and its click
  HWND window = nullptr;
};

std::string Caption(const View& view, std::string_view control) {
  const auto shown = view.shown.find(control);
  return shown == view.shown.end() ? std::string() : AnsiToUtf8(shown->second);
}

std::vector<Element> ElementsOf(const View& view) {
  std::vector<Element> all;
  const auto label = [&](std::string_view control) {
    Element e;
    e.control = std::string(control);
    e.name = Caption(view, control);
    if (const spoken::ControlWords* words = spoken::FindControl(view.form, control)) {
      if (words->pressable) {
        e.name = std::string(words->name);
        e.role = ROLE_SYSTEM_PUSHBUTTON;
        e.pressable = true;
      }
      e.description = std::string(words->description);
    }
    all.push_back(std::move(e));
  };
  const auto window = [&](HWND child, std::string name, LONG role) {
    if (!child) return;
    Element e;
    e.window = child;
    e.name = name.empty() ? AnsiToUtf8(ReadText(child)) : std::move(name);
    e.role = role;
    all.push_back(std::move(e));
  };
  if (view.form == FormId::Form1) {
    label(main_window::kTitle);
    label(main_window::kOptions);
    label(main_window::kMinimise);
    label(main_window::kExit);
    label(main_window::kMinutes);
    all.back().name = spoken::Counters(Caption(view, main_window::kDays),
                                       Caption(view, main_window::kHours),
                                       Caption(view, main_window::kMinutes));
    all.back().description = "Idle time";
  } else if (view.form == FormId::Form9) {
    label(log_window::kSourceHeading);
    label(log_window::kNameHeading);
    label(log_window::kMessageHeading);
    label(log_window::kClose);
    window(view.lists[2], "", ROLE_SYSTEM_LIST);
    window(view.lists[0], "", ROLE_SYSTEM_LIST);
    window(view.lists[1], "", ROLE_SYSTEM_LIST);
  } else {
    // The box is labelled by its prompt.
    window(view.text, std::string(spoken::PanelPrompt(view.form)), ROLE_SYSTEM_TEXT);
    window(view.button, "", ROLE_SYSTEM_PUSHBUTTON);
  }
  return all;
}

BSTR Bstr(const std::string& utf8) { return SysAllocString(Wide(utf8).c_str()); }

class ViewAccessible final : public IAccessible {
 public:
  explicit ViewAccessible(HWND hwnd) : hwnd_(hwnd) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: not offered; readers use the IAccessible calls.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    return AccessibleObjectFromWindow(hwnd_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                      reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    const View* view = Live();
    if (!count) return E_POINTER;
    if (!view) return E_FAIL;
    *count = static_cast<LONG>(ElementsOf(*view).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Element e;
    if (!Find(child, e)) return E_INVALIDARG;
    if (!e.window) return S_FALSE;  // a simple element: asked of this object
    return AccessibleObjectFromWindow(e.window, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                      reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    const View* view = Live();
    if (!view) return E_FAIL;
    if (Self(child)) {
      *name = Bstr(std::string(spoken::WindowName(view->form)));
      return S_OK;
    }
    Element e;
    if (!Find(child, e)) return E_INVALIDARG;
    *name = Bstr(e.name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
    if (value) *value = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!description) return E_POINTER;
    *description = nullptr;
    Element e;
    if (Self(child) || !Find(child, e) || e.description.empty()) return S_FALSE;
    *description = Bstr(e.description);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    role->vt = VT_I4;
    if (Self(child)) {
      role->lVal = ROLE_SYSTEM_CLIENT;
      return S_OK;
    }
    Element e;
    if (!Find(child, e)) return E_INVALIDARG;
    role->lVal = e.role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    state->vt = VT_I4;
    state->lVal = 0;
    const View* view = Live();
    if (!view) return E_FAIL;
    if (!IsWindowVisible(hwnd_)) state->lVal |= STATE_SYSTEM_INVISIBLE;
    Element e;
    if (!Self(child) && Find(child, e) && e.pressable) {
      state->lVal |= STATE_SYSTEM_FOCUSABLE;
      if (GetFocus() == hwnd_ && view->form == FormId::Form1 &&
          e.control == kKeyLabels[view->focus % std::size(kKeyLabels)])
        state->lVal |= STATE_SYSTEM_FOCUSED;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG*) override {
    if (file) *file = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    if (!keys) return E_POINTER;
    *keys = nullptr;
    Element e;
    if (Self(child) || !Find(child, e) || e.control != main_window::kOptions) return S_FALSE;
    *keys = Bstr("Shift+F10");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    if (GetFocus() != hwnd_) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection) VariantInit(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    Element e;
    if (Self(child) || !Find(child, e) || !e.pressable) return S_FALSE;
    *action = Bstr("Press");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    const View* view = Live();
    if (!view) return E_FAIL;
    RECT r{};
    Element e;
    if (Self(child)) {
      GetWindowRect(hwnd_, &r);
    } else if (!Find(child, e)) {
      return E_INVALIDARG;
    } else if (e.window) {
      GetWindowRect(e.window, &r);
    } else {
      for (const layout::Control& control : view->design->controls)
        if (control.name == e.control) r = PixelRect(control.rect, view->dpi);
      MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override {
    if (end) VariantInit(end);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    if (!child) return E_POINTER;
    VariantInit(child);
    const View* view = Live();
    if (!view) return E_FAIL;
    POINT p{x, y};
    ScreenToClient(hwnd_, &p);
    const std::vector<Element> all = ElementsOf(*view);
    std::string hit;
    for (const layout::Control& control : view->design->controls) {
      const RECT r = PixelRect(control.rect, view->dpi);
      if (control.kind == layout::Kind::Label && PtInRect(&r, p)) hit = std::string(control.name);
    }
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (!hit.empty() && all[i].control == hit) child->lVal = static_cast<LONG>(i + 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    Element e;
    if (Self(child) || !Find(child, e) || !e.pressable) return DISP_E_MEMBERNOTFOUND;
    // As its click, from the queue: a handler must not run inside a reader's call.
    const View* view = Live();
    if (!view) return E_FAIL;
    PostMessageA(hwnd_, kPressLabel, LabelIndex(*view, e.control), 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  const View* Live() const {
    if (!IsWindow(hwnd_)) return nullptr;
    return reinterpret_cast<const View*>(GetWindowLongPtrA(hwnd_, GWLP_USERDATA));
  }
  static bool Self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  bool Find(const VARIANT& child, Element& out) const {
    const View* view = Live();
    if (!view || child.vt != VT_I4 || child.lVal < 1) return false;
    std::vector<Element> all = ElementsOf(*view);
    if (static_cast<std::size_t>(child.lVal) > all.size()) return false;
    out = std::move(all[static_cast<std::size_t>(child.lVal) - 1]);
    return true;
  }
  static WPARAM LabelIndex(const View& view, const std::string& control) {
    for (std::size_t i = 0; i < view.design->controls.size(); ++i)
      if (view.design->controls[i].name == control) return i;
    return 0;
  }

  LONG refs_ = 1;
  HWND hwnd_;
};

}  // namespace

void* Win32Ui::NewAccessible(HWND window) {
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::string_view(cls) != kFormClass) return nullptr;
  return static_cast<IAccessible*>(new ViewAccessible(window));
}

LRESULT Win32Ui::Impl::AnswerGetObject(View& view, WPARAM wparam, LPARAM lparam) {
  if (static_cast<LONG>(lparam) != static_cast<LONG>(OBJID_CLIENT))
    return DefWindowProcA(view.hwnd, WM_GETOBJECT, wparam, lparam);
  auto* answer = new ViewAccessible(view.hwnd);
  const LRESULT result = LresultFromObject(IID_IAccessible, wparam, answer);
  answer->Release();
  return result;
}

}  // namespace rovanta
