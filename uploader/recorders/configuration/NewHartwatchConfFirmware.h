#pragma once

#include "recorders/NewHartwatchDevice.h"

#include <functional>

// Whether a connected HW2 recorder runs firmware older than 1.25, and where the user updates it.
namespace hw2conf {

// The maker's firmware page; a fixed https address, nothing read from a recorder or the
// service reaches it.
inline constexpr char firmwareUpgradePage[] = "https://www.havelmoor.example/hartwatch2/firmware";

// Major 0, or major 1 with a minor below 25 (the minor as the decimal reading of its BCD byte).
bool firmwareNeedsUpgrade(int major, int minor);

// True when any connected recorder whose status can be read needs the upgrade; `beforeEach`
// runs before each recorder is asked (the window lets pending events run there). Once the
// program's end is requested no further recorder is asked.
bool isUpgradeNeeded(NewHartwatchDevice& device, const std::function<void()>& beforeEach = {});

} // namespace hw2conf
