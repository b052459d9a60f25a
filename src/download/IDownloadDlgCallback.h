#pragma once
// How the download window tells its owner that an install ended: at most one
// call per install. The owner hides the window in each of them.
class IDownloadDlgCallback {
public:
    virtual void OnDownloadDlgClose() = 0;   // the close button was clicked
    virtual void OnDownloadDlgFinish() = 0;  // every selected package is done
    virtual void OnDownloadDlgCancel() = 0;  // the cancel button, or nothing to install

protected:
    ~IDownloadDlgCallback() = default;
};
