/*
 * Registers the program with the desktop as the handler of VRML files and of the extensions the
 * user lists. OnRegisterFileTypes shows the dialog. RegisterFileTypes then splits the list,
 * renders the shared-mime-info package and the desktop entry as text, writes both under the user's
 * data folder, and launches update-mime-database and then xdg-mime. The first failing step ends
 * the run, and its message, or else the success report, becomes the text of one information box.
 */
#include "app/FileTypes.h"

#include <unistd.h>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/DAboutDialog.h"
#include "app/DTipDialog.h"
#include "platform/MessageBox.h"
#include "platform/Spawn.h"

namespace {

// The program's own document type for extensions that are not VRML.
constexpr const char* kDocumentType = "application/x-tovel";
// Declared in the package and in the desktop entry's MimeType line, and made the default by
// xdg-mime, together with the alias and kDocumentType.
constexpr const char* kVrmlType = "model/vrml";
constexpr const char* kVrmlAlias = "x-world/x-vrml";
constexpr const char* kDesktopName = "tovel.desktop";

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsVrmlExtension(const std::string& ext) {
    const std::string e = Lower(ext);
    // The extension is compared lowercased, so "WRL.GZ" and "Wrz" count as VRML too.
    return e == "wrl" || e == "wrz" || e == "vrml" || e == "wrl.gz";
}

// Text for an XML attribute value.
std::string XmlEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // A failure to create the folders is not reported here; it shows up when the file fails to
    // open or write.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing first flushes the text, so a failed flush also makes the stream test below fail.
    out.close();
    if (out) return true;
    error = "cannot write " + path;
    return false;
}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the desktop entry gets the bare name tovel.
    return ec ? std::string("tovel") : self.string();
}

}  // namespace

