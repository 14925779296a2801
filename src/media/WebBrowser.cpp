/*
 * Hands documents to outside programs and reads URL record files. HandToWebBrowser takes the
 * configured browser command, or the desktop opener, splits it into arguments, appends the
 * document as a single argument and launches it. OpenWithDesktop launches the desktop opener on
 * the document and maps its errno result onto the numeric codes that ShellExecuteErrorText
 * explains. The record-file helpers read keyword and value lines up to an "end" keyword, to
 * recover a URL and the details of a cached file.
 */
#include "media/WebBrowser.h"

#include "media/FileTypes.h"
#include "media/Gunzip.h"
#include "media/LoaderReport.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/Spawn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int NetscapeOpenUrl(const std::string&) { return -1; }

int QueryNetscapeUrlFile(const std::string&, std::string&) { return -1; }

void GetNetscapeCommand(std::string& command) {
    // The desktop opener is used only when no command is set.
    if (command.empty()) command = DesktopOpener();
}

// A quote toggles the quoted state and is dropped; blanks outside quotes split words. any records
// that a word has started, so an empty pair of quotes gives an empty word: the command a "" b
// yields a, an empty word, and b.
std::vector<std::string> SplitCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

const char* ShellExecuteErrorText(int code) {
    switch (code) {
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 11: return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The filename association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not be completed because other DDE transactions were "
               "being processed.";
    case 31: return "There is no application associated with the given filename extension.";
    // A code not listed gives an empty text.
    default: return "";
    }
}

namespace {

// A document handed to an outside program must never look like an option.
bool IsSafeDocument(const std::string& document) {
    return !document.empty() && document[0] != '-';
}

// An errno of 0 maps to 42, which is above the threshold of 32 that OpenWithDesktop tests. Each
// listed errno gets its own code, and any other errno gets 31.
int ShellCodeFromErrno(int err) {
    switch (err) {
    case 0: return 42;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ENOEXEC: return 11;
    case EACCES: return 5;
    default: return 31;
    }
}

}  // namespace

int HandToWebBrowser(YFile& file, bool completing) {
    // fileToRead is taken and cleared on every path, whether the hand-off succeeds or not.
    std::string document = file.fileToRead;
    file.fileToRead.clear();
    if (NetscapeOpenUrl(document) == 1) {
        SendReport(CurrentReporter(), ReportKind::Status,
                   Format("%s passed to Netscape ", document.c_str()));
        return 0;
    }
    std::string command = TheLoader().browserCommand;
    // When completing, only the configured command is used. Otherwise an empty command falls back
    // to the desktop opener.
    if (!completing) GetNetscapeCommand(command);
    Reporter* requestReporter = file.reporter.load();
    if (command.empty()) {
        SendReport(requestReporter, ReportKind::Warning,
                   "Please configure the full path to your WWW Browser\nin WWW->Options->Config");
        return -1;
    }
    // A path without quotes is one program however many blanks it holds (the
    // options dialog stores a chosen path as it is); a command with quotes is
    // taken as written, options and all.
    if (command.find('"') == std::string::npos) command = "\"" + command + "\"";
    // The texts name the document as the program gets it: one argument.
    std::vector<std::string> argv = SplitCommand(command);
    // argv was split before the document was appended, so blanks or quotes in the document never
    // split it. This quoted string serves only the reports.
    command += " \"" + document + "\"";
    SendReport(completing ? requestReporter : CurrentReporter(), ReportKind::Status,
               Format("%s ...", command.c_str()));
    // EINVAL remains the result when the split finds no program, or when the document is empty or
    // starts with '-'. Nothing is launched then, and the warning below follows.
    int rc = EINVAL;
    if (!argv.empty() && IsSafeDocument(document)) {
        argv.push_back(document);
        rc = TheProcessLauncher().Launch(argv);
    }
    // Any nonzero launch result counts as a failure.
    if (rc != 0) {
        if (completing)
            SendReport(CurrentReporter(), ReportKind::Warning,
                       Format("Can\xC2\xB4t execute WWW Browser '%s'.", command.c_str()));
        else
            SendReport(requestReporter, ReportKind::Warning,
                       Format("Can\xC2\xB4t execute '%s'.", command.c_str()));
        return -1;
    }
    return 0;
}

