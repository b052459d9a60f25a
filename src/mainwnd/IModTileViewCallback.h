#pragma once
// How the tile adapter tells its owner that a tile's switch was used, or its
// picture clicked. The position is the tile's index in the adapter's id list,
// valid during the call.
class IModTileViewCallback {
public:
    virtual void OnTileTurnOn(int nIndex) = 0;
    virtual void OnTileTurnOff(int nIndex) = 0;
    virtual void OnTilePicture(int nIndex) = 0;

protected:
    ~IModTileViewCallback() = default;
};
