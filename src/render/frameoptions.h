#pragma once

#include <QString>

// Choices of a text frame kept in its FlagText, a text other readers of the template keep and
// ignore: each a word of its own, separated by ";". Words this program does not know stay.
namespace kavrel {

struct FrameOptions {
    bool NumbersAsValues = false;   // kanji numerals as numbers (百三), not digit by digit (一〇三)
    bool ChomeBanGo = false;        // "1-2-3" after the town as 一丁目二番三号, not 一―二―三
    bool NoSqueeze = false;         // a too-long line shrinks the font at once, without narrowing

    bool operator==(const FrameOptions&) const = default;
};

inline constexpr char16_t kOptionNumbersAsValues[] = u"漢数字:位取り";
inline constexpr char16_t kOptionChomeBanGo[] = u"番地:丁目番号";
inline constexpr char16_t kOptionNoSqueeze[] = u"長体:なし";

FrameOptions FrameOptionsOf(const QString& flagText);
// flagText with the options set as given, its other words kept.
QString WithFrameOptions(const QString& flagText, const FrameOptions& options);

} // namespace kavrel