std::vector<std::string> SplitExtensions(const std::string& list) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Using <= rather than < visits the piece after the last comma: "wrl, ,WRZ," gives wrl and
    // WRZ, and "" gives none.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        size_t a = start, b = end;
        while (a < b && std::isspace(static_cast<unsigned char>(list[a]))) ++a;
        while (b > a && std::isspace(static_cast<unsigned char>(list[b - 1]))) --b;
        if (b > a) pieces.push_back(list.substr(a, b - a));
        start = end + 1;
    }
    return pieces;
}

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used, as the XDG base directory rules require; without
    // HOME the result is "/.local/share".
    if (data && *data == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

FileTypeFiles FileTypeFilesUnder(const std::string& dataFolder) {
    return {dataFolder + "/mime", dataFolder + "/mime/packages/tovel.xml",
            dataFolder + "/applications/" + kDesktopName};
}

std::string MimePackageText(const std::vector<std::string>& extensions) {
    // The VRML group starts with its four extensions, so they are claimed even when the user lists
    // none of them.
    std::vector<std::string> vrml = {"wrl", "wrz", "vrml", "wrl.gz"}, other;
    for (const std::string& ext : extensions) {
        // '.gz' keeps its owner: claiming every gzip file would break archives.
        if (Lower(ext) == "gz") continue;
        std::vector<std::string>& into = IsVrmlExtension(ext) ? vrml : other;
        // Duplicates are found case-insensitively, so "WRL" from the list matches the seeded
        // "wrl". With the default list, WRL, WRZ, WRL.GZ and VRML add nothing, while 3DV, GEO,
        // RAW, RGB, URL and VRL go to the document type.
        if (std::find_if(into.begin(), into.end(), [&](const std::string& e) { return Lower(e) == Lower(ext); }) ==
            into.end())
            into.push_back(ext);
    }
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += std::string("  <mime-type type=\"") + kVrmlType + "\">\n    <comment>VRML world</comment>\n";
    text += std::string("    <alias type=\"") + kVrmlAlias + "\"/>\n";
    // Patterns are always written lowercase, whatever case the list used.
    for (const std::string& ext : vrml) text += "    <glob pattern=\"*." + XmlEscaped(Lower(ext)) + "\"/>\n";
    text += "  </mime-type>\n";
    if (!other.empty()) {
        text += std::string("  <mime-type type=\"") + kDocumentType + "\">\n    <comment>tovel document</comment>\n";
        for (const std::string& ext : other)
            text += "    <glob pattern=\"*." + XmlEscaped(Lower(ext)) + "\" weight=\"20\"/>\n";
        text += "  </mime-type>\n";
    }
    text += "</mime-info>\n";
    return text;
}

std::string DesktopEntryText(const std::string& program) {
    // Exec quotes the path as desktop entries ask: " ` $ and \ take a backslash
    // inside the quotes, and every backslash is doubled again for the string
    // value; a % is doubled for the field codes.
    std::string quoted;
    for (char c : program) {
        // For example, the path /opt/a"b becomes Exec="/opt/a\\"b" %f, and each backslash in a
        // path becomes four.
        if (c == '\\') quoted += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$') quoted += std::string("\\\\") + c;
        else if (c == '%') quoted += "%%";
        else quoted += c;
    }
    return std::string("[Desktop Entry]\nType=Application\nName=tovel\nComment=3D world browser\n") +
           "Exec=\"" + quoted + "\" %f\nIcon=tovel\nTerminal=false\nCategories=Graphics;Viewer;\n" + "MimeType=" + kVrmlType +
           ";" + kVrmlAlias + ";" + kDocumentType + ";\n";
}

std::string RegisterFileTypes(const std::string& list, const std::string& dataFolder, const std::string& program) {
    const std::vector<std::string> extensions = SplitExtensions(list);
    const FileTypeFiles files = FileTypeFilesUnder(dataFolder);
    std::string error;
    // The || stops at the first failure, so if the package cannot be written, the desktop entry is
    // left as it was.
    if (!WriteText(files.packagePath, MimePackageText(extensions), error) ||
        !WriteText(files.desktopPath, DesktopEntryText(program), error))
        return "File types were not registered: " + error + ".";
    // A nonzero result from Launch is passed to strerror for the message and skips the remaining
    // steps.
    if (int e = TheProcessLauncher().Launch({"update-mime-database", files.mimeFolder}))
        return "File types were written, but update-mime-database could not be started (" +
               std::string(strerror(e)) + ").";
    // Makes the desktop entry the default application for the three types that the package and the
    // entry declare.
    if (int e = TheProcessLauncher().Launch({"xdg-mime", "default", kDesktopName, kVrmlType, kVrmlAlias, kDocumentType}))
        return "File types were written, but xdg-mime could not be started (" + std::string(strerror(e)) + ").";
    // The report names what the package claims: not '.gz'.
    std::string names;
    for (const std::string& ext : extensions)
        if (Lower(ext) != "gz") names += (names.empty() ? "" : ", ") + ext;
    return "tovel is registered for " + (names.empty() ? std::string("VRML worlds") : names) + " (" + kVrmlType +
           ", " + kVrmlAlias + ").";
}

DRegisterFileTypesDialog::DRegisterFileTypesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Vorlix registry update") {
    // The program's icon stands left of the text and the list.
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap icon = DTipDialog::DataBitmap(kIconPicture);
    // The icon is added only when its bitmap loads; otherwise the row starts with the text.
    if (icon.IsOk()) body->Add(new wxStaticBitmap(this, kIcon, icon), 0, wxALL, 8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "associate tovel with the following file types"), 0, wxALL, 8);
    // The edit starts with kDefaultList; Extensions reads its text back after the dialog ends.
    sizer->Add(new wxTextCtrl(this, kExtensions, kDefaultList, wxDefaultPosition, wxSize(360, -1)), 0,
               wxEXPAND | wxLEFT | wxRIGHT, 8);
    body->Add(sizer, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
}

std::string DRegisterFileTypesDialog::Extensions() const {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kExtensions));
    // Returns "" when the edit is missing, in which case only the VRML types are registered.
    return edit ? edit->GetValue().utf8_string() : std::string();
}

void OnRegisterFileTypes(wxWindow* parent) {
    DRegisterFileTypesDialog dialog(parent);
    // Cancel ends the command before anything is written.
    if (RunModal(dialog) != wxID_OK) return;
    const std::string report = RegisterFileTypes(dialog.Extensions(), UserDataFolder(), ProgramPath());
    // A report, not a question: OK alone.
    platform::ShowMessageBox(platform::BoxKind::Information, report.c_str(), platform::BoxButtons::Ok);
}
