/*
 * Fills the text table as a side effect of construction.
 */
#include "game/shell/MyLocalization.h"

MyLocalization::MyLocalization() {
    LoadFile("localization.xml");
    ParseFile("localization-extras.xml");
}
