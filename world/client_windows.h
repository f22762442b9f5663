// The chat client's windows as the client itself names them: the classes of
// its frame, inner windows and controls, and the captions and keyword forms it
// uses. The stand-in is the client's side, so it takes these from what the
// client is, never from the program that drives it.
#pragma once

namespace rovanta::standin {

namespace cls {
inline constexpr const char* Frame = "AOL Frame25";
inline constexpr const char* MdiClient = "MDIClient";
inline constexpr const char* Child = "AOL Child";
inline constexpr const char* RichText = "RICHCNTL";
inline constexpr const char* Listbox = "_AOL_Listbox";
inline constexpr const char* Icon = "_AOL_Icon";
inline constexpr const char* Static = "_AOL_Static";
inline constexpr const char* Toolbar = "AOL Toolbar";
inline constexpr const char* InnerToolbar = "_AOL_Toolbar";
inline constexpr const char* Combobox = "_AOL_Combobox";
inline constexpr const char* Edit = "Edit";
inline constexpr const char* Dialog = "#32770";
inline constexpr const char* Button = "Button";
}  // namespace cls

// The window in which the user writes an IM, and the notice box's caption.
inline constexpr const char* kSendImCaption = "Send Instant Message";
inline constexpr const char* kNoticeCaption = "America Online";
// A keyword that opens a Send Instant Message window to the name after it.
inline constexpr const char* kImKeywordPrefix = "aol://9293:";
// The welcome window is captioned with this, the screen name and "!".
inline constexpr const char* kWelcomePrefix = "Welcome, ";

}  // namespace rovanta::standin
