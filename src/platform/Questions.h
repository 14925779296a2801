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
