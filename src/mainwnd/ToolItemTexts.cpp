/*
 * Turns a tool's name and numbers into short labels and puts them into an item's child windows or
 * its accessible texts. Both ways use the same format functions, so the text on screen and the
 * text read aloud agree.
 */
#include "mainwnd/ToolItemTexts.h"

#include <charconv>

#include "platform/TextCodec.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/SWindow.h"

namespace {

// One decimal with a "." whatever LC_NUMERIC says (Qt sets the user's locale).
QString OneDecimal(double value) {
    // The largest double has 309 digits before the point; with sign, point and one decimal that is
    // 312 characters. to_chars writes no closing zero, so the length is passed on below.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (ec != std::errc()) return QStringLiteral("0.0");
    return QString::fromLatin1(buffer, static_cast<int>(end - buffer));
}

void SetText(soui::SWindow& item, const char* name, const QString& text) {
    if (auto* label = item.FindChildByName2<soui::SStatic>(name)) label->SetWindowText(text);
}

}  // namespace

// Below 10000 in full; above in 万 or 亿 (one decimal while under 10 units,
// rounded down, so "1.5万" never overstates), short enough for the label.
QString FormatToolCount(int32_t count) {
    if (count < 10000) return QString::number(count) + QStringLiteral("次");
    const bool yi = count >= 100000000;
    const int64_t unit = yi ? 100000000 : 10000;
    // Widened first, since count * 10 overflows 32 bits above about 214 million. Dividing rounds
    // down: 15999 gives 15 tenths and "1.5万次", 20000 gives 20 and "2万次", 123456 gives 123 and
    // "12万次".
    const int64_t tenths = int64_t(count) * 10 / unit;
    QString number = tenths < 100 && tenths % 10 != 0 ? QString::number(tenths / 10) + "." + QString::number(tenths % 10)
                                                      : QString::number(tenths / 10);
    return number + (yi ? QStringLiteral("亿次") : QStringLiteral("万次"));
}

QString FormatToolScore(double score) { return OneDecimal(score) + QStringLiteral("分"); }

QString FormatToolSize(double sizeMb) { return OneDecimal(sizeMb) + QStringLiteral("M"); }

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

// Separate from FillToolTexts, and neither sets the other's texts, so an item that gets another
// tool needs both calls.
void SetToolAccessibleTexts(soui::SWindow& item, const ToolInfo& tool) {
    const QString sep = QStringLiteral("，");
    item.SetAccessibleTexts(ToolDisplayName(tool), FormatToolScore(tool.score) + sep + FormatToolCount(tool.count) +
                                                       sep + FormatToolSize(tool.size));
}
