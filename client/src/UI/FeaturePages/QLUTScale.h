// How the curve editor's plot meets the camera's lookup table. The plot runs 0..320 on both axes:
// column x stands for table index x * indexMax / 320 and height y for value y * valueMax / 320,
// so the last column is the table's last entry and the top is its largest value. Integer
// arithmetic throughout, so the ends map exactly, and a maximum of 0 or less never divides.
#ifndef QLUTSCALE_H
#define QLUTSCALE_H

namespace lut {

constexpr int kPlotSize = 320;
// One curve point per plot column 0..320: what the editor hands out, what a curve file holds.
constexpr int kPoints = kPlotSize + 1;

// Plot units (0..320) to table units of a range 0..nMax, rounded down.
inline long long FromPlot(int nPlot, long long nMax) {
    if (nMax <= 0) return 0;
    return static_cast<long long>(nPlot) * nMax / kPlotSize;
}

// Table units of a range 0..nMax to plot units, rounded down and kept on the plot.
inline int ToPlot(long long nValue, long long nMax) {
    if (nMax <= 0 || nValue <= 0) return 0;
    if (nValue >= nMax) return kPlotSize;
    return static_cast<int>(nValue * kPlotSize / nMax);
}

// The first table index whose column reaches column x; a table narrower than the plot gives
// neighbouring columns the same index.
inline long long FirstIndexAtColumn(int nColumn, long long nIndexMax) {
    if (nIndexMax <= 0 || nColumn <= 0) return 0;
    return (static_cast<long long>(nColumn) * nIndexMax + kPlotSize - 1) / kPlotSize;
}

}  // namespace lut

#endif
