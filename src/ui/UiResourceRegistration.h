#pragma once
// Hands the program's compiled-in resources to the toolkit's application.

namespace soui {
class SApplication;
}

namespace kzui {

// Adds the resources under ":/kzres" as a provider and loads the global
// definitions "uidef:xml_init". False when those definitions do not load.
bool RegisterUiResources(soui::SApplication& app);

// Registers the named-id table with the application.
void RegisterNamedIds(soui::SApplication& app);

}  // namespace kzui
