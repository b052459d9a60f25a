#pragma once
// How a combo adapter tells its owner that an entry was picked: the entry's
// position and the adapter's combo id.
class IKZComboViewCallback {
public:
    virtual void OnComboSelChanged(int nIndex, int nComboId) = 0;

protected:
    ~IKZComboViewCallback() = default;
};
