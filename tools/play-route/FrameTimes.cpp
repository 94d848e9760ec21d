/*
 * Collects frame times by screen kind and turns them into rows of count, median and worst, printed
 * as a table or as tab-separated values. Add sorts each frame into the sample lists, splitting
 * disk syncs from loads; Rows computes the summary afresh from those lists, and both Table and Tsv
 * print what it returns. Summed and split rows repeat frames that other rows hold, so the frame
 * counts of a report don't add up to the frames played.
 */
#include "tools/play-route/FrameTimes.h"

#include "base/Utilities.h"

#include <algorithm>
#include <set>

namespace {

// The screen kinds of the start-up road and the front end, outside play.
const std::set<std::string>& MenuKinds() {
    static const std::set<std::string> sKinds = {"logo",       "splash",    "splash2", "title",
                                                 "transition", "main-menu", "credits", "chooser",
                                                 "confirm",    "notice",    "options", "player-select"};
    return sKinds;
}

} // namespace

// A load of 120 ms with 90 ms of syncs is kept as 30 ms under loads, 120 ms under loads+syncs and
// 90 ms under disk-syncs. Frames of other kinds keep their syncs in their time.
void FrameTimes::Add(const std::string& kind, double milliseconds, int line, double syncMs) {
    if (syncMs > 0) mSyncs.push_back({syncMs, line});
    if (kind == kLoads) {
        mLoadsWithSyncs.push_back({milliseconds, line});
        // Held at 0 in case the sync time measured exceeds the frame's.
        milliseconds = std::max(0.0, milliseconds - syncMs);
    }
    mSamples[kind].push_back({milliseconds, line});
}

// Needs at least one sample: with none, the median and front() would read outside the vector.
// Sorted from worst to best, times of 10, 6, 4 and 2 give the median (6 + 4) / 2 = 5 and the worst
// 10.
FrameTimes::Row FrameTimes::MakeRow(const std::string& kind, std::vector<Sample> samples) {
    // Of equal times the first played is the worst.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.mMs > b.mMs; });
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2].mMs : (samples[n / 2 - 1].mMs + samples[n / 2].mMs) / 2;
    return {kind, n, median, samples.front().mMs, samples.front().mLine};
}

// Kinds come in the map's alphabetical order, and a summary row appears only when it has samples.
std::vector<FrameTimes::Row> FrameTimes::Rows() const {
    std::vector<Row> rows;
    std::vector<Sample> menus;
    for (const auto& [kind, samples] : mSamples) {
        if (kind == kLoads) continue;
        rows.push_back(MakeRow(kind, samples));
        // The samples themselves are pooled, so the menus' median is that of all their frames and
        // not an average of medians.
        if (MenuKinds().count(kind)) menus.insert(menus.end(), samples.begin(), samples.end());
    }
    // The menus' sum, then the loads, last.
    if (!menus.empty()) rows.push_back(MakeRow(kMenus, std::move(menus)));
    // Add fills both load lists together, so one test serves for both rows and their frame counts
    // agree.
    if (mSamples.count(kLoads)) {
        rows.push_back(MakeRow(kLoads, mSamples.at(kLoads)));
        rows.push_back(MakeRow(kLoadsWithSyncs, mLoadsWithSyncs));
    }
    if (!mSyncs.empty()) rows.push_back(MakeRow(kSyncs, mSyncs));
    return rows;
}

std::string FrameTimes::Table() const {
    std::string text =
        FormatString("%-16s %8s %10s %10s %6s\n", "screen", "frames", "median ms", "worst ms", "line");
    const std::vector<Row> rows = Rows();
    // These point into rows, which must stay unchanged until the closing lines are written.
    const Row* worst = nullptr;
    const Row* load = nullptr;
    const Row* loadWithSyncs = nullptr;
    for (const Row& row : rows) {
        text += FormatString("%-16s %8zu %10.2f %10.2f %6d\n", row.mKind.c_str(), row.mFrames, row.mMedian,
                             row.mWorst, row.mWorstLine);
        if (row.mKind == kLoads) {
            load = &row;
        } else if (row.mKind == kLoadsWithSyncs) {
            // The sums and syncs are kept out of the worst frame: the menus repeat frames already
            // seen under their own kinds, and a sync is only part of a frame. On a tie the earlier
            // row stays.
            loadWithSyncs = &row;
        } else if (row.mKind != kMenus && row.mKind != kSyncs && (!worst || row.mWorst > worst->mWorst)) {
            worst = &row;
        }
    }
    if (worst)
        text += FormatString("worst frame outside loads: %.2f ms (%s, line %d)\n", worst->mWorst,
                             worst->mKind.c_str(), worst->mWorstLine);
    if (load && loadWithSyncs)
        text += FormatString(
            "worst frame of a load: %.2f ms without its disk syncs (line %d), %.2f ms with them (line %d)\n",
            load->mWorst, load->mWorstLine, loadWithSyncs->mWorst, loadWithSyncs->mWorstLine);
    return text;
}

// Keeps three decimals where Table rounds to two, and leaves out the closing lines so that every
// line after the header is a row.
std::string FrameTimes::Tsv() const {
    std::string text = "screen\tframes\tmedian_ms\tworst_ms\tworst_line\n";
    for (const Row& row : Rows())
        text += FormatString("%s\t%zu\t%.3f\t%.3f\t%d\n", row.mKind.c_str(), row.mFrames, row.mMedian,
                             row.mWorst, row.mWorstLine);
    return text;
}
