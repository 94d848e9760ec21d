#pragma once

// The screenshot tour of a route: the pictures its "shot" steps took, in order, and the page
// that shows them under their names and chapters.

#include <string>
#include <vector>

class Tour {
public:
    struct Shot {
        std::string mFile; // in the tour's folder
        std::string mName;
        std::string mChapter;
        int mLine = 0;
    };

    void Add(Shot shot) { mShots.push_back(std::move(shot)); }
    // "index.html" in the folder; false when it cannot be written.
    bool WriteIndex(const std::string& folder, const std::string& title) const;

    std::vector<Shot> mShots;
};
