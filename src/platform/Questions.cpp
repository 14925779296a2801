#include "platform/Questions.h"

#include <atomic>

namespace {
std::atomic<FileNotFoundQuestion*> g_question{nullptr};
}

FileNotFoundQuestion* TheFileNotFoundQuestion() { return g_question.load(); }
void SetFileNotFoundQuestion(FileNotFoundQuestion* question) { g_question.store(question); }
