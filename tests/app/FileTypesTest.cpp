/*
 * Tests file-type registration, which writes a MIME package and a desktop entry under a data
 * folder and then starts the desktop tools through the installed process launcher. The fixture
 * installs a RecordingLauncher so that launches are only recorded, and removes it after each test.
 */
#include "app/FileTypes.h"

#include <gtest/gtest.h>

#include "platform/Spawn.h"
#include "support/RecordingLauncher.h"
#include "support/TempDir.h"

namespace {

class FileTypes : public ::testing::Test {
protected:
    void SetUp() override { SetProcessLauncher(&launcher); }
    void TearDown() override { SetProcessLauncher(nullptr); }
    RecordingLauncher launcher;
    TempDir data;
};

TEST_F(FileTypes, ListPiecesAreTrimmedAndEmptyOnesSkipped) {
    // Pieces are trimmed and empty ones dropped, while their case is kept.
    EXPECT_EQ(SplitExtensions(" wrl , ,VRML"), (std::vector<std::string>{"wrl", "VRML"}));
    EXPECT_EQ(SplitExtensions("a,,b,"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitExtensions("").empty());
}

// Checks the MIME package contents, the desktop entry contents, the two commands that were
// launched and in what order, and the summary line that lists the extensions as given.
TEST_F(FileTypes, RegistersPackageAndDesktopEntryAndStartsTheTools) {
    const std::string report = RegisterFileTypes(" wrl , ,VRML,3DV,GZ", data.path() + "share", "/opt/my tovel/tovel");
    const FileTypeFiles files = FileTypeFilesUnder(data.path() + "share");
    const std::string package = ReadFile(files.packagePath);
    EXPECT_NE(package.find("type=\"model/vrml\""), std::string::npos);
    EXPECT_NE(package.find("<alias type=\"x-world/x-vrml\"/>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.wrl\"/>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.wrl.gz\"/>"), std::string::npos);
    // There must be no two consecutive *.wrl glob lines.
    EXPECT_EQ(package.find("*.wrl\"/>\n    <glob pattern=\"*.wrl\""), std::string::npos);  // wrl once
    // 3DV becomes the lower-case pattern *.3dv with weight 20.
    EXPECT_NE(package.find("<glob pattern=\"*.3dv\" weight=\"20\"/>"), std::string::npos);
    // GZ adds *.wrl.gz and never a bare *.gz pattern.
    EXPECT_EQ(package.find("\"*.gz\""), std::string::npos);  // gzip files keep their owner
    const std::string entry = ReadFile(files.desktopPath);
    EXPECT_NE(entry.find("MimeType=model/vrml;x-world/x-vrml;application/x-tovel;"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"/opt/my tovel/tovel\" %f"), std::string::npos);
    ASSERT_EQ(launcher.launched.size(), 2u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"update-mime-database", files.mimeFolder}));
    EXPECT_EQ(launcher.launched[1], (std::vector<std::string>{"xdg-mime", "default", "tovel.desktop", "model/vrml",
                                                              "x-world/x-vrml", "application/x-tovel"}));
    EXPECT_EQ(report, "tovel is registered for wrl, VRML, 3DV, GZ (model/vrml, x-world/x-vrml).");
}

TEST_F(FileTypes, FailuresAreReported) {
    // A launcher result of ENOENT makes the report say the files were written, with the system's
    // text for that error in parentheses.
    launcher.result = ENOENT;
    EXPECT_EQ(RegisterFileTypes("wrl", data.path() + "share", "tovel"),
              "File types were written, but update-mime-database could not be started (No such file or directory).");
    WriteFile(data.path() + "file", "");  // a file where the data folder should be
    // rfind with a start position of 0 only matches at the beginning, so this checks that the
    // report starts with the failure prefix.
    EXPECT_EQ(RegisterFileTypes("wrl", data.path() + "file", "tovel").rfind("File types were not registered: ", 0), 0u);
}

TEST_F(FileTypes, DesktopEntryQuotesTheProgramPath) {
    // The program path is quoted inside Exec. In the resulting text, '$' gains two backslashes
    // before it, each backslash becomes four, and '%' is doubled.
    EXPECT_NE(DesktopEntryText("/a$b\\c%d").find("Exec=\"/a\\\\$b\\\\\\\\c%%d\" %f"), std::string::npos);
    EXPECT_NE(DesktopEntryText("/usr/bin/tovel").find("\nIcon=tovel\n"), std::string::npos);
}

}  // namespace
