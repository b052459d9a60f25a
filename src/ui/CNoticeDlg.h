#pragma once
// A notice in the message box's look with a title of its own and one centred
// "确定": the settings' problems at start, the first start's word on reports.
// Results as CMessageDlg's.
#include "ui/CMessageDlg.h"

class CNoticeDlg : public CMessageDlg {
public:
    CNoticeDlg(const QString& title, const QString& message);

protected:
    bool OnInitDialog() override;

private:
    QString m_strTitle;
    QString m_strText;
};
