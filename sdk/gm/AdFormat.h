#pragma once
// Ad formats, as the ad integration reports them. Shared by the maker's packages, hence the
// utilities' namespace.

namespace CobaltUtils {

enum class AdFormat { None = 0, Banner = 1, Interstitial = 2, RewardedVideo = 3, Native = 4 };

}  // namespace CobaltUtils
