// Members and methods of the SFNode object: events of the held node by name,
// and the node's type, name, copy, events and matrix.
#include <cstring>

#include "base/Matrix4.h"
#include "base/Reporter.h"
#include "script/ScriptBrowserObject.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptProgram.h"
#include "script/ScriptVectorObjects.h"
#include "script/YScriptBrowserOps.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvTransform.h"

namespace {

const char* fn(ScriptCall* context) { return ScriptCall::functionName(context); }

// A field object over a field of another node: writes change the node's
// field, and the object keeps the node alive.
ScriptFieldObject* objectOver(YvField* field) { return ScriptFieldObject::createOverNodeField(field); }

// Index of the node's eventOut name, or -1 after the message.
int32_t eventOutIndex(YvNode* node, YvAtom name, ScriptCall* context) {
    // Both an unknown name and a name whose slot has no field warn and give -1, so callers can use
    // node->getField(index) without a null check.
    YvFieldData* data = node->getFieldData();
    const int32_t index = data ? data->findEventOut(name.getString()) : -1;
    if (index < 0 || !node->getField(index))
        ReportWarning(theReporter, "Node %s has no eventOut %s in %s", node->getTypeName(), name.getString(),
                      fn(context));
    return index < 0 || !node->getField(index) ? -1 : index;
}

// Text of the first argument for the event methods; false (after the
// converter's message) when it cannot be had.
bool nameArgument(ScriptArray& args, ScriptCall* context, YvString& name) {
    return getStringArg(args, 0, context, name);
}

// A Yv2Transform takes the matrix through its setter. A YvMatrixTransform or Yv2MatrixTransform
// gets its matrix field set, marked non-default and changed. Any other node type gives false, so
// setMatrix leaves its result at 0.
bool setNodeMatrix(YvNode* node, const Matrix4& m) {
    if (node->IsA(&Yv2Transform::classType)) {
        static_cast<Yv2Transform*>(node)->setMatrix(m);
        return true;
    }
    YvSFMatrix* field = nullptr;
    if (node->IsA(&YvMatrixTransform::classType)) field = &static_cast<YvMatrixTransform*>(node)->matrix;
    else if (node->IsA(&Yv2MatrixTransform::classType)) field = &static_cast<Yv2MatrixTransform*>(node)->matrix;
    if (!field) return false;
    field->value = m;
    field->setDefault(false);
    field->sendChanged();
    return true;
}

}  // namespace

// Null when there is no field or the field holds no node; each member operation then gives 0.
YvNode* ScriptSFNodeObject::getNode() const { return field_ ? static_cast<YvSFNode*>(field_)->getValue() : nullptr; }

YScriptBrowser* ScriptSFNodeObject::getScriptBrowser() const {
    YvNode* node = getNode();
    return node ? ScriptBrowserOf(node) : nullptr;
}

// Sends the value to the node's eventIn of that name. A field object must match the eventIn's type
// exactly; any other value is converted through a new field object of that type. The result is the
// value only when the send or copy happens, and 0 otherwise.
void ScriptSFNodeObject::setMember(ScriptValue& out, YvAtom name, const ScriptValue& value, ScriptCall* context) {
    out.setZero();
    YvNode* node = getNode();
    if (!node) return;
    // Holds a reference to the node for the rest of this call.
    YvNodeRef hold(node);
    YvFieldData* data = node->getFieldData();
    const int32_t index = data ? data->findEventIn(name.getString()) : -1;
    if (index < 0) {
        ReportWarning(theReporter, "Node %s has no eventIn %s in %s", node->getTypeName(), name.getString(),
                      fn(context));
        return;
    }
    YvFieldEntry* entry = data->getEntry(index);
    ScriptFieldObject* given = nullptr;
    if (ScriptObject* object = value.getObject()) given = object->asFieldObject();
    YvField* source = nullptr;
    // temp holds the conversion object, so its field stays alive until the event is sent.
    ScriptValue temp;
    if (given) {
        if (given->getFieldType() != entry->typeId) {
            ReportWarning(theReporter, "type mismatch for member %s in %s ", name.getString(), fn(context));
            return;
        }
        source = given->getField();
    } else {
        ScriptFieldObject* free = ScriptFieldObject::create(entry->typeId, nullptr, false, nullptr);
        if (free) {
            temp.setObject(free);
            ScriptValue result;
            free->assign(result, value, context);
            source = free->getField();
        }
        if (!source) {
            ReportWarning(theReporter, "Node %s.%s bad value in %s", node->getTypeName(), name.getString(),
                          fn(context));
            return;
        }
    }
    if (!source) return;
    // A method eventIn receives the field as an event; for any other kind, the node's field is
    // simply copied from the source.
    if (entry->kind == kYvMethodEventIn) YvNode::sendEventIn(source, node, index);
    else if (YvField* target = node->getField(index)) target->copyFrom(*source);
    out.assign(value);
}

