// The PC's sixteen text colours by name, numbered as DisplayText, GetInput
// and the local screen take them. A foreground of kBlink + colour blinks.
#pragma once

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kWhite = 7;  // the PC's light grey
constexpr int kGrey = 8;
constexpr int kBrightBlue = 9;
constexpr int kBrightGreen = 10;
constexpr int kBrightCyan = 11;
constexpr int kBrightRed = 12;
constexpr int kBrightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;

/// Added to a foreground: the text blinks.
constexpr int kBlink = 16;
