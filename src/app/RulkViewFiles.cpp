// Writing the world: the session's saved.wrl and Save As by file type.
#include <cstdio>

#include "app/DAboutDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/StartWorld.h"
#include "base/Reporter.h"
#include "edit/NodeCommands.h"
#include "geometry/ObjectFile.h"
#include "geometry/ShellVrml.h"
#include "geometry/YShell.h"
#include "nodes/YBuildShellTraversal.h"
#include "media/FileTypes.h"
#include "vrml/YvScene.h"
#include "platform/Settings.h"
#include "vrml/YWorld.h"
#include "vrml/YioTraversal.h"

namespace {

const char* const kNothingToSave = "Current object is empty, nothing to save.";

}  // namespace

bool CRulkView::WriteThroughTemporary(const std::string& path, const std::function<bool(const char*)>& write) {
    // Written beside the target and moved over it when complete, so that a
    // failed write never leaves a cut-off file in its place.
    return nodecommand::WriteFileReplacing(path, write, GetReporter());
}

namespace {

// The folder that relative addresses of a world written to path resolve
// against, and that of the world shown (its base URL, a folder or a file).
std::string FolderOf(const std::string& pathOrFolder) {
    if (!pathOrFolder.empty() && (pathOrFolder.back() == '/' || pathOrFolder.back() == '\\')) return pathOrFolder;
    return BaseUrlOf(pathOrFolder, nullptr);
}

}  // namespace

bool CRulkView::WriteWorld(const std::string& path, const std::string& netOrigin) {
    if (!browser || !browser->GetScene()) return false;
    // A world read from another folder or a web server is written with its
    // relative addresses resolved against where it came from, so that the
    // file finds its textures, inlines and links wherever it is written.
    const char* base = browser->GetBaseUrl();
    std::string from = base && *base ? FolderOf(base) : std::string();
    if (from == FolderOf(path)) from.clear();
    return WriteThroughTemporary(path, [this, from, netOrigin](const char* temp) {
        YioTraversal writer(temp, "w");
        if (!writer.stream || !writer.stream->IsWriting()) return false;
        if (!from.empty())
            writer.resolveUrl = [from](const char* ref) -> std::string {
                // A viewpoint of the same world stays as it is.
                if (!ref || !*ref || ref[0] == '#') return ref ? ref : "";
                return ResolveRelativeUrl(from, ref);
            };
        writer.vrml2 = browser->IsVrml2Scene() ? 1 : 0;
        // Minimised files are written without indentation.
        writer.minimize = settings_.GetInt("tovel", "minimizeFiles", 0) ? 1 : 0;
        writer.stream->indentationOff = writer.minimize;
        writer.WriteHeader();
        writer.stream->WriteComment("written by tovel 2.05");
        if (!netOrigin.empty()) writer.stream->WriteComment(SessionOriginComment(netOrigin).c_str());
        writer.stream->NewLine();
        writer.InitElements();
        browser->PrepareScriptsForSave();
        browser->Traverse(&writer);
        browser->RestoreScriptsAfterSave();
        writer.stream->Flush();
        return writer.stream->status >= 0;
    });
}

bool CRulkView::TurnObjectIntoScene() {
    if (!browser || !browser->object || browser->GetScene()) return false;
    YvRef<YvScene> made(browser->BuildSceneFromObject(false));
    if (!made) return false;
    // The tool windows refer to the object that goes now.
    CloseModelessDialogs();
    // The scene stands for the same drawing: its group database stays, so that
    // Save As after the session save can still write it as a world file.
    std::unique_ptr<YWorld> drawing = std::move(browser->yworld);
    browser->object = nullptr;
    browser->SetSceneNode(made.get(), false);
    browser->yworld = std::move(drawing);
    ReloadWorldDialogs();
    Invalidate();
    return true;
}

void CRulkView::SaveSession() {
    if (!browser) return;
    const std::string path = ThemeFolder(settings_) + "saved.wrl";
    // A single object becomes the scene it stands for (with the view's
    // camera, background and material), which is then saved and shown.
    TurnObjectIntoScene();
    // A world from the net carries its address in the file, so that the next
    // start reads it under that address and its rules, never as a local file.
    const char* origin = browser->GetWorldUrl();
    const std::string netOrigin = origin && IsRemoteUrl(origin) ? origin : "";
    bool written = false;
    if (browser->GetScene()) {
        written = WriteWorld(path, netOrigin);
    } else if (YShell* shell = dynamic_cast<YShell*>(browser->object.get())) {
        written =
            WriteThroughTemporary(path, [shell](const char* temp) { return WriteShellAsVrml(*shell, temp, 1) >= 0; });
    }
    // Where the saved world came from, so that the next start shows it under
    // that address rather than the session file's.
    if (written) settings_.SetString("Themes", kSessionOriginKey, origin ? origin : "");
}

void CRulkView::ShowRestoredSession(const std::string& sessionPath) {
    std::string origin = SessionNetOrigin(sessionPath, settings_);
    if (origin.empty()) origin = settings_.GetString("Themes", kSessionOriginKey, "");
    YvScene* scene = browser ? browser->GetScene() : nullptr;
    if (origin.empty() || origin == sessionPath || !scene) return;
    // The world's own address again: the URL bar, Reload and the next session
    // save name where it came from. Its relative addresses were resolved when
    // it was saved, so its base stays the session file.
    scene->worldUrl.setValue(origin.c_str());
    frame_->ShowWorldAddress(origin);
}

int CRulkView::SaveAs(const std::string& path) {
    const std::string ext = LowerExtension(path);
    SetStatusText(("Writing file " + path + "...").c_str(), 0);
    YShell* shell = browser ? dynamic_cast<YShell*>(browser->object.get()) : nullptr;
    bool written = false;
    if (ext == "dib" || ext == "bmp") {
        written = RenderThroughDialog(path) == 0;
    } else if (ext == "wrl" || ext == "vrml") {
        if (TurnObjectIntoScene()) shell = nullptr;
        if (browser && browser->GetScene()) {
            written = WriteWorld(path);
        } else if (shell) {
            // The object alone, as a VRML 2.0 shape.
            written = WriteThroughTemporary(
                path, [shell](const char* temp) { return WriteShellAsVrml(*shell, temp, 1) >= 0; });
        } else {
            ShowMessage("%s", kNothingToSave);
        }
    } else if (ext == "3dv") {
        // A world of nodes is written as the one shell of all its geometry.
        YvRef<YShell> combined;
        if (!shell && browser && browser->GetScene()) {
            combined = CombineShell(*browser->GetScene(), browser.get(), false);
            shell = combined.get();
        }
        if (shell)
            written = WriteThroughTemporary(path, [shell](const char* temp) { return WriteObjectFile(*shell, temp) >= 0; });
        else
            ShowMessage("%s", kNothingToSave);
    } else if (ext == "3dw") {
        // The group database of a drawing, also once the session save has made
        // its object a scene.
        if (!browser || (!browser->object && !browser->yworld))
            ShowMessage("%s", kNothingToSave);
        else if (YWorld* world = browser->yworld.get())
            written = WriteThroughTemporary(path, [world](const char* temp) { return world->Write(temp) >= 0; });
    } else {
        ReportWarning(GetReporter(), "%s not supported in this version", ext.c_str());
    }
    if (!written) return -1;
    SetStatusText(("File " + path).c_str(), 0);
    return 0;
}
