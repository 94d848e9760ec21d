#include "engine/PlayTime.h"

#include "framework/Utilities.h"

std::string PlayTime::FormatAttributes() const {
    return FormatString("started=\"%d\" hours=\"%d\" minutes=\"%d\" centiseconds=\"%d\"", mStarted, mHours,
                        mMinutes, mCentiseconds);
}
