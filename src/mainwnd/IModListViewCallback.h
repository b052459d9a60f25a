#pragma once
// How the selection list's adapter tells its owner that a row's switch was
// used. The row is still in the adapter's id list during the call.
class IModListViewCallback {
public:
    // Never called by the list adapter (rows only switch off).
    virtual void OnListTurnOn(int nIndex) = 0;
    virtual void OnListTurnOff(int nIndex) = 0;

protected:
    ~IModListViewCallback() = default;
};
