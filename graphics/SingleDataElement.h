#pragma once

// One word of a descriptor command exactly as written, quote characters included.

#include "graphics/DataElement.h"

#include <string>

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::string text) : DataElement(false), mString(std::move(text)) {}

    DataElement* Duplicate() const override;

    std::string mString;
};
