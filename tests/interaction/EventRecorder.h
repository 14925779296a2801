// Records the events that fields send, as "name=value" in send order.
#pragma once

#include <string>
#include <vector>

#include "vrml/YvConnection.h"
#include "vrml/YvField.h"
#include "vrml/YvString.h"

class EventRecorder {
public:
    // Adds a recording connection to field (the field owns it).
    void watch(YvField& field, const char* name) { field.addConnection(new Tap(this, name)); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }
    // As take, with the field names only.
    std::vector<std::string> takeNames() {
        std::vector<std::string> out = take();
        for (std::string& e : out) e.erase(e.find('='));
        return out;
    }

private:
    class Tap : public YvConnection {
    public:
        Tap(EventRecorder* r, std::string n) : recorder_(r), name_(std::move(n)) {}
        int OnTrigger(YvField* source) override {
            YvString text;
            source->get(text);
            recorder_->log_.push_back(name_ + "=" + text.getString());
            return 1;
        }

    private:
        EventRecorder* recorder_;
        std::string name_;
    };
    std::vector<std::string> log_;
};
