// The node through which a world binds a plug-in library from the plug-in
// folder and exchanges string lists with it: strings sent to toDll go to the
// library, strings the library hands back come out of fromDll.
#pragma once

#include <string>
#include <vector>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"

class mWDllNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    mWDllNode();
    YvFieldData* getFieldData() override;

    // Handler of toDll: refills the exchange list with the event's strings.
    int toDll(YvField* value);

    // The first string names the library inside the plug-in folder.
    YvMFString InterfaceDescription;
    YvMFString fromDll;

    // The list handed to the library (it may change it in place).
    const std::vector<std::string>& exchangeList() const { return exchange_; }

    static YvClassFields fields;

private:
    std::vector<std::string> exchange_;
};
