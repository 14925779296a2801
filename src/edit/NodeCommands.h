// The tree editor's node, file and field commands, as far as they need no
// window: a node made from a type name, renaming, the nodes that an inserted
// file becomes, one node written as a VRML file, and a field value edited as
// text. The editor asks the questions of its dialogs, stages what these
// functions return in the clipboard and places it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vrml/YvNodeRef.h"

class Reporter;
class YView;
class YvField;
class YvNode;

namespace nodecommand {

// The messages of these commands ("´" is U+00B4).
extern const char* const kNotSupported;     // "Operation not supported in this version"
extern const char* const kCantEdit;         // "Can´t edit this object"
extern const char* const kCantRename;       // "Can´t rename this object"
extern const char* const kCantInsertFile;   // "Can´t insert file on this object"
extern const char* const kSaveNeedsNode;    // "Can only save a selected node"
extern const char* const kWrittenBy;        // "written by tovel 2.05"

// The type names the "Create new node" dialog offers, as stored.
const std::vector<std::string>& NewNodeTypeNames();

// A new node of the VRML 2.0 type typeName (leading and trailing blanks
// ignored); null with the Warning "Node type %s unknown" when no type has it.
YvRef<YvNode> MakeNodeOfType(const std::string& typeName, YView* browser, Reporter* reporter);

// Names node with the VRML 2.0 identifier rules: "a b" becomes "a_b".
void RenameNode(YvNode& node, const std::string& name);

// What an inserted file becomes. `made` is the one node made for it (Inline,
// MovieTexture, ImageTexture, Sound or Anchor), which goes through the
// clipboard's Add; `read` holds the top-level nodes of a VRML file read in,
// which become the clipboard's content as they are. Neither is set when the
// file could not be read (already reported).
struct InsertedFile {
    YvRef<YvNode> made;
    std::vector<YvRef<YvNode>> read;
    bool ok() const { return made || !read.empty(); }
};

// The node(s) for the file at path, by its type code. A VRML file and a GIF
// ask a Yes/No question first (a message box of kind Question). A VRML file
// read in lends its PROTOs and ROUTEs to the browser's current world scene.
InsertedFile NodesForFile(const std::string& path, YView* browser, Reporter* reporter);

// "Writing file " + path + "..." on the status line; then, for the extensions
// "wrl" and "vrml" (any case), the file: the header of the browser's world
// version, the comment "written by tovel 2.05", a blank line and node. Another
// extension gives the Warning "Operation not supported in this version" and
// writes nothing. The file is written beside its place and moved there when
// complete, so that a failed write keeps what was there ("Can't write file
// %s: " and the reason). True when written.
bool WriteNodeFile(YvNode& node, const std::string& path, YView* browser, Reporter* reporter);
// Writes path through a temporary file beside it (platform/FileReplace.h); a
// failure is reported as "Can't write file %s: " followed by its reason.
bool WriteFileReplacing(const std::string& path, const std::function<bool(const char*)>& write, Reporter* reporter);

// The question that follows a written node.
std::string ReplaceByInlineQuestion(const std::string& path);
// A new Inline whose url is path and whose children are the given nodes.
YvRef<YvNode> MakeInlineFor(const std::string& path, const std::vector<YvNode*>& children, YView* browser);

// Field editing. element is the element index of an element item, -1 for the
// field item itself. mode: 0 plain, 1 as string, 2 as colour.
struct FieldEdit {
    bool editable = false;
    int mode = 0;        // the mode after the type's own choice: 0 becomes 2 for colours
    std::string text;    // the value shown to the user
    std::string prompt;  // "New SFVec3f Field value"
};
FieldEdit BeginFieldEdit(YvField* field, int element, int mode);

// The colour a colour edit starts from: an SFColor's value, else text read as
// three numbers, else black.
void StartColour(const YvField* field, const std::string& text, float rgb[3]);
// A colour as the text that is stored ("%f %f %f").
std::string ColourText(const float rgb[3]);

// Stores text into the field: an element item's element, a multiple-value
// field's whole list, a single-value field's value. A value the field does not
// accept leaves the field as it was and gives the Warning "Can´t set field to
// new value '%s'"; false then.
bool StoreFieldEdit(YvField& field, int element, const std::string& text, Reporter* reporter);

// The text of an element item: the element's text and its number ("0 0 1 #3").
std::string ElementItemText(const YvField& field, int element);

}  // namespace nodecommand
