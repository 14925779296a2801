// The tree editor's node operations, conversions and optimiser settings. Each
// operation reads the selection, stages its result in the clipboard's content
// and places it with PasteAt, most of them replacing the selected node; the
// work on the nodes themselves is done by the functions of NodeOperations.
#include <wx/utils.h>

#include "app/DOptimizerSettings.h"
#include "app/DTransformSheet.h"
#include "app/DTreeEditor.h"
#include "app/RulkView.h"
#include "base/Reporter.h"
#include "geometry/YShell.h"
#include "edit/NodeOperations.h"
#include "edit/OptimizerSettings.h"
#include "edit/YNodeClipboard.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvGroup.h"

namespace {

// The first child item of parent that shows field.
TreeItem FieldItemOf(TreeItemTree& tree, TreeItem parent, const YvField* field) {
    // Scans only the direct children of parent, matching by item kind and field pointer; null when
    // the field has no item there.
    for (TreeItem child = tree.FirstChild(parent); child; child = tree.NextSibling(child)) {
        const TreeItemData* data = tree.ItemData(child);
        if (data && data->kind == kItemField && data->field == field) return child;
    }
    return nullptr;
}

}  // namespace

bool DTreeEditor::BuildShellOf(YvNode* node, YvRef<YShell>& shell, bool& closed) {
    // A null node fails without building anything; the optimiser's current settings decide the
    // merge.
    return node && ::BuildShellOf(*node, Browser(), CurrentOptimizerSettings(), shell, closed);
}

bool DTreeEditor::NormalizeTransform(YvNode* node, bool merge) {
    // Only the null case is reported here; for every other node the result of
    // nodeops::NormalizeTransform is passed through.
    if (!node) {
        ReportError(GetReporter(), "%s", nodeops::kNeedTransform);
        return false;
    }
    return ::NormalizeTransform(*node, merge);
}

