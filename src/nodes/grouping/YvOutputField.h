// An eventOut field of the BSP, occlusion and inclusion groups: its flag word
// has bit 0x08 clear, unlike the fields made elsewhere.
#pragma once

#include <utility>

template <class F>
class YvOutputField : public F {
public:
    template <class... Args>
    explicit YvOutputField(Args&&... args) : F(std::forward<Args>(args)...) {
        this->setFlag(0x08, false);
    }
};
