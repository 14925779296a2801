// The "Transform" tool sheet: a modeless dialog whose pages pick objects in
// the 3D view and move, scale or rotate them with the mouse (Position, Scale,
// Rotation), set how a click selects (Selection Mode) and insert new objects
// by clicking (New Object). The active tool page has its pointer handler
// installed in the browser; switching pages swaps it, closing the sheet takes
// it back and tells the view (message 0x465), which then destroys the sheet.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <string>

#include "core/YTransformHandlers.h"

class CRulkView;
class wxComboBox;
class wxListCtrl;
class wxNotebook;
class wxSizer;

// A page of the sheet; the sheet calls OnSetActive when the page becomes the
// active one and OnKillActive when it stops being it.
class DTransformPage : public wxPanel {
public:
    DTransformPage(wxWindow* parent, CRulkView& view);
    virtual void OnSetActive() {}
    virtual void OnKillActive() {}

protected:
    CRulkView& view_;
};

// The Position page, base of the other tool pages: the value of the edited
// field (edit 350), the coordinate space (377 Screen, 378 World, 379 Local)
// and the axes (380 x, 381 y, 382 z).
class DTransformPosition : public DTransformPage, public YTransformValuePage {
public:
    enum { kValue = 350, kScreen = 377, kWorld = 378, kLocal = 379, kX = 380, kY = 381, kZ = 382 };

    // The derived pages lay out their own controls (buildControls false).
    DTransformPosition(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower,
                       bool buildControls = true);
    // A handler still installed is taken back first.
    ~DTransformPosition() override;

    // A fresh handler made, set up and installed; the status text shown.
    void OnSetActive() override;
    // The handler taken back and released; the status text cleared.
    void OnKillActive() override;
    // A space or axis control changed: the values saved, the installed
    // handler's mapMode and axisMask follow at once.
    void OnSpaceOrAxis();
    // Enter in the page: the values saved and the value text handed to the
    // installed handler.
    void OnEnter();
    // The handler's value into the value text and edit 350.
    void ShowValueText(const std::string& text) override;

    int AxisMask() const { return (x ? 1 : 0) + (y ? 2 : 0) + (z ? 4 : 0); }
    YTransformPathHandler* Handler() const { return handler.get(); }

    YvRef<YTransformPathHandler> handler;
    std::string valueText;
    int space = 0;  // 0 Screen, 1 World, 2 Local
    bool x = true, y = true, z = true;

protected:
    // The common controls into sizer; the axes inside a box "Axis" when asked.
    void AddCommonControls(wxSizer* sizer, bool axisBox);
    // Every control into its member (and back).
    virtual void SaveValues();
    virtual void LoadValues();
    // The page's own handler and its own settings.
    virtual YTransformPathHandler* MakeHandler();
    virtual void Configure(YTransformPathHandler& h);
    virtual const char* StatusText() const { return "Select and drag translates object"; }
    void DropHandler();

    YTreeEditorFollower follower_;
};

// Scale: check 383 "Uniform", read when the page becomes active.
class DTransformScale : public DTransformPosition {
public:
    enum { kUniform = 383 };
    DTransformScale(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower);
    bool uniform = true;

protected:
    void SaveValues() override;
    void LoadValues() override;
    void Configure(YTransformPathHandler& h) override;
    const char* StatusText() const override { return "Select and drag scales object"; }
};

// Rotation: check 384 "Trackball", followed by the handler at once.
class DTransformRotation : public DTransformPosition {
public:
    enum { kTrackball = 384 };
    DTransformRotation(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower);
    void OnTrackball();
    bool trackball = false;

protected:
    void SaveValues() override;
    void LoadValues() override;
    void Configure(YTransformPathHandler& h) override;
    const char* StatusText() const override { return "Select and drag rotates object"; }
};

// New Object: check 385 "Share instances" and the object type combo 267:
// "Box", "Cone", "Cylinder", "Sphere" and "name type" for each node of the
// object library (item data i + 1 for the i-th), sorted.
class DTransformNewObject : public DTransformPosition {
public:
    enum { kShare = 385, kObjectType = 267 };
    DTransformNewObject(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower);
    // The combo box's entries from the built-in types and the object library.
    void FillObjectTypes();
    // The selected entry becomes the installed handler's template.
    void OnObjectTypeChanged();
    void OnShare();
    wxComboBox* ObjectTypes() const { return types_; }

    bool share = true;
    std::string objectType = "Box";

protected:
    void SaveValues() override;
    void LoadValues() override;
    YTransformPathHandler* MakeHandler() override;
    void Configure(YTransformPathHandler& h) override;
    const char* StatusText() const override { return "Click to insert new objects"; }

private:
    // The handler's template from the combo box's selection (the object
    // type text when nothing is selected).
    void ApplyObjectType(YNewObjectHandler& h);

    wxComboBox* types_ = nullptr;
};

// Selection Mode: the editable combo 350 of the selection-mode names and the
// check 399 "inside inlines", loaded from the process-wide settings when the
// page becomes active and stored when it stops being active.
class DTransformMode : public DTransformPage {
public:
    enum { kMode = 350, kInsideInlines = 399 };
    DTransformMode(wxWindow* parent, CRulkView& view);
    void OnSetActive() override;
    void OnKillActive() override;
};

// Select: a text (edit 337), a list view (403), the selection-mode combo 350
// and the check 399 "inside inlines". The page only exchanges its values with
// its controls; no sheet shows it.
class DTransformSelect : public wxPanel {
public:
    enum { kText = 337, kList = 403, kMode = 350, kInsideInlines = 399 };
    explicit DTransformSelect(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxListCtrl* List() const { return list_; }

    std::string text;
    std::string modeText;
    bool insideInlines = false;

private:
    wxListCtrl* list_ = nullptr;
};

// A dialog "Transform" holding a tab control (378) with OK and Cancel; it
// exchanges no values beyond its controls, and nothing opens it.
class DTransformTabDialog : public wxDialog {
public:
    enum { kTabs = 378 };
    explicit DTransformTabDialog(wxWindow* parent);
    wxNotebook* Tabs() const { return tabs_; }

private:
    wxNotebook* tabs_ = nullptr;
};

class DTransformSheet : public wxDialog {
public:
    // The page set: F8 shows all five, the tree editor's "Transform it" the
    // first three.
    enum : int {
        kPosition = 1,
        kScale = 2,
        kRotation = 4,
        kSelectionMode = 8,
        kNewObject = 16,
        kAllPages = 31,
        kTransformPages = kPosition | kScale | kRotation,
    };
    // Posted to the view's message window with the sheet when it closes.
    static constexpr uint32_t kClosedMessage = 0x465;

    DTransformSheet(wxWindow* parent, CRulkView& view, int pages = kAllPages,
                    const YTreeEditorFollower& follower = {});
    // The active page is deactivated first.
    ~DTransformSheet() override;

    wxNotebook* Pages() const { return pages_; }
    int PageSet() const { return pageSet_; }
    // The page of a kind (one of the page bits), null when the sheet lacks it.
    DTransformPage* Page(int kind) const;
    // The active page, null while none is.
    DTransformPage* ActivePage() const;
    // Makes page index active: the old page deactivated, then the new one activated.
    void SelectPage(int index);
    // Closing: the active page deactivated, the sheet hidden and the view told.
    void OnClose();
    bool IsClosing() const { return closing_; }
    // The active page deactivated (its handler taken back); none active after.
    void Deactivate();

private:
    CRulkView& view_;
    wxNotebook* pages_ = nullptr;
    int pageSet_ = 0;
    int active_ = -1;
    bool closing_ = false;
};
