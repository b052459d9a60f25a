#pragma once
// The program's compiled-in look: layouts, values, skin images, the menu
// template and the icon, under the Qt resource root ":/kzres" in the
// "<TYPE>/<NAME>" form the toolkit's resource provider reads.

namespace kzui {

// Makes the resources of this library reachable. Safe to call repeatedly.
void InitUiResources();

// The root the resources live under.
inline constexpr const char* kUiResourceRoot = ":/kzres";

}  // namespace kzui
