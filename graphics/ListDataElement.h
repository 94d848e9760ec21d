#pragma once

// A parenthesised list of descriptor values, in the order written.

#include <vector>

#include "graphics/DataElement.h"

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ~ListDataElement() override;

    DataElement* Duplicate() const override;
    // Deletes every element.
    void Clear();

    std::vector<DataElement*> mElementVector; // owned
};
