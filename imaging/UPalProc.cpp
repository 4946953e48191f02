#include "imaging/UPalProc.h"

// Placeholders until colour matching lands; each reports that it is not there yet.
void RemapToPalette(TImage&, TPalette, TTile&) { throw Failure("Farbumrechnung noch nicht vorhanden"); }
void ImportBestPalette(TImage&, int32_t) { throw Failure("Farbumrechnung noch nicht vorhanden"); }
void ImportMixedPalette(const std::vector<std::string>&, std::array<int32_t, 31>) {
  throw Failure("Farbumrechnung noch nicht vorhanden");
}
std::string FormatChangeFigure(double, char) { return ""; }
