#pragma once
// The optional web-view library, loaded at run time by name. It must export
// wkeInit, wkeShutdown, wkeCreateWebView and wkeDestroyWebView; with all four
// found wkeInit is called once and the library stays loaded until Unload
// (wkeShutdown is only required, never called). Process-wide record.
#include <string>
#include <vector>

namespace soui {

class IWkeWebView;

class SWkeLoader {
public:
    using FnInit = void (*)();
    using FnShutdown = void (*)();
    using FnCreate = IWkeWebView* (*)();
    using FnDestroy = void (*)(IWkeWebView*);

    static SWkeLoader& Instance();

    // Tries each name with dlopen ("libwke.so", "wke.so", "wke.dll" by
    // default). True at once when already loaded.
    bool Init(const std::vector<std::string>& names = DefaultNames());
    void Unload();
    bool IsLoaded() const { return m_hModule != nullptr; }
    static std::vector<std::string> DefaultNames();

    FnCreate wkeCreateWebView = nullptr;
    FnDestroy wkeDestroyWebView = nullptr;

private:
    void* m_hModule = nullptr;
    FnInit m_fnInit = nullptr;
    FnShutdown m_fnShutdown = nullptr;
};

}  // namespace soui
