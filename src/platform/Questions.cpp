/*
 * Keeps the installed file-not-found and Save As questions in two atomic pointers, so any thread
 * may install or fetch one; nothing here deletes them.
 */
#include "platform/Questions.h"

#include <atomic>

namespace {
std::atomic<FileNotFoundQuestion*> g_question{nullptr};
}

FileNotFoundQuestion* TheFileNotFoundQuestion() { return g_question.load(); }
void SetFileNotFoundQuestion(FileNotFoundQuestion* question) { g_question.store(question); }

namespace {
std::atomic<SaveFileQuestion*> g_saveQuestion{nullptr};
}

SaveFileQuestion* TheSaveFileQuestion() { return g_saveQuestion.load(); }
void SetSaveFileQuestion(SaveFileQuestion* question) { g_saveQuestion.store(question); }
