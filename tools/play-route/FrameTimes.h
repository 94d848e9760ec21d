#pragma once

// The frames a route's game drew, by screen kind: how many, and the median and worst time of
// the update and draw work behind each, in real milliseconds, with the route line at which the
// worst fell. Frames that loaded something (while a loader worked or the in-game host's load
// waited to be built, the frame that built it, or that brought a new screen) count apart, as
// "loads", without the disk syncs of the profile save that such a frame makes: a sync waits on
// the disk, as long as the disk takes. "loads+syncs" are the same frames with their syncs, and
// "disk-syncs" the syncs alone, of every frame that made one. The menu kinds (the start-up road
// and the front end's menus) are summed too, as "menus".

#include <map>
#include <string>
#include <vector>

class FrameTimes {
public:
    static constexpr const char* kLoads = "loads";
    static constexpr const char* kLoadsWithSyncs = "loads+syncs";
    static constexpr const char* kSyncs = "disk-syncs";
    static constexpr const char* kMenus = "menus";

    // A frame of `kind` that took `milliseconds` in all, `syncMs` of them in disk syncs, while
    // the route's `line` was played.
    void Add(const std::string& kind, double milliseconds, int line, double syncMs = 0);

    // A table for people: kind, frames, median, worst and its line; then the worst frame outside
    // loads and the worst of a load, without its syncs and with them.
    std::string Table() const;
    // The same as tab-separated values with a header line.
    std::string Tsv() const;

private:
    struct Sample {
        double mMs;
        int mLine;
    };
    struct Row {
        std::string mKind;
        size_t mFrames;
        double mMedian;
        double mWorst;
        int mWorstLine;
    };
    static Row MakeRow(const std::string& kind, std::vector<Sample> samples);
    std::vector<Row> Rows() const;

    std::map<std::string, std::vector<Sample>> mSamples; // loads without their syncs
    std::vector<Sample> mLoadsWithSyncs;
    std::vector<Sample> mSyncs;
};