void ScriptSFNodeObject::getMember(ScriptValue& out, YvAtom name, ScriptCall* context) {
    out.setZero();
    YvNode* node = getNode();
    if (!node) return;
    const int32_t index = eventOutIndex(node, name, context);
    if (index < 0) return;
    YvField* field = node->getField(index);
    // Scalar eventOuts become numbers, with SFBool as 1 or 0. Every other type becomes an object
    // over the node's own field.
    switch (field->getType()) {
    case kYvSFBool: out.setNumber(static_cast<YvSFBool*>(field)->getValue() ? 1 : 0); return;
    case kYvSFTime: out.setNumber(static_cast<YvSFTime*>(field)->getValue()); return;
    case kYvSFFloat: out.setNumber(static_cast<YvSFFloat*>(field)->getValue()); return;
    case kYvSFInt32: out.setNumber(static_cast<YvSFInt32*>(field)->getValue()); return;
    case kYvSFLong: out.setNumber(static_cast<YvSFLong*>(field)->getValue()); return;
    default:
        if (ScriptFieldObject* object = objectOver(field)) out.setObject(object);
    }
}

ScriptObject* ScriptSFNodeObject::getMemberObject(YvAtom name, ScriptCall* context) {
    YvNode* node = getNode();
    if (!node) return nullptr;
    const int32_t index = eventOutIndex(node, name, context);
    // Same lookup as getMember, but the result is always an object, even for scalar types.
    return index < 0 ? nullptr : objectOver(node->getField(index));
}

void ScriptSFNodeObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    out.setZero();
    YvNode* node = getNode();
    if (!node) return;
    // A node that has a script browser takes every method call through the browser object; the
    // names below are matched only for other nodes.
    if (YScriptBrowser* browser = getScriptBrowser()) {
        ScriptBrowserObject::callMethod(out, &browser->ScriptOps(), name, args, context);
        return;
    }
    YvNodeRef hold(node);
    const char* method = name.getString();
    auto is = [method](const char* text) { return std::strcmp(method, text) == 0; };
    if (is("getType")) {
        out.setObject(newString(node->getTypeName()));
    } else if (is("getName")) {
        out.setObject(newString(node->getName().getString()));
    } else if (is("copy")) {
        YvNode* copy = node->copy(nullptr);
        out.setObject(create(kYvSFNode, new YvSFNode(copy), false, nullptr));
    } else if (is("getEventIn") || is("hasEventIn") || is("getEventOut") || is("hasEventOut")) {
        YvString event;
        if (!nameArgument(args, context, event)) {
            ReportWarning(theReporter, "member function not supported %s", method);
            return;
        }
        const bool in = is("getEventIn") || is("hasEventIn");
        YvFieldData* data = node->getFieldData();
        const int32_t index = !data ? -1 : in ? data->findEventIn(event.getString()) : data->findEventOut(event.getString());
        // hasEventIn and hasEventOut are told apart from the get forms by their first letter, and
        // they give 1 or 0.
        if (method[0] == 'h') {
            out.setNumber(index >= 0 ? 1 : 0);
            return;
        }
        if (ScriptFieldObject* object = index >= 0 ? objectOver(node->getField(index)) : nullptr) out.setObject(object);
    } else if (is("getMatrix")) {
        Matrix4 m;
        m.SetIdentity();
        // A node that gives no matrix yields the identity.
        if (!node->getMatrix(m)) m.SetIdentity();
        out.setObject(scriptNewMatrix(m));
    } else if (is("setMatrix")) {
        Matrix4 m;
        // The result is 1 only when the argument is a matrix and the node type can take it.
        if (getMatrixArg(args, 0, context, m) && setNodeMatrix(node, m)) out.setNumber(1);
    } else {
        ReportWarning(theReporter, "member function not supported %s", method);
    }
}

// The result is this object even when the arguments are bad. No argument leaves the field as it
// is. An SFNode argument is assigned. Anything else is parsed from its text, with the calling
// function's script node set as the field's container only for the duration of set.
void ScriptSFNodeObject::construct(ScriptValue& out, ScriptCall* context, ScriptArray& args) {
    out.setObject(this);
    const int32_t n = args.getCount();
    if (n >= 2) {
        ReportWarning(theReporter, "bad SFNode constructor in %s", fn(context));
        return;
    }
    auto* first = n == 1 ? static_cast<ScriptObject*>(args.peek(0)) : nullptr;
    if (!first || !field_) return;
    ScriptValue value;
    first->eval(value, context);
    ScriptObject* object = value.getObject();
    if (object && object->getFieldType() == kYvSFNode) {
        ScriptValue result;
        assign(result, value, context);
        return;
    }
    YvString text;
    value.toString(text);
    YvNode* script = context && context->getFunction() ? context->getFunction()->scriptNode() : nullptr;
    field_->setContainer(script);
    field_->set(text.getString());
    field_->setContainer(nullptr);
}
