// The comparison of two definitions' descriptions that the Append Conflict
// and Compare Items dialogs show side by side: the texts cut into segments
// at ";" and line breaks, segments aligned between the sides, and the
// pieces that have no partner highlighted.
#pragma once

#include <string>
#include <vector>

struct ComparePiece {
    std::string text;  // at most 255 characters; a CR LF in it starts a new line
    bool highlighted;
};

// Room of the segment tables of either side, the end mark included.
constexpr int kCompareSegmentRoom = 64;

// Each side's pieces in order. otherDifferences, when not empty, is added
// to both sides (highlighted, after ";   ") when the texts are the same.
void CompareDescriptions(const std::string& first, const std::string& second, const std::string& otherDifferences,
                         std::vector<ComparePiece>* firstOut, std::vector<ComparePiece>* secondOut);
