// The screen frame: the banner, the status panel with its message area, and the address-range
// dialogue inside the panel.
#pragma once

#include <string_view>

#include "state/context.h"
#include "ui/place.h"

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
// The card test's own release, which its version line ends in.
inline constexpr std::string_view kCardTestReleaseMonthYear = "Dec 2026";

// The status panel's window on the screen.
inline constexpr int kPanelLeft = 41, kPanelTop = 5, kPanelRight = 79, kPanelBottom = 25;

// The banner's values on the full screen, one row each, each right after its label: the type
// name, the voltage label, the check sum (the load dialogue writes it too), the speed.
inline constexpr int kBannerValueColumn = 74;
inline constexpr int kBannerTypeRow = 1;
inline constexpr int kBannerVppRow = 2;
inline constexpr int kBannerCheckSumRow = 3;
inline constexpr int kBannerSpeedRow = 4;

// Places inside the status panel's window that several operations write to.
using PanelPlace = Place;
inline constexpr int kPanelTitleRow = 1;
inline constexpr PanelPlace kCheckSumField{26, 6};  // the value of "Buffer  check   Sum:"
inline constexpr PanelPlace kPromptPlace{2, 8};
inline constexpr PanelPlace kStatusPlace{2, 9};  // what a pass is doing; Copy's second prompt
inline constexpr PanelPlace kReadOkPlace{9, 9};  // "OK!" after "Read..."
inline constexpr PanelPlace kVerifyingPlace{2, 10};
inline constexpr PanelPlace kFirstResultPlace{4, 11};  // socket n's result row is 10 + n
inline constexpr PanelPlace kPleaseWaitPlace{2, 19};   // also "<Esc>= Break"
inline constexpr PanelPlace kProgressPlace{32, 19};    // the address being programmed

void ShowBanner(Context& c);
void ShowStatusPanel(Context& c);
// A line of C4h from column Counter on row LineRow, LineLength long; Counter ends one past it.
void DrawLine(Context& c);
void ShowPleaseWait(Context& c);
void ClearMessageRows(Context& c);
void AskAddressRange(Context& c);

}  // namespace kavor