bool DTreeEditor::OnNodeOperation(int id) {
    TreeItemInfo item, parent;
    ReadSelection(item, parent);
    Reporter* reporter = GetReporter();
    // The selection copied into the clipboard; a failure is reported and the
    // operation goes on with what the clipboard holds.
    auto copySelection = [&] {
        if (!CopyItem(parent, item)) ReportError(reporter, "%s", nodeops::kCantCopy);
    };
    // Stages node alone as the content and pastes it at the (re-read)
    // selection.
    auto pasteNode = [&](YvNode* node, bool replace) {
        // The clipboard is used as the staging area because PasteAt with a null node places its
        // content.
        clipboard->Add(node);
        // Re-read because copying or cutting may have rebuilt the items that item and parent refer
        // to.
        ReadSelection(item, parent);
        return PasteAt(parent, item, nullptr, replace);
    };
    // Only the two dialog commands work without a clipboard. Every other id is reported as
    // unhandled.
    if (!clipboard && id != kOptimizerSettings && id != kTransformIt) return false;

    switch (id) {
    case kConvertAnchor:
    case kConvertTransform: {
        copySelection();
        // Converts whatever copySelection staged into a new Anchor or Transform group, which then
        // replaces the selected node.
        YvNodeRef group(ConvertGroupTo(nullptr, clipboard->content,
                                       id == kConvertAnchor ? &Yv2Anchor::classType : &Yv2Transform::classType));
        if (!pasteNode(group.get(), true)) {
            ReportError(reporter, "%s", nodeops::kCantConvert);
            // Returns true even on failure, since the command was handled and its error already
            // reported.
            return true;
        }
        NoteEdit();
        return true;
    }
    case kConvertSeparator: {
        // Works only on a child at a known index of a VRML 1.0 group. A null result, or the same
        // node returned unchanged, counts as a failure.
        if (item.IsNodeItem() && parent.kind == kItemGroup && item.index >= 0) {
            YvNodeRef converted(item.node->convertTo(&YvSeparator::classType, 1));
            if (converted && converted.get() != item.node) {
                auto* group = static_cast<YvGroup*>(parent.node);
                // Removing and then inserting at the same index keeps the siblings' order;
                // converted holds the new node meanwhile.
                group->removeChild(item.index);
                group->insertChild(item.index, converted.get());
                TreeItem made = nullptr;
                AddNodeItems(parent.item, item.item, converted.get(), made);
                DeleteItem(item.item);
                if (made) SelectItem(made);
                NoteEdit();
                return true;
            }
        }
        ReportError(reporter, "%s", nodeops::kCantConvertToSeparator);
        return true;
    }
    case kUpdateGroupBox:
    case kExpandGroupBox:
        // Changes the bounding box in place, without the clipboard; the refill with all fields
        // shows the new box.
        if (!item.IsNodeItem() || !SetGroupBoundingBox(*item.node, id == kExpandGroupBox)) {
            ReportError(reporter, "%s", nodeops::kCantOperate);
            return true;
        }
        RefillNode(item, true);
        return true;
    case kNormalize:
        // A non-node selection passes null, which NormalizeTransform reports; false asks for no
        // merge.
        if (NormalizeTransform(item.IsNodeItem() ? item.node : nullptr, false)) RefillNode(item, true);
        return true;
    case kCombine:
    case kConvexHull: {
        YvRef<YShell> shell;
        bool closed = false;
        YvNodeRef set;
        if (item.IsNodeItem() && BuildShellOf(item.node, shell, closed))
            set = id == kCombine ? CombineToIndexedFaceSet(*shell, closed, CurrentOptimizerSettings())
                                 : ConvexHullIndexedFaceSet(*shell);
        // Combine uses the closed flag and the settings, while the hull needs only the shell;
        // either result replaces the selected node.
        if (!set || !pasteNode(set.get(), true)) ReportError(reporter, "%s", nodeops::kCantOperate);
        return true;
    }
    case kOptimizeTree: {
        copySelection();
        wxBusyCursor wait;
        YvMFNode results;
        results.setNum(0);
        bool placed = false;
        if (item.IsNodeItem()) {
            YvMFNode node;
            node.setValue(item.node);
            // For a node item, a one-node list is optimised and its first result replaces the
            // node.
            OptimizeNodes(node, Browser(), CurrentOptimizerSettings(), true, results);
            placed = pasteNode(results.get1Value(0), true);
        } else if (item.IsFieldItem() && (item.IsMFNodeField() || item.IsSFNodeField())) {
            YvMFNode copied;
            // For a field item, a copy of what copySelection staged is optimised. Afterwards the
            // clipboard's content is replaced with the results.
            copied.copyFrom(clipboard->content);
            OptimizeNodes(copied, Browser(), CurrentOptimizerSettings(), false, results);
            YvField* field = item.field;
            if (!CutItem(parent, item)) {
                ReportError(reporter, "%s", nodeops::kCantCut);
            } else {
                NoteEdit();
            }
            // Cutting refills the owning node's items: the field's item is
            // looked up again.
            TreeItemInfo fieldItem(this);
            // If the field no longer has an item under the parent, nothing is placed and
            // kCantOperate is reported.
            if (fieldItem.Read(FieldItemOf(*this, parent.item, field))) {
                clipboard->content.copyFrom(results);
                TreeItemInfo fieldParent(this);
                fieldParent.ReadParent(fieldItem);
                placed = PasteAt(fieldParent, fieldItem, nullptr, true);
            }
        }
        if (!placed) ReportError(reporter, "%s", nodeops::kCantOperate);
        return true;
    }
    case kCheckNode: {
        copySelection();
        YvNodeRef node;
        YvNodeRef made;
        // StageContent gives the single staged node or a Group of all of them; an empty clipboard
        // ends with kCantConvert.
        if (!StageContent(node) || !node) {
            ReportError(reporter, "%s", nodeops::kCantConvert);
            return true;
        }
        // A refusal ends silently. Otherwise a made node is pasted beside the selection rather
        // than replacing it.
        if (CheckNode(*node, made) == CheckOutcome::Refused) return true;
        // Copied before pasteNode re-reads item, so the refill below still reaches the checked
        // node.
        const TreeItemInfo checked = item;
        if (made) {
            if (pasteNode(made.get(), false)) {
                NoteEdit();
            } else {
                ReportError(reporter, "%s", nodeops::kCantPaste);
            }
        }
        RefillNode(checked, true);
        NoteEdit();
        return true;
    }
    case kTransformIt:
        // The selection does not matter: the sheet edits what the user picks.
        if (view) view->ShowTransformSheet(DTransformSheet::kTransformPages);
        return true;
    case kOptimizerSettings: ShowOptimizerSettings(this); return true;
    default: return false;
    }
}
