#pragma once
// Builds an item window's content from its view's template, once.
namespace pugi {
class xml_node;
}
namespace soui {
class SWindow;
}

// Does nothing when `item` has children already. Children made under a window
// that is already on screen would stay hidden, so the content is built while
// the item is hidden; elements the template hides stay hidden.
void BuildItemFromTemplate(soui::SWindow& item, const pugi::xml_node& xmlTemplate);
