#pragma once

#include "engine/DynamicWidget.h"

#include <string>

class Graphics;

// A number that lives elsewhere, shown through a format (one integer conversion; the format
// comes from data and is checked, see FormatChecked), that runs toward the real number by at
// most a step per update, as score counters do. The number is read at every update through
// its value reference (ValueReferences.h); a reference that names nothing reads as 0. The
// text starts, centres or ends at x by the justification (-1, 0, 1). Main thread only.
class NumericalTextWidget : public DynamicWidget {
public:
    NumericalTextWidget(int x, int y, int justification, const std::string& fontName,
                        const std::string& format, int watchedReference, int step);

    void Update() override;
    void Draw(Graphics* g) override;

    std::string mFormat;
    std::string mFontName;
    int mJustification;
    int mWatched; // value reference of the integer shown
    int mShown;
    int mStep; // largest change of mShown per update; 0 or less jumps
    std::string mText;
    bool mChanged = false; // the last update found mShown behind the watched number
};
