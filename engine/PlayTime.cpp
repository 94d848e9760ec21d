/*
 * Turns the clock into quoted attribute text, the flag as a number.
 */
#include "engine/PlayTime.h"

#include "base/Utilities.h"

std::string PlayTime::FormatAttributes() const {
    return FormatString("started=\"%d\" hours=\"%d\" minutes=\"%d\" centiseconds=\"%d\"", mStarted, mHours,
                        mMinutes, mCentiseconds);
}
