// The node through which a world binds a plug-in library from the plug-in
// folder and exchanges string lists with it: strings sent to toDll go to the
// library's fromScene, strings the library hands back through the callback
// come out of fromDll. A library is loaded only when InterfaceDescription
// receives an event, never for the value read with the world file.
#pragma once

#include <string>
#include <vector>

#include "mWstuff/mWDlls/mWDllInterface.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"

class mWDllNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    mWDllNode();
    ~mWDllNode() override;
    YvFieldData* getFieldData() override;

    // A change of InterfaceDescription loads and binds the library it names.
    int OnFieldChanged(YvField* field) override;
    // Handler of toDll: refills the exchange list with the event's strings and
    // hands it to the bound fromScene.
    int toDll(YvField* value);

    // The callback handed to plug-ins: node is the context given to
    // CallBackInit. A null list, or a context that is not a live node of this
    // class, is answered with a message box and changes nothing; otherwise
    // fromDll takes the list's strings and goes to its routes only.
    static void MWDLL_CALL DllCallback(void* node, mWStringList* list);

    // The plug-in folder: mWstuff/mWDlls/ of the data root, absolute, with a
    // trailing '/'.
    static std::string PluginFolder();

    // The first string names the library inside the plug-in folder.
    YvMFString InterfaceDescription;
    YvMFString fromDll;

    // The list handed to the library (it may change it in place).
    const std::vector<std::string>& exchangeList() const { return exchange_; }
    // The library of the latest load; null before one and after a failed one.
    void* library() const { return library_; }

    static YvClassFields fields;

private:
    // Loads and binds the library the field names; false when it did not load or bind.
    bool load();
    // The first failure of the node in a message box, later ones on the console.
    void reportFailure(const std::string& text);

    void* library_ = nullptr;
    mWFromSceneFunction fromScene_ = nullptr;
    std::vector<std::string> exchange_;
    bool failureShown_ = false;
};
