// Registering the program with the desktop for its file types: the listed
// extensions and the VRML content types go into a shared-mime-info package and
// a desktop entry under the user's data folder, and the desktop's tools are
// started to take them in. Nothing outside the user's data folder is touched.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

// The pieces of a comma-separated list, trimmed; empty pieces are skipped.
std::vector<std::string> SplitExtensions(const std::string& list);

struct FileTypeFiles {
    std::string mimeFolder;    // <data>/mime
    std::string packagePath;   // <data>/mime/packages/tovel.xml
    std::string desktopPath;   // <data>/applications/tovel.desktop
};
// Where the files go under a data folder ($XDG_DATA_HOME, else ~/.local/share).
FileTypeFiles FileTypeFilesUnder(const std::string& dataFolder);
std::string UserDataFolder();

// The shared-mime-info package: VRML extensions as model/vrml (x-world/x-vrml
// its alias), every other listed extension as the program's own document type
// at a low weight, so that a type the desktop knows already keeps it.
std::string MimePackageText(const std::vector<std::string>& extensions);
// The desktop entry starting `program` on a file of the program's types.
std::string DesktopEntryText(const std::string& program);

// Writes both files and starts update-mime-database and xdg-mime. Returns the
// text of the one box that reports what was registered or what failed.
std::string RegisterFileTypes(const std::string& list, const std::string& dataFolder, const std::string& program);

// Dialog 138: the extension list to register.
class DRegisterFileTypesDialog : public wxDialog {
public:
    enum { kExtensions = 346, kIcon = 347 };
    // The program's icon (resource 2).
    static constexpr int kIconPicture = 2;
    static constexpr const char* kDefaultList = "3DV,GEO,RAW,RGB,WRL,WRZ,WRL.GZ,VRML,URL,VRL";
    explicit DRegisterFileTypesDialog(wxWindow* parent);
    std::string Extensions() const;
};

// The command: the dialog, then the registration and its box.
void OnRegisterFileTypes(wxWindow* parent);
