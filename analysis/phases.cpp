// The bins divide the sweep's width, not its period: the sweep is a cosine, so the outer bins,
// where the shooter lingers, get the most launches.
#include "analysis/phases.h"

#include "analysis/launch.h"

namespace pel {

int phaseBin(double launchX, int bins) {
    const LaunchLine& line = launchLine();
    double at = (launchX - line.left) / (line.right - line.left) * bins;
    if (!(at > 0.0)) return 0;
    return at >= bins ? bins - 1 : static_cast<int>(at);
}

double binLeft(int bin, int bins) {
    const LaunchLine& line = launchLine();
    return line.left + (line.right - line.left) * bin / bins;
}

double binRight(int bin, int bins) {
    const LaunchLine& line = launchLine();
    return line.left + (line.right - line.left) * (bin + 1) / bins;
}

}  // namespace pel