int OpenWithDesktop(YFile& file, bool completing) {
    std::string document = file.fileToRead;
    file.fileToRead.clear();
    // The "Loading" notice always goes to the current reporter. The status and warning that follow
    // go to target.
    Reporter* target = completing ? file.reporter.load() : CurrentReporter();
    SendReport(CurrentReporter(), ReportKind::Status,
               Format("Loading '%s'", file.localFile.c_str()));
    int rc = EINVAL;
    if (IsSafeDocument(document)) rc = TheProcessLauncher().Launch({DesktopOpener(), document});
    // After this mapping, a successful launch (0) becomes 42 and passes the test below, while a
    // refused document (EINVAL) becomes 31.
    int code = ShellCodeFromErrno(rc);
    SendReport(target, ReportKind::Status,
               Format("Loading '%s' Status = %d", file.localFile.c_str(), code));
    if (code > 32) return 0;
    SendReport(target, ReportKind::Warning,
               Format(completing ? "Windows Can't execute '%s', %s (%d)"
                                 : "Can't execute '%s', %s (%d)",
                      document.c_str(), ShellExecuteErrorText(code), code));
    return -1;
}

namespace {

// One line of a record file split into keyword and value; false at the end.
bool NextRecordLine(FILE* f, std::string& keyword, std::string& value) {
    // Lines are read into 260 bytes, so a line holds at most 259 characters, newline included.
    char line[260];
    if (!std::fgets(line, sizeof line, f)) return false;
    size_t len = std::strlen(line);
    // A line longer than the limit: the rest of it is skipped.
    if (len == sizeof line - 1 && line[len - 1] != '\n') {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
    }
    std::string text(line);
    // The keyword ends at the first blank or line end. The value runs from the next character to
    // the next tab or line end, so inner spaces stay: "title My Page" gives keyword title and
    // value My Page. A keyword followed directly by a line end gets an empty value.
    size_t k = text.find_first_of(" \t\r\n");
    keyword = text.substr(0, k);
    value.clear();
    if (k != std::string::npos && text[k] != '\n' && text[k] != '\r') {
        size_t e = text.find_first_of("\t\r\n", k + 1);
        value = text.substr(k + 1, e == std::string::npos ? std::string::npos : e - k - 1);
    }
    return true;
}

}  // namespace

int ReadUrlFromRecordFile(const std::string& path, std::string& url) {
    // Returns 1 with url set at the first url line. Returns -1 when the file cannot be opened or
    // has no url line before an "end" line.
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    std::string keyword, value;
    int result = -1;
    while (NextRecordLine(f, keyword, value) && keyword != "end") {
        if (keyword == "url") {
            url = value;
            result = 1;
            break;
        }
    }
    std::fclose(f);
    return result;
}

bool IsUrlRecordFor(const std::string& path, const std::string& url) {
    std::string recorded;
    // The record belongs to path plus the ".vrl" suffix, and it must name exactly this URL.
    return ReadUrlFromRecordFile(path + ".vrl", recorded) == 1 && recorded == url;
}

bool HasUrlRecordFile(const std::string& path) {
    // The file is opened for update, so a record that exists but cannot be opened for writing
    // counts as absent.
    FILE* f = std::fopen((path + ".vrl").c_str(), "r+");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Every keyword up to "end" is applied, and a later duplicate overwrites an earlier one. The
// result is 1 only when a url or file line appeared; title and the other fields alone give -1,
// although they are still stored.
int ReadUrlRecordFile(YFile& file, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    bool useful = false;
    std::string keyword, value;
    while (NextRecordLine(f, keyword, value)) {
        if (keyword == "end") break;
        if (keyword == "url") {
            file.SetUrl(value);
            useful = true;
        } else if (keyword == "file") {
            // A file line that comes before any url sets the local name unconditionally. Once a
            // url is known, the named file must exist, and it then marks the entry local, so the
            // order of the lines matters.
            if (file.url.empty()) {
                file.SetLocalFileName(value, 1);
            } else if (FileExists(value)) {
                file.SetLocalFileName(value, 1);
                file.isLocal = true;
            }
            useful = true;
        } else if (keyword == "title") {
            file.title = value;
        } else if (keyword == "contentType") {
            file.contentType = value;
        } else if (keyword == "size") {
            // strtoll without checks turns non-numeric text into 0.
            file.size = std::strtoll(value.c_str(), nullptr, 10);
        } else if (keyword == "lastModified") {
            file.lastModified = std::strtoll(value.c_str(), nullptr, 10);
        } else if (keyword == "expires") {
            file.expires = std::strtoll(value.c_str(), nullptr, 10);
        }
    }
    std::fclose(f);
    return useful ? 1 : -1;
}
