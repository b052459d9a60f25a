/*
 * Opens a shared library at run time and publishes its create and destroy functions through one
 * process-wide object. Init sets the handle and all four function pointers together or leaves them
 * null, so a caller can test a pointer before making a view. Unload puts everything back to null,
 * after which Init can load again.
 */
#include "toolkit/qt/SWkeLoader.h"

#include <dlfcn.h>

namespace soui {

SWkeLoader& SWkeLoader::Instance() {
    static SWkeLoader loader;
    return loader;
}

std::vector<std::string> SWkeLoader::DefaultNames() { return {"libwke.so", "wke.so", "wke.dll"}; }

namespace {
template <class Fn>
Fn Resolve(void* module, const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
}
}  // namespace

bool SWkeLoader::Init(const std::vector<std::string>& names) {
    if (m_hModule) return true;
    void* module = nullptr;
    for (const auto& name : names)
        if ((module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
    if (!module) return false;
    auto init = Resolve<FnInit>(module, "wkeInit");
    auto shutdown = Resolve<FnShutdown>(module, "wkeShutdown");
    auto create = Resolve<FnCreate>(module, "wkeCreateWebView");
    auto destroy = Resolve<FnDestroy>(module, "wkeDestroyWebView");
    // The search stops at the first name that opens: if that library lacks an export, it is closed
    // and later names are not tried.
    if (!init || !shutdown || !create || !destroy) {
        dlclose(module);
        return false;
    }
    m_hModule = module;
    m_fnInit = init;
    m_fnShutdown = shutdown;
    wkeCreateWebView = create;
    wkeDestroyWebView = destroy;
    m_fnInit();
    return true;
}

void SWkeLoader::Unload() {
    if (!m_hModule) return;
    dlclose(m_hModule);
    m_hModule = nullptr;
    m_fnInit = nullptr;
    m_fnShutdown = nullptr;
    wkeCreateWebView = nullptr;
    wkeDestroyWebView = nullptr;
}

}  // namespace soui
