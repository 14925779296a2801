// A flat description of a scene for comparing two reads of one world.
#pragma once

#include <map>
#include <string>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvRoute.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvGroup.h"

namespace testsupport {

// A flat description of a scene: each node in walk order with its type and
// field values, a repeated node as a reference to its first visit, then the
// PROTOs and the routes by the visit numbers of their ends.
class SceneWalk {
public:
    explicit SceneWalk(YvScene* scene) {
        for (int32_t i = 0; i < scene->protos.getNum(); ++i) node(scene->protos.get1Value(i));
        out_ += "|children ";
        for (int32_t i = 0; i < scene->children.getNum(); ++i) node(scene->children.get1Value(i));
        out_ += "|routes ";
        for (int32_t i = 0; i < scene->routes.getNum(); ++i) {
            auto* route = static_cast<YvRoute*>(scene->routes.get1Value(i));
            out_ += "ROUTE " + id(route->getFrom()) + "." + route->getEventOutName().getString() + " TO " +
                    id(route->getTo()) + "." + route->getEventInName().getString() + "\n";
        }
    }
    const std::string& text() const { return out_; }
    int distinctNodes() const { return int(seen_.size()); }

private:
    std::string id(YvNode* n) {
        auto it = seen_.find(n);
        return it == seen_.end() ? std::string("?") : std::to_string(it->second);
    }
    void node(YvNode* n) {
        if (!n) {
            out_ += "NULL ";
            return;
        }
        auto it = seen_.find(n);
        if (it != seen_.end()) {
            out_ += "USE#" + std::to_string(it->second) + " ";
            return;
        }
        seen_.emplace(n, int(seen_.size()));
        out_ += std::string(n->getTypeName()) + " {";
        const int count = n->getNumFields();
        for (int i = 0; i < count; ++i) {
            YvField* f = n->getField(i);
            if (!f) continue;
            out_ += std::string(" ") + n->getFieldEntry(i)->name.getString() + " ";
            if (f->getType() == kYvSFNode) {
                node(static_cast<YvSFNode*>(f)->getValue());
            } else if (f->getType() == kYvMFNode) {
                auto* list = static_cast<YvMFNode*>(f);
                out_ += "[ ";
                for (int32_t k = 0; k < list->getNum(); ++k) node(list->get1Value(k));
                out_ += "]";
            } else {
                YvString value;
                f->get(value);
                out_ += value.getString();
            }
        }
        if (n->IsA(&YvGroup::classType)) {
            auto* group = static_cast<YvGroup*>(n);
            out_ += " children [ ";
            for (int k = 0; k < group->getNumChildren(); ++k) node(group->getChild(k));
            out_ += "]";
        }
        out_ += " }\n";
    }

    std::map<YvNode*, int> seen_;
    std::string out_;
};

}  // namespace testsupport
