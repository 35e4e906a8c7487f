#include "files/append/append_compare.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t kPieceLength = 255;
constexpr int kLookAhead = 5;

// Segments end after ";" or a CR LF (the delimiter stays with its segment).
std::vector<std::string> Segments(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] == ';' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (text[i] == '\r') i++;
            out.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// A segment's text without its delimiter.
std::string Body(const std::string& segment) {
    std::string s = segment;
    if (!s.empty() && s.back() == ';') s.pop_back();
    else if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
    return s;
}

bool SameWithoutCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Add(std::vector<ComparePiece>* out, const std::string& text, bool highlighted) {
    for (std::size_t at = 0; at < text.size(); at += kPieceLength)
        out->push_back({text.substr(at, kPieceLength), highlighted});
}

}  // namespace

void CompareDescriptions(const std::string& first, const std::string& second, const std::string& otherDifferences,
                         std::vector<ComparePiece>* firstOut, std::vector<ComparePiece>* secondOut) {
    const std::vector<std::string> a = Segments(first), b = Segments(second);
    // The tables hold 63 segments a side and the end mark: segments beyond
    // them take part in no alignment.
    const int room = kCompareSegmentRoom - 1;
    const int na = std::min<int>(static_cast<int>(a.size()), room), nb = std::min<int>(static_cast<int>(b.size()), room);
    std::vector<int> matchA(a.size(), -1), matchB(b.size(), -1);
    int i = 0, j = 0;
    while (i < na && j < nb) {
        bool found = false;
        for (int di = 0; di < kLookAhead && i + di < na && !found; di++) {
            for (int dj = 0; dj < kLookAhead && j + dj < nb; dj++) {
                if (SameWithoutCase(Body(a[i + di]), Body(b[j + dj]))) {
                    matchA[i + di] = j + dj;
                    matchB[j + dj] = i + di;
                    i += di + 1;
                    j += dj + 1;
                    found = true;
                    break;
                }
            }
        }
        if (!found) break;
    }
    for (std::size_t s = 0; s < a.size(); s++) Add(firstOut, a[s], matchA[s] < 0);
    for (std::size_t s = 0; s < b.size(); s++) Add(secondOut, b[s], matchB[s] < 0);
    if (first == second && !otherDifferences.empty()) {
        Add(firstOut, ";   " + otherDifferences, true);
        Add(secondOut, ";   " + otherDifferences, true);
    }
}
