#pragma once

// A value of the font descriptor language: a single word or a parenthesised list of values.

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    DataElement(const DataElement&) = delete;
    DataElement& operator=(const DataElement&) = delete;
    virtual ~DataElement() = default;

    // A deep copy, owned by the caller.
    virtual DataElement* Duplicate() const = 0;

    bool mIsList;
};
