// Modal questions that the loader asks the user, behind an interface so that the
// application supplies the dialogs and tests supply the answers.
#pragma once

#include <string>

class FileNotFoundQuestion {
public:
    virtual ~FileNotFoundQuestion() = default;
    // Shows the name that could not be opened and lets the user change it. True for
    // Retry (with the edited name in `name`), false for Cancel.
    virtual bool Ask(std::string& name) = 0;
};

// The question in use. Without an installed one the answer is always Cancel.
FileNotFoundQuestion* TheFileNotFoundQuestion();
void SetFileNotFoundQuestion(FileNotFoundQuestion* question);

class SaveFileQuestion {
public:
    virtual ~SaveFileQuestion() = default;
    // A Save As dialog (read-only box hidden, overwrite confirmed) with a filter in
    // the "Text|*.a;*.b|...||" form. True with the chosen path in `name`, false
    // when the user cancelled.
    virtual bool Ask(const char* filter, std::string& name) = 0;
};

// The Save As question in use. Without an installed one the answer is always Cancel.
SaveFileQuestion* TheSaveFileQuestion();
void SetSaveFileQuestion(SaveFileQuestion* question);
