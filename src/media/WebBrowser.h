// Handing content that the browser does not show to the user's web browser or to
// the desktop's opener, and reading URL record files (.vrl, .url).
//
// Outside programs get the document as one argument of an argument list; a
// document that begins with '-' is refused, so that it can never be taken as an
// option. The desktop's opener runs only for loads a person started.
#pragma once

#include <string>
#include <vector>

class YFile;

// No running browser can be reached by a conversation here: always -1.
int NetscapeOpenUrl(const std::string& target);
int QueryNetscapeUrlFile(const std::string& path, std::string& url);
// Fills an empty command with the desktop's opener.
void GetNetscapeCommand(std::string& command);
// The hand-off step of the loader; 0 or -1; empties the request's fileToRead.
int HandToWebBrowser(YFile& file, bool completing);
// Opening content of no known type with the desktop's handler; 0 or -1.
int OpenWithDesktop(YFile& file, bool completing);
const char* ShellExecuteErrorText(int code);
// 1 when the record had a "url" or "file" line, -1 otherwise.
int ReadUrlRecordFile(YFile& file, const std::string& path);
// The value of the first "url" line before "end": 1, or -1 when there is none.
int ReadUrlFromRecordFile(const std::string& path, std::string& url);
// True when path + ".vrl" is a record whose url is `url`.
bool IsUrlRecordFor(const std::string& path, const std::string& url);
// True when path + ".vrl" exists and opens for update.
bool HasUrlRecordFile(const std::string& path);
// Splits a configured command into words; double quotes group blanks.
std::vector<std::string> SplitCommand(const std::string& command);
