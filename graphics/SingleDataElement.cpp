/*
 * Copies an element, text included, into a new heap object.
 */
#include "graphics/SingleDataElement.h"

DataElement* SingleDataElement::Duplicate() const {
    return new SingleDataElement(mString);
}
