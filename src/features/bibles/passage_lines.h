#pragma once

#include <QString>

// How a short passage of several verses is staged: on every screen it shows
// at most three verses, each on a line of its own that opens with its number.
namespace qv::bibles {

inline constexpr int kMaxPassageVerses = 3;

// The last verse staged of a passage asked for from start to end: at most
// three verses; an end before the start gives the start alone.
inline int passageEnd(int start, int end) {
    const int last = start + kMaxPassageVerses - 1;
    return end < start ? start : (end > last ? last : end);
}

// One verse of a staged passage: its number, a blank and its text.
inline QString passageLine(int verse, const QString& text) {
    return QString::number(verse) + u' ' + text;
}

} // namespace qv::bibles
