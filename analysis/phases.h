// The shooter's sweep cut into bins equal in x, for the totals by launch position.
#pragma once

namespace pel {

// The bin of a launch from x; the sweep's ends fall into the first and the last bin, and a
// border between two bins belongs to the bin on its right.
int phaseBin(double launchX, int bins);

// The x range of a bin of the sweep.
double binLeft(int bin, int bins);
double binRight(int bin, int bins);

}  // namespace pel
