#pragma once
// A loaded image of the toolkit. The Qt side implements it; the core only holds
// references (std::shared_ptr is the reference count).
#include <memory>

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

using IBitmapPtr = std::shared_ptr<IBitmap>;
