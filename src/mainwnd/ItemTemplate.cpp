/*
 * Fills an empty item from its template, hiding a shown item meanwhile and showing it again
 * afterwards.
 */
#include "mainwnd/ItemTemplate.h"

#include "toolkit/qt/SWindow.h"

void BuildItemFromTemplate(soui::SWindow& item, const pugi::xml_node& xmlTemplate) {
    if (!item.GetChildWindows().empty()) return;
    const bool shown = !item.isHidden();
    if (shown) item.hide();
    item.InitFromXml(xmlTemplate);
    if (shown) item.show();
}
