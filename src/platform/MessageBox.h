// Modal message boxes with OK/Cancel, OK only or Yes/No buttons. The engine cannot show windows itself: the
// application installs a handler that shows real dialogs (and, when called off its
// user-interface thread, passes the request over and waits for the answer). Until
// then the text goes to standard error and the answer is OK, or No to a Yes/No
// question (nobody agreed).
#pragma once

#include <functional>

namespace platform {

enum class BoxKind { Error, Warning, Information, Question };
enum class BoxAnswer { Ok, Cancel, Yes, No };
enum class BoxButtons { OkCancel, Ok, YesNo };

using MessageBoxHandler = std::function<BoxAnswer(BoxKind kind, const char* text)>;

// Installs a handler (an empty one restores the default) and returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a modal box on the calling thread's behalf and returns the user's answer.
BoxAnswer ShowMessageBox(BoxKind kind, const char* text);
// The same under a caption of its own.
BoxAnswer ShowMessageBox(BoxKind kind, const char* text, const char* caption);

// The same with other buttons than OK and Cancel, under the default caption.
BoxAnswer ShowMessageBox(BoxKind kind, const char* text, BoxButtons buttons);

// The caption of the box this thread is showing, for the handler: "tovel" unless
// the caller named one.
const char* BoxCaption();
// The buttons of the box this thread is showing, for the handler: OK and Cancel
// unless the caller chose others.
BoxButtons ShownBoxButtons();

}  // namespace platform
