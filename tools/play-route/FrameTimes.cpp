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

void FrameTimes::Add(const std::string& kind, double milliseconds) {
    mSamples[kind].push_back(milliseconds);
}

FrameTimes::Row FrameTimes::MakeRow(const std::string& kind, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {kind, n, median, samples.back()};
}

std::vector<FrameTimes::Row> FrameTimes::Rows() const {
    std::vector<Row> rows;
    std::vector<double> menus;
    for (const auto& [kind, samples] : mSamples) {
        rows.push_back(MakeRow(kind, samples));
        if (MenuKinds().count(kind)) menus.insert(menus.end(), samples.begin(), samples.end());
    }
    // The menus' sum, then the loads, last.
    std::stable_partition(rows.begin(), rows.end(), [](const Row& row) { return row.mKind != kLoads; });
    if (!menus.empty())
        rows.insert(rows.end() - (mSamples.count(kLoads) ? 1 : 0), MakeRow(kMenus, std::move(menus)));
    return rows;
}

std::string FrameTimes::Table() const {
    std::string text = FormatString("%-16s %8s %10s %10s\n", "screen", "frames", "median ms", "worst ms");
    const std::vector<Row> rows = Rows();
    for (const Row& row : rows)
        text += FormatString("%-16s %8zu %10.2f %10.2f\n", row.mKind.c_str(), row.mFrames, row.mMedian,
                             row.mWorst);
    const Row* worst = nullptr;
    for (const Row& row : rows)
        if (row.mKind != kLoads && row.mKind != kMenus && (!worst || row.mWorst > worst->mWorst))
            worst = &row;
    if (worst)
        text +=
            FormatString("worst frame outside loads: %.2f ms (%s)\n", worst->mWorst, worst->mKind.c_str());
    return text;
}

std::string FrameTimes::Tsv() const {
    std::string text = "screen\tframes\tmedian_ms\tworst_ms\n";
    for (const Row& row : Rows())
        text +=
            FormatString("%s\t%zu\t%.3f\t%.3f\n", row.mKind.c_str(), row.mFrames, row.mMedian, row.mWorst);
    return text;
}
