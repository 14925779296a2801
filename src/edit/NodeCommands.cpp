/*
 * Builds the nodes and texts that the tree editor's commands hand on. Each node is made with new,
 * given the browser right after creation and returned through YvRef. NodesForFile picks a node
 * kind from the file type code, asking the user where a file could become either of two kinds.
 * WriteNodeFile writes one node as a VRML file into a temporary path through WriteFileReplacing.
 * Field editing is a round trip: BeginFieldEdit gives the text and mode to show, StartColour and
 * ColourText serve colour mode, and StoreFieldEdit parses the answer onto a clone before the field
 * changes.
 */
#include "edit/NodeCommands.h"

#include <cstdio>
#include <memory>

#include "base/AStream.h"
#include "base/CLocale.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "media/FileTypes.h"
#include "media/ReadVrmlFile.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvSound.h"
#include "nodes/media/YvTexture.h"
#include "platform/FileReplace.h"
#include "platform/MessageBox.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvAtom.h"
#include "vrml/YvField.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvScene.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"
#include "vrml/YioTraversal.h"

namespace nodecommand {

const char* const kNotSupported = "Operation not supported in this version";
const char* const kCantEdit = "Can\u00b4t edit this object";
const char* const kCantRename = "Can\u00b4t rename this object";
const char* const kCantInsertFile = "Can\u00b4t insert file on this object";
const char* const kSaveNeedsNode = "Can only save a selected node";
const char* const kWrittenBy = "written by tovel 2.05";

namespace {

// Multiple-value fields with more values than this are not edited as one text.
constexpr int32_t kMostEditedValues = 4;

// Strips spaces, tabs, CR and LF from both ends; all-blank text gives "" (e.g. "  Group\n" becomes
// "Group").
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Shows a modal Yes/No question box; true only for a Yes answer.
bool Yes(const std::string& question) {
    return platform::ShowMessageBox(platform::BoxKind::Question, question.c_str(), platform::BoxButtons::YesNo) ==
           platform::BoxAnswer::Yes;
}

// The url field becomes the one value path.
void SetUrl(YvMFString& url, const std::string& path) {
    const char* text = path.c_str();
    url.setValues(1, &text);
}

// A new T with browser and url set, handed back as a plain node reference; T must have a url
// field.
template <class T>
YvRef<YvNode> WithUrl(const std::string& path, YView* browser) {
    YvRef<T> node(new T());
    node->setBrowser(browser);
    SetUrl(node->url, path);
    return YvRef<YvNode>(node.get());
}

// A VRML file: an Inline to it, or its top-level nodes read in.
void VrmlFile(const std::string& path, YView* browser, Reporter* reporter, InsertedFile& out) {
    // Yes makes an Inline and reads nothing; No reads the file into a scratch scene.
    if (Yes("Insert " + path + " as Inline node ?")) {
        out.made = WithUrl<Yv2Inline>(path, browser);
        return;
    }
    YvRef<YvScene> scene(new YvScene());
    scene->setBrowser(browser);
    // Negative results are failures; the reader reports every one but -1 itself.
    const int result = ReadVrmlFile(path.c_str(), reporter, scene.get(), 0);
    if (result < 0) {
        // A file that does not open gets no message from the reader.
        if (result == -1) ReportError(reporter, "Can't read file %s", path.c_str());
        return;
    }
    // The top-level nodes go to out.read; the scratch scene itself is not kept.
    for (int32_t i = 0; i < scene->children.getNum(); ++i) out.read.emplace_back(scene->children.get1Value(i));
    // Without a browser or a current scene, the file's PROTOs and ROUTEs are not kept.
    if (YvScene* world = browser ? browser->GetScene() : nullptr) {
        for (int32_t i = 0; i < scene->protos.getNum(); ++i) world->protos.append(scene->protos.get1Value(i));
        for (int32_t i = 0; i < scene->routes.getNum(); ++i) world->routes.append(scene->routes.get1Value(i));
    }
}

// A Sound, not spatialized, whose source is a looping AudioClip for path.
YvRef<YvNode> SoundFor(const std::string& path, YView* browser) {
    YvRef<YvAudioClip> clip(new YvAudioClip());
    clip->setBrowser(browser);
    SetUrl(clip->url, path);
    clip->loop.setValue(true);
    YvRef<YvSound> sound(new YvSound());
    sound->setBrowser(browser);
    sound->source.setValue(clip.get());
    sound->spatialize.setValue(false);
    return YvRef<YvNode>(sound.get());
}

// Writes node to path after the header, the comment and the traversal's default elements and
// declarations; false when the stream did not open for writing or its status after the flush is
// negative.
bool WriteNode(YvNode& node, const char* path, YView* browser) {
    YioTraversal writer(path, "w");
    if (!writer.stream || !writer.stream->IsWriting()) return false;
    // VRML 2.0 output only with a browser whose scene is VRML 2.0; otherwise vrml2 is 0.
    writer.vrml2 = browser && browser->IsVrml2Scene() ? 1 : 0;
    writer.browser = browser;
    writer.WriteHeader();
    writer.stream->WriteComment(kWrittenBy);
    writer.stream->NewLine();
    writer.InitElements();
    writer.PushDefaultVrmlElements();
    // A node at statement level brings the declarations it needs, as in a world.
    writer.WriteDeclarationsFor(&node);
    node.Traverse(&writer);
    writer.stream->Flush();
    return writer.stream->status >= 0;
}

bool IsMultiple(const YvField& field) { return field.IsA(&YvMField::classType); }

// A list whose elements have no text form (nodes) has none as a whole either.
bool AllElementsHaveText(const YvMField& list) {
    YvString text;
    for (int32_t i = 0; i < list.getNum(); ++i)
        if (!list.get1(text, i)) return false;
    return true;
}

// Both the single and the multiple colour type count.
bool IsColour(const YvField& field) { return field.getType() == kYvSFColor || field.getType() == kYvMFColor; }

}  // namespace

// Built once, on the first call, and kept for the program's life.
const std::vector<std::string>& NewNodeTypeNames() {
    static const std::vector<std::string> names = {
        "Group",      "Transform",   "Inline",    "Anchor",           "Appearance", "Material",
        "ImageTexture", "Shape",     "Separator", "Switch",           "Blinker",    "Rotor",
        "Material",   "Shuttle",     "Morph",     "Layer",            "WWWInline",  "WWWAnchor",
        "Translation", "Rotation",   "Scale",     "Transform",        "TextureTransform", "Texture2",
        "Material",   "AsciiText",   "Sphere",    "Cube",             "Cone",       ""};
    return names;
}

YvRef<YvNode> MakeNodeOfType(const std::string& typeName, YView* browser, Reporter* reporter) {
    // The trimmed name as an atom; a name no built-in type has gives no node.
    const YvAtom name(Trimmed(typeName).c_str());
    YvRef<YvNode> node(YvNode::createBuiltinNode(name.getString(), true));
    if (!node) {
        ReportWarning(reporter, "Node type %s unknown", name.getString());
        return {};
    }
    node->setBrowser(browser);
    return node;
}

void RenameNode(YvNode& node, const std::string& name) { node.setName(YvAtom(name.c_str()), true); }

InsertedFile NodesForFile(const std::string& path, YView* browser, Reporter* reporter) {
    InsertedFile out;
    const int32_t code = FileTypeFromPath(path);
    // The order of tests matters: a GIF whose MovieTexture question is answered No falls through
    // to the image ranges, which include it, and becomes an ImageTexture.
    if (code == kFileTypeVrml) {
        VrmlFile(path, browser, reporter, out);
    } else if (code == kFileTypeGif && Yes("Insert " + path + " as MovieTexture ?")) {
        out.made = WithUrl<YvMovieTexture>(path, browser);
    } else if ((code >= kFileTypeBmp && code <= kFileTypeJpeg) || (code >= kFileTypeGif && code <= kFileTypePng)) {
        out.made = WithUrl<YvImageTexture>(path, browser);
    } else if (code >= kFileTypeWav && code <= kFileTypeAudio) {
        out.made = SoundFor(path, browser);
    } else {
        // Any other code, an unknown one included, gives an Anchor.
        out.made = WithUrl<Yv2Anchor>(path, browser);
    }
    return out;
}

bool WriteNodeFile(YvNode& node, const std::string& path, YView* browser, Reporter* reporter) {
    // The status line is set even when the extension then turns out unsupported.
    ReportStatus(reporter, "Writing file %s...", path.c_str());
    // LowerExtension makes the check case-blind, so "WRL" passes.
    const std::string ext = LowerExtension(path);
    if (ext != "wrl" && ext != "vrml") {
        ReportWarning(reporter, "%s", kNotSupported);
        return false;
    }
    // WriteNode writes into the temporary path that the replacement hands it.
    return WriteFileReplacing(path, [&](const char* temp) { return WriteNode(node, temp, browser); }, reporter);
}

bool WriteFileReplacing(const std::string& path, const std::function<bool(const char*)>& write, Reporter* reporter) {
    int error = 0;
    const platform::ReplaceResult result = platform::ReplaceFile(path, write, &error);
    // Only kWritten is success; any other result is reported with the reason built from it and
    // error.
    if (result == platform::ReplaceResult::kWritten) return true;
    ReportError(reporter, "Can't write file %s: %s", path.c_str(),
                platform::ReplaceFailureReason(result, error).c_str());
    return false;
}

std::string ReplaceByInlineQuestion(const std::string& path) { return "Replace node by Inline to  " + path + " ?"; }

// Children are appended in the given order; the cast holds because WithUrl made a Yv2Inline.
YvRef<YvNode> MakeInlineFor(const std::string& path, const std::vector<YvNode*>& children, YView* browser) {
    YvRef<YvNode> node = WithUrl<Yv2Inline>(path, browser);
    auto* inlined = static_cast<Yv2Inline*>(node.get());
    for (YvNode* child : children) inlined->children.append(child);
    return node;
}

FieldEdit BeginFieldEdit(YvField* field, int element, int mode) {
    FieldEdit edit;
    edit.mode = mode;
    // No field: a prompt only, not editable, and an empty text, since the placeholder is not set.
    if (!field) {
        edit.prompt = "New Field value";
        return edit;
    }
    edit.prompt = std::string("New ") + field->getTypeName() + " Field value";
    // Only mode 0 changes: a colour field opens in colour mode, while a caller's 1 or 2 stays.
    if (mode == 0 && IsColour(*field)) edit.mode = 2;
    YvString text;
    if (!IsMultiple(*field)) {
        // A single-value field is editable only as the field item, and only when it has a text
        // form.
        edit.editable = element < 0 && field->get(text) != 0;
    } else {
        const auto& list = static_cast<const YvMField&>(*field);
        // An element item is editable when its index is in range and the element has text.
        if (element >= 0)
            edit.editable = element < list.getNum() && list.get1(text, element) != 0;
        else if (list.getNum() == 1)
            edit.editable = list.get1(text, 0) != 0;
        else
            edit.editable = list.getNum() <= kMostEditedValues && AllElementsHaveText(list) && list.get(text) != 0;
    }
    if (edit.editable) {
        edit.text = text.getString() ? text.getString() : "";
    } else {
        // Shown when the value cannot be edited as text.
        edit.text = "[ ....]";
    }
    return edit;
}

void StartColour(const YvField* field, const std::string& text, float rgb[3]) {
    // An SFColor is read directly, with text ignored; an MFColor or no field goes through the
    // text.
    if (field && field->getType() == kYvSFColor) {
        static_cast<const YvSFColor*>(field)->getValue(rgb[0], rgb[1], rgb[2]);
        return;
    }
    // Parsing runs while a CNumericScope is alive; fewer than three numbers read gives black,
    // discarding any that were read.
    CNumericScope c;
    if (std::sscanf(text.c_str(), "%f %f %f", &rgb[0], &rgb[1], &rgb[2]) != 3) rgb[0] = rgb[1] = rgb[2] = 0;
}

std::string ColourText(const float rgb[3]) {
    char buffer[128];
    // Six decimals per component: 1 0.5 0 becomes "1.000000 0.500000 0.000000".
    FormatC(buffer, sizeof buffer, "%f %f %f", rgb[0], rgb[1], rgb[2]);
    return buffer;
}

bool StoreFieldEdit(YvField& field, int element, const std::string& text, Reporter* reporter) {
    // The text is tried on a copy first: a field type may store part of a value
    // it then refuses, and a refused answer must change nothing.
    std::unique_ptr<YvField> trial(field.clone());
    // A clone that fails counts as refused.
    bool accepted = false;
    if (trial) {
        if (element >= 0) {
            auto& list = static_cast<YvMField&>(*trial);
            // An element index is accepted only on a multiple-value field and below its current
            // count; an index at or past the count is refused.
            accepted = IsMultiple(field) && element < list.getNum() && list.set1(text.c_str(), element) != 0;
        } else {
            // A multiple-value field takes the answer as its whole list.
            accepted = trial->set(text.c_str()) != 0;
        }
    }
    if (!accepted) {
        ReportWarning(reporter, "Can\u00b4t set field to new value '%s'", text.c_str());
        return false;
    }
    // Only an accepted trial is copied back into the field.
    field.copyFrom(*trial);
    return true;
}

std::string ElementItemText(const YvField& field, int element) {
    YvString text;
    if (IsMultiple(field)) static_cast<const YvMField&>(field).get1(text, element);
    // The shown number is 1-based: element 2 of an MFVec3f reads "0 0 1 #3", while a single-value
    // field gives just " #" and the number.
    return std::string(text.getString() ? text.getString() : "") + " #" + std::to_string(element + 1);
}

}  // namespace nodecommand
