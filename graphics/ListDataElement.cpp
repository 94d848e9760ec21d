/*
 * Owns its elements through raw pointers: Clear and the destructor delete them, and Duplicate
 * copies each one, so a copy shares none.
 */
#include "graphics/ListDataElement.h"

ListDataElement::~ListDataElement() {
    Clear();
}

DataElement* ListDataElement::Duplicate() const {
    ListDataElement* copy = new ListDataElement();
    copy->mElementVector.reserve(mElementVector.size());
    for (const DataElement* element : mElementVector)
        copy->mElementVector.push_back(element->Duplicate());
    return copy;
}

void ListDataElement::Clear() {
    for (DataElement* element : mElementVector)
        delete element;
    mElementVector.clear();
}
