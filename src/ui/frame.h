// The screen frame: the banner, the status panel with its message area, and the address-range
// dialogue inside the panel.
#pragma once

#include <string_view>

#include "state/context.h"

namespace kavor {

// Colours of the frame.
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kRed = 4;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kBlink = 128;

// The release this build is: the banner's version line ends in it.
inline constexpr std::string_view kReleaseMonthYear = "Dec 2026";

// The status panel's window on the screen.
inline constexpr int kPanelLeft = 41, kPanelTop = 5, kPanelRight = 79, kPanelBottom = 25;

void ShowBanner(Context& c);
void ShowStatusPanel(Context& c);
// A line of C4h from column Counter on row LineRow, LineLength long; Counter ends one past it.
void DrawLine(Context& c);
void ShowPleaseWait(Context& c);
void ClearMessageRows(Context& c);
void AskAddressRange(Context& c);

}  // namespace kavor
