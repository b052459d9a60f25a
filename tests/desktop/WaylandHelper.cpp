// kz-wayland-helper: what the Wayland desktop tests need of a wlroots
// compositor (sway) in a headless session that has no devices: a pointer
// through the virtual pointer protocol, and a launcher's activation token.
//   kz-wayland-helper                 holds a pointer device until it is ended,
//                                     so that the seat has a pointer at all
//   kz-wayland-helper move X Y        moves there
//   kz-wayland-helper click X Y       moves there and clicks the left button
//   kz-wayland-helper double X Y      the same, twice in quick succession
//   kz-wayland-helper drag X Y X2 Y2  presses at X,Y, moves in steps, releases
//   kz-wayland-helper token           prints a new activation token, as a
//                                     launcher gets one for a program it starts
// Positions are in the compositor's layout; W and H (the layout's size) come
// from KZ_LAYOUT_SIZE="WxH" (default 1920x1080).
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The protocol's interfaces, as its XML declares them (requests in order).
extern const wl_interface kPointerInterface;
const wl_interface* kNoTypes[8] = {};
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},      {"motion_absolute", "uuuuu", kNoTypes}, {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},        {"frame", "", kNoTypes},                {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},    {"axis_discrete", "uufi", kNoTypes},    {"destroy", "", kNoTypes}};
const wl_message kManagerRequests[] = {{"create_virtual_pointer", "?on", kCreateTypes}, {"destroy", "", kNoTypes}};
extern const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

// xdg-activation-v1 (wayland-protocols, staging).
extern const wl_interface kTokenInterface;
const wl_interface* kTokenTypes[] = {&kTokenInterface};
const wl_interface* kSerialTypes[] = {nullptr, &wl_seat_interface};
const wl_interface* kSurfaceTypes[] = {&wl_surface_interface};
const wl_interface* kActivateTypes[] = {nullptr, &wl_surface_interface};
const wl_message kActivationRequests[] = {
    {"destroy", "", kNoTypes}, {"get_activation_token", "n", kTokenTypes}, {"activate", "so", kActivateTypes}};
const wl_message kTokenRequests[] = {{"set_serial", "uo", kSerialTypes},
                                     {"set_app_id", "s", kNoTypes},
                                     {"set_surface", "o", kSurfaceTypes},
                                     {"commit", "", kNoTypes},
                                     {"destroy", "", kNoTypes}};
const wl_message kTokenEvents[] = {{"done", "s", kNoTypes}};
const wl_interface kActivationInterface = {"xdg_activation_v1", 1, 3, kActivationRequests, 0, nullptr};
extern const wl_interface kTokenInterface = {"xdg_activation_token_v1", 1, 5, kTokenRequests, 1, kTokenEvents};
enum : uint32_t { kGetActivationToken = 1, kTokenCommit = 3 };

enum : uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };
constexpr uint32_t kLeftButton = 0x110;

wl_proxy* g_manager = nullptr;
wl_proxy* g_activation = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, kManagerInterface.name) == 0)
        g_manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
    if (std::strcmp(interface, kActivationInterface.name) == 0)
        g_activation = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kActivationInterface, 1));
}

void OnTokenDone(void* data, wl_proxy*, const char* token) { *static_cast<std::string*>(data) = token; }
struct TokenListener {
    void (*done)(void*, wl_proxy*, const char*);
};
const TokenListener kTokenListener = {OnTokenDone};

// A token that no surface asked for: what a launcher holds for a program it starts.
int PrintToken(wl_display* display) {
    if (!g_activation) {
        std::fprintf(stderr, "kz-wayland-helper: the compositor has no activation protocol\n");
        return 3;
    }
    wl_proxy* request = wl_proxy_marshal_constructor(g_activation, kGetActivationToken, &kTokenInterface, nullptr);
    std::string token;
    wl_proxy_add_listener(request, reinterpret_cast<void (**)(void)>(const_cast<TokenListener*>(&kTokenListener)),
                          &token);
    wl_proxy_marshal(request, kTokenCommit);
    for (int i = 0; i < 50 && token.empty(); ++i) wl_display_roundtrip(display);
    if (token.empty()) return 4;
    std::printf("%s\n", token.c_str());
    return 0;
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

uint32_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}


struct Pointer {
    wl_display* display;
    wl_proxy* proxy;
    unsigned width, height;

    void Flush() {
        wl_proxy_marshal(proxy, kFrame);
        wl_display_roundtrip(display);
    }
    void MoveTo(unsigned x, unsigned y) {
        wl_proxy_marshal(proxy, kMotionAbsolute, NowMs(), x, y, width, height);
        Flush();
    }
    void Button(bool down) {
        wl_proxy_marshal(proxy, kButton, NowMs(), kLeftButton, down ? 1u : 0u);
        Flush();
    }
};

void Pause(int ms) { usleep(useconds_t(ms) * 1000); }

int Usage() {
    std::fprintf(stderr, "usage: kz-wayland-helper [move X Y | click X Y | double X Y | drag X Y X2 Y2 | token]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kz-wayland-helper: no Wayland display\n");
        return 2;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (argc == 2 && std::strcmp(argv[1], "token") == 0) return PrintToken(display);
    if (!g_manager) {
        std::fprintf(stderr, "kz-wayland-helper: the compositor has no virtual pointer manager\n");
        return 3;
    }
    Pointer pointer{display, wl_proxy_marshal_constructor(g_manager, 0, &kPointerInterface, nullptr, nullptr), 1920,
                    1080};
    if (const char* size = std::getenv("KZ_LAYOUT_SIZE")) std::sscanf(size, "%ux%u", &pointer.width, &pointer.height);
    wl_display_roundtrip(display);
    if (argc == 1) {
        // Held until the end: the seat keeps its pointer.
        while (wl_display_dispatch(display) != -1) {
        }
        return 0;
    }
    const std::string command = argv[1];
    std::vector<unsigned> at;
    for (int i = 2; i < argc; ++i) at.push_back(unsigned(std::strtoul(argv[i], nullptr, 10)));
    if (command == "move" && at.size() == 2) {
        pointer.MoveTo(at[0], at[1]);
    } else if ((command == "click" || command == "double") && at.size() == 2) {
        pointer.MoveTo(at[0], at[1]);
        Pause(150);
        for (int n = command == "double" ? 2 : 1; n > 0; --n) {
            pointer.Button(true);
            Pause(40);
            pointer.Button(false);
            Pause(80);
        }
    } else if (command == "drag" && at.size() == 4) {
        pointer.MoveTo(at[0], at[1]);
        Pause(150);
        pointer.Button(true);
        Pause(100);
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            pointer.MoveTo(at[0] + (int(at[2]) - int(at[0])) * i / kSteps, at[1] + (int(at[3]) - int(at[1])) * i / kSteps);
            Pause(30);
        }
        Pause(100);
        pointer.Button(false);
    } else {
        return Usage();
    }
    Pause(100);
    wl_display_disconnect(display);
    return 0;
}
