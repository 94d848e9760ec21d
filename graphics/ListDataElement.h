#pragma once

// A parenthesised list of descriptor values, in the order written.

#include "graphics/DataElement.h"

#include <vector>

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ~ListDataElement() override;

    DataElement* Duplicate() const override;
    // Deletes every element.
    void Clear();

    std::vector<DataElement*> mElementVector; // owned
};
