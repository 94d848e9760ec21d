#include "tools/play-route/FrameTimes.h"

#include "base/Utilities.h"

#include <algorithm>

void FrameTimes::Add(const std::string& kind, double milliseconds) {
    mSamples[kind].push_back(milliseconds);
}

std::vector<FrameTimes::Row> FrameTimes::Rows() const {
    std::vector<Row> rows;
    for (const auto& [kind, samples] : mSamples) {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        rows.push_back({kind, n, median, sorted.back()});
    }
    // The loads last.
    std::stable_partition(rows.begin(), rows.end(), [](const Row& row) { return row.mKind != kLoads; });
    return rows;
}

std::string FrameTimes::Table() const {
    std::string text = FormatString("%-16s %8s %10s %10s\n", "screen", "frames", "median ms", "worst ms");
    for (const Row& row : Rows())
        text += FormatString("%-16s %8zu %10.2f %10.2f\n", row.mKind.c_str(), row.mFrames, row.mMedian,
                             row.mWorst);
    return text;
}

std::string FrameTimes::Tsv() const {
    std::string text = "screen\tframes\tmedian_ms\tworst_ms\n";
    for (const Row& row : Rows())
        text +=
            FormatString("%s\t%zu\t%.3f\t%.3f\n", row.mKind.c_str(), row.mFrames, row.mMedian, row.mWorst);
    return text;
}
