#include "mainwnd/ToolItemTexts.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/SWindow.h"

namespace {

QString Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromUtf8(buffer);
}

void SetText(soui::SWindow& item, const char* name, const QString& text) {
    if (auto* label = item.FindChildByName2<soui::SStatic>(name)) label->SetWindowText(text);
}

}  // namespace

QString FormatToolCount(int32_t count) { return QString::number(count) + QStringLiteral("次"); }

QString FormatToolScore(double score) { return Printf("%.01f", score) + QStringLiteral("分"); }

QString FormatToolSize(double sizeMb) { return Printf("%.01f", sizeMb) + QStringLiteral("M"); }

QString ToolDisplayName(const ToolInfo& tool) {
    return QString::fromStdU16String(platform::AnsiToWide(tool.toolName));
}

void FillToolTexts(soui::SWindow& item, soui::SWindow& tipOwner, const ToolInfo& tool) {
    QString name = ToolDisplayName(tool);
    SetText(item, "text_modname", name);
    tipOwner.SetToolTipText(name);
    SetText(item, "text_count", FormatToolCount(tool.count));
    SetText(item, "text_score", FormatToolScore(tool.score));
    SetText(item, "text_size", FormatToolSize(tool.size));
}
