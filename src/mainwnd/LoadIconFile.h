#pragma once
// The window's loading of a tool icon for the icon cache.
#include <string>

#include "env/CIconCache.h"

// Decodes the picture at `path`; one larger than `bound` (in either direction)
// is decoded at no more than `bound`, since the tiles would only scale the rest
// away. A zero bound decodes at the file's own size. Null when it does not decode.
IBitmapPtr LoadIconFile(const std::u16string& path, CIconCache::PictureBound bound);
