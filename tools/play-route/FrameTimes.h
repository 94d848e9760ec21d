#pragma once

// The frames a route's game drew, by screen kind: how many, and the median and worst time of
// the update and draw work behind each, in real milliseconds. Frames that loaded something
// (while a loader worked or the in-game host's load waited to be built, the frame that built
// it, or that brought a new screen) count apart, as "loads". The menu
// kinds (the start-up road and the front end's menus) are summed too, as "menus".

#include <map>
#include <string>
#include <vector>

class FrameTimes {
public:
    static constexpr const char* kLoads = "loads";
    static constexpr const char* kMenus = "menus";

    void Add(const std::string& kind, double milliseconds);

    // A table for people: kind, frames, median, worst; and the worst frame outside loads.
    std::string Table() const;
    // The same as tab-separated values with a header line.
    std::string Tsv() const;

private:
    struct Row {
        std::string mKind;
        size_t mFrames;
        double mMedian;
        double mWorst;
    };
    static Row MakeRow(const std::string& kind, std::vector<double> samples);
    std::vector<Row> Rows() const;

    std::map<std::string, std::vector<double>> mSamples;
};
