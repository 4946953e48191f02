#pragma once
// The texts of the commands' own boxes, and the application's title. The limits in them are the
// store's and the batch import's own numbers, so that a text cannot tell another limit than the
// one that holds.

#include <cstdint>
#include <string>

#include "imaging/ColourMatching.h"
#include "store/StyleStore.h"

namespace tilewerk {

inline constexpr const char* ApplicationTitle = "Tilewerk";

inline const std::string PaletteLimitText =
    "Tilewerk unterstützt nur " + std::to_string(MaxPalettes) + " Paletten. Diese Zahl ist leider bereits erreicht!";
inline const std::string BatchLimitText =
    "Es können nur maximal " + std::to_string(MaxBatchImages) + " Texturen auf einmal importiert werden!";

// Palette files whose ending names no kind the program knows.
inline constexpr const char* UnreadableKindText = "Dateien dieses Typs können nicht gelesen werden!";
inline constexpr const char* WrongExtensionText = "Falsche Dateiendung!";

// Why a tile cannot be drawn, after the range error that says only that it cannot: the palette its
// index entry names (entry + 1) lies beyond the palettes a style file can hold.
inline std::string PaletteBeyondLimitText(int32_t paletteNumber) {
  return "Ihr Eintrag im Palettenindex nennt Palette " + std::to_string(paletteNumber) +
         ", es gibt aber nur die Paletten 1 bis " + std::to_string(MaxPalettes) + ".";
}

inline constexpr const char* NothingToTidyText = "Es gibt keine doppelten oder unbenutzten Paletten.";

}  // namespace tilewerk
